#include "platform/rtl/savefile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"

namespace kld {

int SaveDevice::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t SaveDevice::write(int fd, const void* data, size_t n)
{
    ssize_t w;
    do {
        w = ::write(fd, data, n);
    } while (w < 0 && errno == EINTR);
    return w;
}

int SaveDevice::flush(int fd) { return ::fsync(fd); }

int SaveDevice::close(int fd) { return ::close(fd); }

int SaveDevice::rename(const char* from, const char* to) { return ::rename(from, to); }

int SaveDevice::flushFolder(const char* folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = ::fsync(fd);
    // Some file systems cannot flush a folder at all; their renames are as
    // safe as they get.
    if (r != 0 && (errno == EINVAL || errno == ENOTSUP)) r = 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return r;
}

namespace {

SaveDevice g_systemDevice;
SaveDevice* g_device = nullptr;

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
// trace at all. Returns whether the target exists (its mode in `st`).
bool checkTarget(const std::string& path, struct stat& st)
{
    if (path.empty()) throw InOutError(3);
    const std::string folder = folderOf(path);
    if (!folder.empty() && !dirExists(folder)) throw InOutError(3);

    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return false; // a new file
        throw InOutError(openErrorCode(path, err));
    }
    if (S_ISDIR(st.st_mode)) throw InOutError(5);
    if (!writeBitAllows(st) || ::access(path.c_str(), W_OK) != 0) throw InOutError(5);
    return true;
}

std::string folderForCalls(const std::string& path)
{
    const std::string folder = folderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

constexpr const char* kTempEnd = ".kldneu";

// The start of a target's temporary names: hidden, after the target's name, cut
// so that a name at the system's limit of 255 bytes still gets one.
std::string tempStart(const std::string& path) { return "." + baseName(path).substr(0, 200) + "."; }

// Removes what killed saves of this target left: temporary files named after
// it whose program is no longer running (or is this one, which saves nothing
// else under that name now).
void removeLeftovers(const std::string& path)
{
    const std::string folder = folderForCalls(path);
    const std::string start = tempStart(path);
    const std::string end = kTempEnd;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> gone;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
            name.compare(name.size() - end.size(), end.size(), end) != 0)
            continue;
        const std::string digits = name.substr(start.size(), name.size() - start.size() - end.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long pid = std::stol(digits);
        if (pid == static_cast<long>(::getpid()) || (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            gone.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& name : gone) ::unlink(name.c_str());
}

} // namespace

const char* saveStepName(SaveStep step)
{
    switch (step) {
    case SaveStep::Open: return "open";
    case SaveStep::Write: return "write";
    case SaveStep::Flush: return "fsync";
    case SaveStep::Close: return "close";
    case SaveStep::Rename: return "rename";
    case SaveStep::FlushFolder: return "fsync folder";
    }
    return "?";
}

SaveDevice& saveDevice() { return g_device ? *g_device : g_systemDevice; }

void setSaveDevice(SaveDevice* device) { g_device = device; }

std::string temporarySaveName(const std::string& path, long pid)
{
    const std::string folder = folderOf(path);
    const std::string name = tempStart(path) + std::to_string(pid) + kTempEnd;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

// A file written to its temporary file and flushed, not yet in its place.
struct Prepared {
    std::string path;
    std::string temp;
    SaveDevice* device = nullptr;
};

// Writes, flushes and closes the temporary file of one target. On a failure the
// temporary file is gone and the error thrown.
Prepared prepare(const FileToSave& file, const struct stat* old)
{
    const std::string& path = file.path;
    SaveDevice& dev = file.options.device ? *file.options.device : saveDevice();
    removeLeftovers(path);
    const std::string temp = temporarySaveName(path, static_cast<long>(::getpid()));
    errno = 0;
    int fd = dev.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.options.privateFile ? 0600 : 0666);
    if (fd < 0) {
        const int err = errno;
        throw InOutError(err != 0 ? openErrorCode(path, err) : 5);
    }
    // From here on a failure takes the temporary file away; the target keeps
    // its old content.
    const auto fail = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw InOutError(code);
    };
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0) fail(5);

    const std::string& bytes = file.bytes;
    const size_t step = file.options.recordSize > 0 ? file.options.recordSize : std::max<size_t>(bytes.size(), 1);
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        const size_t n = std::min(step, bytes.size() - pos);
        if (dev.write(fd, bytes.data() + pos, n) != static_cast<ssize_t>(n)) fail(101);
    }
    // Bytes that did not reach the disk are a write failure: the rename must not
    // put a file in the target's place that the disk refused.
    if (dev.flush(fd) != 0) fail(101);
    const int closed = dev.close(fd);
    fd = -1;
    if (closed != 0) fail(101);
    return {path, temp, &dev};
}

// Puts a prepared file in its target's place and flushes the folder.
void commit(const Prepared& p)
{
    if (p.device->rename(p.temp.c_str(), p.path.c_str()) != 0) {
        const int err = errno;
        ::unlink(p.temp.c_str());
        throw InOutError(err == EIO ? 101 : ioCodeFromErrno(err));
    }
    // The new file is in place; a folder that cannot be flushed may still lose
    // the rename in a power cut, which is reported as a failed write.
    if (p.device->flushFolder(folderForCalls(p.path).c_str()) != 0) throw InOutError(101);
}

} // namespace

void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize)
{
    SaveOptions options;
    options.recordSize = recordSize;
    writeFilesAtomically({{path, bytes, options}});
}

void writeFileAtomically(const std::string& path, const std::string& bytes, const SaveOptions& options)
{
    writeFilesAtomically({{path, bytes, options}});
}

void writeFilesAtomically(const std::vector<FileToSave>& files)
{
    // Every target is checked before anything is created.
    std::vector<struct stat> olds(files.size());
    std::vector<bool> existing(files.size());
    for (size_t i = 0; i < files.size(); ++i) existing[i] = checkTarget(files[i].path, olds[i]);

    std::vector<Prepared> prepared;
    try {
        for (size_t i = 0; i < files.size(); ++i) prepared.push_back(prepare(files[i], existing[i] ? &olds[i] : nullptr));
    } catch (...) {
        for (const Prepared& p : prepared) ::unlink(p.temp.c_str());
        throw;
    }
    for (size_t i = 0; i < prepared.size(); ++i) {
        try {
            commit(prepared[i]);
        } catch (...) {
            for (size_t k = i + 1; k < prepared.size(); ++k) ::unlink(prepared[k].temp.c_str());
            throw;
        }
    }
}

} // namespace kld
