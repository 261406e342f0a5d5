/*
 * Reads files through POSIX descriptors and reports failures as InOutError with the program's own
 * numbers. FileSource owns the descriptor from construction to destruction; readFilePrefix and
 * readWholeFile each open one locally and loop over its read until they have enough or the file
 * ends.
 */
#include "platform/rtl/rawfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"

namespace kld {

int openErrorCode(const std::string& path, int err)
{
    if (err == ENOENT) {
        const std::string folder = folderOf(path);
        // The system reports ENOENT both for a missing file and for a missing folder above it;
        // looking at the folder tells them apart.
        if (!folder.empty() && !dirExists(folder)) return 3;
        return path.empty() ? 3 : 2;
    }
    return ioCodeFromErrno(err);
}

FileSource::FileSource(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is passed by value, before the folder check in openErrorCode can overwrite it.
    if (m_fd < 0) throw InOutError(openErrorCode(path, errno));
    // A folder opens on this system but cannot be read as a file.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        // The destructor does not run when a constructor throws, so the descriptor has to be
        // closed before the throw.
        m_fd = -1;
        throw InOutError(5);
    }
}

FileSource::~FileSource()
{
    if (m_fd >= 0) ::close(m_fd);
}

size_t FileSource::read(char* buf, size_t n)
{
    for (;;) {
        const ssize_t k = ::read(m_fd, buf, n);
        if (k >= 0) return static_cast<size_t>(k);
        // A signal interrupted the call before any byte arrived, so it is simply repeated.
        if (errno == EINTR) continue;
        throw InOutError(ioCodeFromErrno(errno));
    }
}

std::string readFilePrefix(const std::string& path, size_t maxBytes)
{
    FileSource src(path);
    std::string out(maxBytes, '\0');
    size_t got = 0;
    // One read may deliver less than asked, so only a result of 0 counts as the end.
    while (got < maxBytes) {
        const size_t k = src.read(out.data() + got, maxBytes - got);
        if (k == 0) break;
        got += k;
    }
    out.resize(got);
    return out;
}

std::string readWholeFile(const std::string& path, size_t maxBytes, int64_t* modifiedMs)
{
    FileSource src(path);
    struct stat st {};
    size_t expected = 0;
    // If the size cannot be had, reading still works from a one-byte buffer, and *modifiedMs keeps
    // its old value.
    if (::fstat(src.descriptor(), &st) == 0) {
        if (st.st_size > 0) expected = static_cast<size_t>(st.st_size);
        if (modifiedMs)
            *modifiedMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    // The size as measured and a byte more; a file that grows since is read on
    // in steps of its own size, never beyond maxBytes and one byte.
    const size_t limit = maxBytes + 1;
    std::string out;
    size_t got = 0;
    // The spare byte lets the end show without growing: a 10-byte file gets 11 bytes, the first
    // read can fill 10 and the next returns 0. It also keeps the buffer from being empty, where a
    // read of 0 bytes would look like the end.
    out.resize(std::min(limit, expected + 1));
    for (;;) {
        const size_t k = src.read(out.data() + got, out.size() - got);
        if (k == 0) break;
        got += k;
        // Stopping here leaves maxBytes + 1 bytes, by which the caller recognises a file that is
        // too large.
        if (got == limit) break;
        if (got == out.size()) out.resize(std::min(limit, out.size() * 2));
    }
    out.resize(got);
    return out;
}

} // namespace kld
