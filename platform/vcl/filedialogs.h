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
    std::string InitialDir;   // written the Windows way, e.g. "c:\kld" (~/kld here)
    std::string FileName;     // the full name last confirmed
    // The folder of the hero saved or loaded last: where the dialog starts
    // while it has no name yet, before the initial folder.
    std::string HeroFolder;
    // Leaves the working folder where it is when a name is confirmed (the
    // Windows dialogs' "no change dir" option). For a dialog that only writes
    // a copy elsewhere, which must not change where the help text comes from.
    bool NoChangeDir = false;
    // Runs the dialog; true when the user confirmed a name.
    bool Execute();
    // Takes a name as if the user had confirmed it in the dialog (a hero given on
    // the command line or dropped on a window): a relative name is taken from the
    // working folder, the default extension is added to a name without one, the
    // dialog keeps the full name and the working folder moves to its folder.
    void Confirm(const std::string& name);
    // The full name Confirm would keep for `name`, without confirming it.
    std::string FullName(const std::string& name) const;
    // When the dialog was last confirmed, on one counter for all dialogs: of
    // two dialogs, the one confirmed later has the larger number; 0: never.
    unsigned long long ConfirmedAt() const { return m_confirmedAt; }
    // Sets the name and the confirmation back to what they were (an undo); the
    // working folder stays. A later confirmation counts after this one.
    void Restore(const std::string& fileName, unsigned long long confirmedAt);

    // The folder a dialog starts in while it has no name yet: the heroes' folder
    // when it exists, else the initial folder when it exists, else the user's
    // documents folder, else the home folder.
    std::string StartFolder() const;
private:
    FileDialogRequest::Kind m_kind;
    unsigned long long m_confirmedAt = 0;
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
