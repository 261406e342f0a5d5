#include "platform/rtl/savefile.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"

namespace kld {
namespace {

bool inGroup(gid_t gid)
{
    if (gid == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    if (got <= 0) return false;
    groups.resize(static_cast<size_t>(got));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the file's write bit allows this process to write it. The bit that
// applies is the owner's, the group's or the others', as for any user; the
// administrator is treated like the owner, so that a file marked read-only is
// left alone even when the program runs with full rights.
bool writeBitAllows(const struct stat& st)
{
    const uid_t uid = ::geteuid();
    if (uid == 0 || st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// The checks made before anything is created, so that a refused save leaves no
// trace at all.
void checkTarget(const std::string& path)
{
    if (path.empty()) throw InOutError(3);
    const std::string folder = folderOf(path);
    if (!folder.empty() && !dirExists(folder)) throw InOutError(3);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return; // a new file
        throw InOutError(openErrorCode(path, err));
    }
    if (S_ISDIR(st.st_mode)) throw InOutError(5);
    if (!writeBitAllows(st) || ::access(path.c_str(), W_OK) != 0) throw InOutError(5);
}

// Gives up a started write. A write into a temporary file throws the temporary
// away and the target keeps its old content. commit() is what ends the file
// object without harm in both of its modes: destroying it uncommitted would,
// when it writes the target directly, delete the target.
void abandon(QSaveFile& f)
{
    f.cancelWriting();
    f.commit();
}

} // namespace

void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize)
{
    writeFileAtomically(path, bytes, recordSize,
                        [](const QString& p) { return std::make_unique<QSaveFile>(p); });
}

void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize,
                         const SaveFileFactory& makeFile)
{
    checkTarget(path);

    std::unique_ptr<QSaveFile> f = makeFile(QString::fromStdString(path));
    // A folder that allows no new file may still hold a file that may be written:
    // then that file is written in place.
    f->setDirectWriteFallback(true);
    errno = 0;
    // Unbuffered, so that every record reaches the file at once and its write
    // can be checked on its own.
    if (!f->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        throw InOutError(err != 0 ? openErrorCode(path, err) : 5);
    }

    const size_t step = recordSize > 0 ? recordSize : std::max<size_t>(bytes.size(), 1);
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        const size_t n = std::min(step, bytes.size() - pos);
        const qint64 written = f->write(bytes.data() + pos, static_cast<qint64>(n));
        if (written != static_cast<qint64>(n)) {
            abandon(*f);
            throw InOutError(101);
        }
    }
    if (!f->commit()) {
        // Data that did not reach the disk is a write failure; a replacement
        // that the system refused is one of access.
        throw InOutError(f->error() == QFileDevice::RenameError ? 5 : 101);
    }
}

} // namespace kld
