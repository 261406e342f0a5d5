#include "platform/vcl/dialogservice.h"

#include <QApplication>
#include <QFile>
#include <QPaintEngine>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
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
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&r](QPrinter* printer) {
            // The preview draws through a picture engine; printing into a PDF
            // file draws through the printer's own. Only the latter writes the file.
            const QPaintEngine* engine = printer->paintEngine();
            const bool intoFile = engine && engine->type() != QPaintEngine::Picture &&
                                  printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
            if (intoFile && r.mayPrintIntoFile &&
                !r.mayPrintIntoFile(QFile::encodeName(printer->outputFileName()).toStdString()))
                return;
            r.paint(*printer);
        });
        return dlg.exec() == QDialog::Accepted;
    }

    std::optional<size_t> choose(const ChoiceRequest& r) override
    {
        QDialog dlg(QApplication::activeWindow());
        // A dialog to answer, not a window to keep: only its title and close button.
        dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
        dlg.setWindowTitle(QString::fromStdString(r.caption));
        auto* layout = new QVBoxLayout(&dlg);
        auto* label = new QLabel(&dlg);
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromStdString(r.text));
        auto* list = new QListWidget(&dlg);
        for (const std::string& item : r.items) list->addItem(QString::fromStdString(item));
        label->setBuddy(list);
        list->setCurrentRow(0);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemActivated, &dlg, &QDialog::accept);
        layout->addWidget(label);
        layout->addWidget(list);
        layout->addWidget(buttons);
        // Every line whole: as wide as the longest, up to most of the screen.
        const QFontMetrics metrics(list->font());
        int width = metrics.horizontalAdvance(label->text());
        for (int i = 0; i < list->count(); ++i) width = std::max(width, metrics.horizontalAdvance(list->item(i)->text()));
        width += 4 * metrics.averageCharWidth() + list->verticalScrollBar()->sizeHint().width();
        if (const QScreen* screen = dlg.screen()) width = std::min(width, screen->availableGeometry().width() * 9 / 10);
        list->setMinimumWidth(width);
        if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
        return static_cast<size_t>(list->currentRow());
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
