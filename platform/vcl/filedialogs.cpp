#include "platform/vcl/filedialogs.h"

#include <unistd.h>

#include "platform/rtl/paths.h"

namespace vcl {

bool TFileDialog::Execute()
{
    FileDialogRequest r;
    r.kind = m_kind;
    r.filter = Filter;
    r.defaultExt = DefaultExt;
    if (!FileName.empty() && kld::dirExists(kld::folderOf(FileName))) {
        r.folder = kld::folderOf(FileName);
        r.fileName = FileName;
    } else {
        const std::string initial = kld::nativePath(InitialDir);
        // A start folder that does not exist gives way to the working folder.
        r.folder = kld::dirExists(initial) ? initial : kld::currentDir();
        r.fileName = FileName;
    }
    auto chosen = dialogs().fileDialog(r);
    if (!chosen || chosen->empty()) return false;
    std::string name = *chosen;
    if (!DefaultExt.empty() && kld::baseName(name).find('.') == std::string::npos) name += "." + DefaultExt;
    FileName = name;
    // Like the classic Windows dialogs, a confirmed dialog leaves the working
    // folder where the chosen file is.
    const std::string folder = kld::folderOf(name);
    if (!folder.empty() && kld::dirExists(folder)) {
        if (::chdir(folder.c_str()) != 0) {
            // The folder was just there; if it went away the working folder simply stays.
        }
    }
    return true;
}

} // namespace vcl
