#include "platform/vcl/dialogservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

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

    bool printPreview(const PrintRequest& r) override
    {
        // One printer for the whole run, so the printer, paper and copies the
        // user chose stay chosen for the next printout.
        QPrinter* printer = sharedPrinter();
        namePrintout(*printer, r);
        QPrintPreviewDialog dlg(printer, QApplication::activeWindow());
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.setWindowTitle(QString::fromStdString(r.title));
        // Large enough to read the page: most of the screen's height.
        if (const QScreen* screen = dlg.screen()) {
            const QRect room = screen->availableGeometry();
            dlg.resize(std::min(room.width() * 9 / 10, room.height() * 3 / 4), room.height() * 9 / 10);
        }
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                         [&r](QPrinter* printer) { r.paint(*printer); });
        return dlg.exec() == QDialog::Accepted;
    }

private:
    // The printer lives until the application object goes, not beyond it:
    // a printer's print system must not be torn down after Qt's.
    static QPrinter* sharedPrinter()
    {
        if (!s_printer) {
            s_printer = new QPrinter(QPrinter::HighResolution);
            // The default printer's own paper size counts; without a printer
            // (printing to a file) the sheet is A4.
            if (QPrinterInfo::defaultPrinter().isNull()) s_printer->setPageSize(QPageSize(QPageSize::A4));
            qAddPostRoutine([] {
                delete s_printer;
                s_printer = nullptr;
            });
        }
        return s_printer;
    }
    static inline QPrinter* s_printer = nullptr;
};

} // namespace

void namePrintout(QPrinter& printer, const PrintRequest& r)
{
    // Qt's print dialog proposes the job's name with ".pdf" in place of its
    // extension, in the working folder, when printing to a file; once a file
    // was chosen (or with no printer at all) it proposes that file.
    const QFileInfo file(QString::fromStdString(r.fileName));
    printer.setDocName(r.fileName.empty() ? QString::fromStdString(r.title) : file.fileName());
    if (!r.fileName.empty() && (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()))
        printer.setOutputFileName(file.dir().filePath(file.completeBaseName() + QStringLiteral(".pdf")));
}

namespace {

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
