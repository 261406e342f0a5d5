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

#include <optional>

#include <glib.h>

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

// The file a file address names on this machine, decoded by GLib as the
// desktop's own programs decode it. Nothing for another scheme, a file on
// another host, or an address GLib refuses (an escaped NUL or "/" in the
// name). The name keeps the bytes the address gives: a Latin-1 name ("%E4")
// names the Latin-1 file.
std::optional<std::string> localPath(const std::string& address)
{
    gchar* host = nullptr;
    GError* error = nullptr;
    gchar* file = g_filename_from_uri(address.c_str(), &host, &error);
    if (error) g_error_free(error);
    std::optional<std::string> out;
    if (file && (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0)) out = std::string(file);
    g_free(file);
    g_free(host);
    return out;
}

// "file:" in any form, or a scheme (a letter, then letters, digits, "+", "-"
// or ".") followed by "://". A name such as "c:\kld\held.kld" or
// "Alrik: der Große.kld" is no address.
bool isAddress(const std::string& s)
{
    const auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    if (s.empty() || !letter(s[0])) return false;
    size_t i = 1;
    while (i < s.size() && (letter(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '-' || s[i] == '.'))
        ++i;
    if (i >= s.size() || s[i] != ':') return false;
    const QString scheme = QString::fromStdString(s.substr(0, i));
    return scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 || s.compare(i, 3, "://") == 0;
}

} // namespace

std::optional<std::string> localFileName(const std::string& nameOrAddress)
{
    if (!isAddress(nameOrAddress)) return nameOrAddress;
    // GLib would read the address only up to a NUL in it.
    if (nameOrAddress.find('\0') != std::string::npos) return std::nullopt;
    return localPath(nameOrAddress);
}

std::string droppedFile(const QMimeData* data, const std::string& extension)
{
    if (!data || !data->hasUrls()) return {};
    const QString wanted = QString::fromStdString(extension);
    for (const QUrl& url : data->urls()) {
        if (QFileInfo(url.path()).suffix().compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (const std::optional<std::string> path = localPath(url.toEncoded().toStdString())) return *path;
        return url.toString().toStdString();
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
