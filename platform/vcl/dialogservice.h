#pragma once
// Every message box and file dialog of the program goes through one service.
// The program uses the Qt dialogs; tests put a scripted responder in its place.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPrinter;

namespace vcl {

enum class MsgIcon { Stop, Exclamation, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::Exclamation;
    MsgButtons buttons = MsgButtons::Ok;
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string filter;     // "Description (*.ext)|*.ext"
    std::string defaultExt; // without the dot
    std::string folder;     // the folder the dialog starts in (native path)
    std::string fileName;   // the name proposed (full path), or ""
};

struct PrintRequest {
    std::string title; // the document's name: print queue and preview caption
    // Draws every page onto the device (a printer, or the preview of one).
    std::function<void(QPagedPaintDevice&)> paint;
    // The file the printout is of (a full name), or "": the print job is named
    // after it, and printing to a file proposes it with ".pdf" in place of its
    // extension, in its folder.
    std::string fileName = {};
    // Asked before the pages are printed into a file (the print dialog's "print
    // to file"), with the file's name; false prints nothing.
    std::function<bool(const std::string& file)> mayPrintIntoFile = {};
};

struct ChoiceRequest {
    std::string caption;            // the window's title
    std::string text;               // the line above the list
    std::vector<std::string> items; // one line each, shown as plain text
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows a modal message box and returns the button pressed.
    virtual MsgResult messageBox(const MessageBoxRequest& request) = 0;
    // Runs a file dialog; the chosen full file name, or nothing when cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // Shows a modal print preview of the pages that `paint` draws; its print
    // button leads to the system's print dialog (printer, paper, copies). True
    // when the pages were printed.
    virtual bool printPreview(const PrintRequest& request) = 0;
    // Shows a modal list of which the user picks one line; its index, or
    // nothing when cancelled. A service that shows no lists cancels.
    virtual std::optional<size_t> choose(const ChoiceRequest&) { return std::nullopt; }
};

// Names the printer's job after the request: the file the printout is of, else
// its title. Qt's print dialog then proposes that name with ".pdf" for printing
// to a file; once a file was chosen (or with no printer at all) the printer's
// file becomes the hero's PDF in the hero's folder.
void namePrintout(QPrinter& printer, const PrintRequest& request);

// The service in use; the Qt dialogs unless a test installed another one.
DialogService& dialogs();
// Installs a service (nullptr restores the Qt dialogs). The caller keeps ownership.
void setDialogService(DialogService* service);

} // namespace vcl
