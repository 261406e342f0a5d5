#include "platform/vcl/filedrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "platform/vcl/application.h"

namespace vcl {
namespace {

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* window, std::string extension, std::function<void(const std::string&)> open)
        : QObject(window), m_window(window), m_extension(std::move(extension)), m_open(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData(), m_extension).empty()) break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string name = droppedFile(drop->mimeData(), m_extension);
            if (name.empty()) break;
            drop->acceptProposedAction();
            // Loading may show a message box; that waits until the file manager
            // has finished its drag.
            QTimer::singleShot(0, m_window.data(), [open = m_open, name, step = stepName(this)] {
                dispatch([&] { open(name); }, step);
            });
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    std::string m_extension;
    std::function<void(const std::string&)> m_open;
};

} // namespace

std::string droppedFile(const QMimeData* data, const std::string& extension)
{
    if (!data || !data->hasUrls()) return {};
    const QString wanted = QString::fromStdString(extension);
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.suffix().compare(wanted, Qt::CaseInsensitive) == 0)
            return info.absoluteFilePath().toStdString();
    }
    return {};
}

void AcceptFileDrops(QWidget* window, const std::string& extension, std::function<void(const std::string&)> open,
                     const std::string& step)
{
    auto* filter = new FileDropFilter(window, extension, std::move(open));
    setStepName(filter, step);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(filter);
}

} // namespace vcl
