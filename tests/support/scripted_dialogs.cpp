/*
 * Answers the program's dialogs from queues that a test fills beforehand, and records each request
 * before it looks at its queue, so cancelled dialogs are seen too. An answer is used up when
 * taken, and an empty queue means No or cancel. Printing draws the pages twice through the same
 * paint callback: once into memory for the preview, then into the scripted target, where a printer
 * fault can be played.
 */
#include "support/scripted_dialogs.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace kldtest {

ScriptedDialogs::ScriptedDialogs() { vcl::setDialogService(this); }
// Clears the service and does not bring back an earlier one, so two of these must not overlap.
ScriptedDialogs::~ScriptedDialogs() { vcl::setDialogService(nullptr); }

vcl::MsgResult ScriptedDialogs::messageBox(const vcl::MessageBoxRequest& request)
{
    boxes.push_back(request);
    // A box with only an OK button uses up no answer: with one Yes scripted, an OK box followed by
    // a question still gives Yes to the question.
    if (request.buttons == vcl::MsgButtons::Ok) return vcl::MsgResult::Ok;
    if (answers.empty()) return vcl::MsgResult::No;
    const vcl::MsgResult r = answers.front();
    answers.pop_front();
    return r;
}

std::optional<std::string> ScriptedDialogs::fileDialog(const vcl::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    auto r = files.front();
    files.pop_front();
    return r;
}

namespace {

// The pages as an A4 PDF at a printer's resolution.
void paintPdf(QPdfWriter& writer, const vcl::PrintRequest& request)
{
    // Resolution and layout are set before the paint callback draws. A4 less 5 mm on each side is
    // 200 x 287 mm, about 2362 x 3390 dots at 300 per inch.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                     QPageLayout::Millimeter));
    writer.setTitle(QString::fromStdString(request.title));
    request.paint(writer);
}

void paintPdf(QIODevice& out, const vcl::PrintRequest& request)
{
    QPdfWriter writer(&out);
    paintPdf(writer, request);
}

} // namespace

std::optional<size_t> ScriptedDialogs::choose(const vcl::ChoiceRequest& request)
{
    lists.push_back(request);
    if (choices.empty()) return std::nullopt;
    // The picked line is not checked against the length of the list; the script must name one that
    // exists.
    const std::optional<size_t> pick = choices.front();
    choices.pop_front();
    return pick;
}

bool ScriptedDialogs::printPreview(const vcl::PrintRequest& request)
{
    printTitles.push_back(request.title);
    printFiles.push_back(request.fileName);
    QByteArray shown;
    {
        QBuffer buffer(&shown);
        buffer.open(QIODevice::WriteOnly);
        paintPdf(buffer, request);
    }
    previews.emplace_back(shown.constData(), static_cast<size_t>(shown.size()));
    if (prints.empty()) return false;
    const std::optional<std::string> target = prints.front();
    prints.pop_front();
    if (!target) return false;
    // The print dialog's "print to file" names the file; the command may refuse it.
    if (request.mayPrintIntoFile && !request.mayPrintIntoFile(*target)) return true;
    // Comes before the target is opened, so this fault creates no file. For "/t/a.pdf" the writer
    // gets "/t/a.pdf/fehlt/x.pdf", whose folder does not exist.
    if (printerFault == PrinterFault::CannotBegin) {
        // A writer whose file cannot be created: its painter cannot begin.
        QPdfWriter writer(QString::fromStdString(*target) + QStringLiteral("/fehlt/x.pdf"));
        paintPdf(writer, request);
        return true;
    }
    QFile file(QString::fromStdString(*target));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (printerFault == PrinterFault::RefusesPage) {
        // Needs its own writer, as the device overload of paintPdf makes a plain one. The first
        // page needs no newPage call, so the fault shows from the second page on.
        PageRefusingPdfWriter writer(&file);
        paintPdf(writer, request);
        return true;
    }
    paintPdf(file, request);
    return true;
}

std::vector<std::string> ScriptedDialogs::texts() const
{
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.text);
    return out;
}

} // namespace kldtest
