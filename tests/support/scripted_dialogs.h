#pragma once
// A scripted stand-in for every message box and file dialog, so that the
// windows can be driven headless: each box is recorded and answered from a
// script, each file dialog returns the next scripted name.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QPdfWriter>

#include "platform/vcl/dialogservice.h"

namespace kldtest {

// A PDF writer that refuses every new page, as a printer that ran out of
// paper or memory does.
class PageRefusingPdfWriter : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    bool newPage() override { return false; }
};

class ScriptedDialogs : public vcl::DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    vcl::MsgResult messageBox(const vcl::MessageBoxRequest& request) override;
    std::optional<std::string> fileDialog(const vcl::FileDialogRequest& request) override;
    // Draws the pages as the preview would (into `previews`), then "prints"
    // them as an A4 PDF into the next scripted file name; std::nullopt or an
    // empty script closes the preview without printing.
    bool printPreview(const vcl::PrintRequest& request) override;
    // Records the list and picks the next scripted line; std::nullopt or an
    // empty script cancels.
    std::optional<size_t> choose(const vcl::ChoiceRequest& request) override;

    // Answers for the next Yes/No boxes (default: No).
    std::deque<vcl::MsgResult> answers;
    // Names for the next file dialogs; std::nullopt cancels. An empty script cancels.
    std::deque<std::optional<std::string>> files;

    // Output files for the next print previews' print button; std::nullopt cancels.
    std::deque<std::optional<std::string>> prints;
    // How the printer of the print button fails, as a real one can.
    enum class PrinterFault { None, CannotBegin, RefusesPage };
    PrinterFault printerFault = PrinterFault::None;

    // Lines to pick in the next lists.
    std::deque<std::optional<size_t>> choices;
    std::vector<vcl::ChoiceRequest> lists;

    std::vector<vcl::MessageBoxRequest> boxes;
    std::vector<vcl::FileDialogRequest> fileRequests;
    std::vector<std::string> printTitles;
    std::vector<std::string> printFiles; // the file each printout is of
    // What each preview showed, as the bytes of a PDF of its pages.
    std::vector<std::string> previews;

    // The texts of the recorded boxes, in order.
    std::vector<std::string> texts() const;
};

} // namespace kldtest
