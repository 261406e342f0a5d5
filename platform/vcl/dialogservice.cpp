#include "platform/vcl/dialogservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {
namespace {

class QtDialogService : public DialogService {
public:
    MsgResult messageBox(const MessageBoxRequest& r) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowTitle(QString::fromStdString(r.caption));
        // Texts are shown as they are, never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(r.text));
        switch (r.icon) {
        case MsgIcon::Stop: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        if (r.buttons == MsgButtons::YesNo) {
            QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? MsgResult::Yes : MsgResult::No;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return MsgResult::Ok;
    }

    std::optional<std::string> fileDialog(const FileDialogRequest& r) override
    {
        QFileDialog dlg(QApplication::activeWindow());
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        // The commands ask before overwriting and look for the file themselves.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setAcceptMode(r.kind == FileDialogRequest::Kind::Save ? QFileDialog::AcceptSave
                                                                  : QFileDialog::AcceptOpen);
        dlg.setSizeGripEnabled(true);
        QStringList filters;
        const QStringList parts = QString::fromStdString(r.filter).split(QLatin1Char('|'));
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i];
        dlg.setNameFilters(filters);
        dlg.setDefaultSuffix(QString::fromStdString(r.defaultExt));
        dlg.setDirectory(QString::fromStdString(r.folder));
        if (!r.fileName.empty()) dlg.selectFile(QString::fromStdString(r.fileName));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return dlg.selectedFiles().constFirst().toStdString();
    }
};

QtDialogService& qtService()
{
    static QtDialogService service;
    return service;
}

DialogService* g_service = nullptr;

} // namespace

DialogService& dialogs() { return g_service ? *g_service : qtService(); }

void setDialogService(DialogService* service) { g_service = service; }

} // namespace vcl
