#include "platform/vcl/filedialogs.h"

#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/rtl/paths.h"

namespace vcl {

std::string TFileDialog::StartFolder() const
{
    if (!HeroFolder.empty() && kld::dirExists(HeroFolder)) return HeroFolder;
    const std::string initial = kld::nativePath(InitialDir);
    if (kld::dirExists(initial)) return initial;
    // Never the working folder: the program may have been started in a folder the
    // user cannot write to, such as its own data folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && kld::dirExists(documents.toStdString())) return documents.toStdString();
    const std::string home = QDir::homePath().toStdString();
    return kld::dirExists(home) ? home : kld::currentDir();
}

bool TFileDialog::Execute()
{
    FileDialogRequest r;
    r.kind = m_kind;
    r.filter = Filter;
    r.defaultExt = DefaultExt;
    r.fileName = FileName;
    if (!FileName.empty() && kld::dirExists(kld::folderOf(FileName)))
        r.folder = kld::folderOf(FileName);
    else
        r.folder = StartFolder();
    auto chosen = dialogs().fileDialog(r);
    if (!chosen || chosen->empty()) return false;
    Confirm(*chosen);
    return true;
}

std::string TFileDialog::FullName(const std::string& chosen) const
{
    std::string name = chosen;
    if (name.empty()) return name;
    if (name.front() != kld::kPathSep)
        name = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(name))).toStdString();
    if (!DefaultExt.empty() && kld::baseName(name).find('.') == std::string::npos) name += "." + DefaultExt;
    return name;
}

namespace {
// The one counter of confirmations of all dialogs.
unsigned long long g_confirmations = 0;
} // namespace

void TFileDialog::Restore(const std::string& fileName, unsigned long long confirmedAt)
{
    FileName = fileName;
    m_confirmedAt = confirmedAt;
    if (confirmedAt > g_confirmations) g_confirmations = confirmedAt;
}

void TFileDialog::Confirm(const std::string& chosen)
{
    if (chosen.empty()) return;
    const std::string name = FullName(chosen);
    FileName = name;
    m_confirmedAt = ++g_confirmations;
    if (NoChangeDir) return;
    // Like the classic Windows dialogs, a confirmed dialog leaves the working
    // folder where the chosen file is.
    const std::string folder = kld::folderOf(name);
    if (!folder.empty() && kld::dirExists(folder)) {
        if (::chdir(folder.c_str()) != 0) {
            // The folder was just there; if it went away the working folder simply stays.
        }
    }
}

} // namespace vcl
