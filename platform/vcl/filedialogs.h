#pragma once
// The open and save dialogs. Each keeps the name last confirmed in it and
// proposes it the next time; a confirmed dialog leaves the process's working
// folder at the chosen file's folder.
#include <string>

#include "platform/vcl/dialogservice.h"

namespace vcl {

class TFileDialog {
public:
    explicit TFileDialog(FileDialogRequest::Kind kind) : m_kind(kind) {}
    std::string Filter;       // "Description (*.ext)|*.ext"
    std::string DefaultExt;   // appended to a name typed without an extension
    std::string InitialDir;   // written the Windows way, e.g. "c:\kld"
    std::string FileName;     // the full name last confirmed
    // Runs the dialog; true when the user confirmed a name.
    bool Execute();
private:
    FileDialogRequest::Kind m_kind;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog() : TFileDialog(FileDialogRequest::Kind::Open) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog() : TFileDialog(FileDialogRequest::Kind::Save) {}
};

} // namespace vcl
