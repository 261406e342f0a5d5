#include "platform/rtl/savefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"

namespace kld {

int SaveDevice::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int SaveDevice::changeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

ssize_t SaveDevice::write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }

int SaveDevice::flush(int fd) { return ::fsync(fd); }

int SaveDevice::close(int fd) { return ::close(fd); }

int SaveDevice::rename(const char* from, const char* to) { return ::rename(from, to); }

int SaveDevice::renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int SaveDevice::link(const char* from, const char* to) { return ::link(from, to); }

int SaveDevice::flushFolder(const char* folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int r = ::fsync(fd);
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

    // A file that another program puts in place at this moment, by a rename
    // that is no single step (FAT through FUSE), is gone for an instant
    // between the two looks: it is looked at again, a few times.
    for (int look = 1;; ++look) {
        if (::stat(path.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT) return false; // a new file
            throw InOutError(openErrorCode(path, err));
        }
        if (S_ISDIR(st.st_mode)) throw InOutError(5);
        if (!writeBitAllows(st)) throw InOutError(5);
        errno = 0;
        if (::access(path.c_str(), W_OK) == 0) return true;
        if (errno != ENOENT || look == 3) throw InOutError(5);
    }
}

std::string folderForCalls(const std::string& path)
{
    const std::string folder = folderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

constexpr const char* kTempEnd = ".kldneu";

// The longest file name the systems take, in bytes.
constexpr size_t kNameMax = 255;
// The longest target name kept whole in its temporary name: room for the dot
// before it and "." + a process number of up to 10 digits + ".kldneu" after it.
constexpr size_t kWholeNameMax = kNameMax - 1 - 1 - 10 - 7;

// FNV-1a, 64 bits: a number made of every byte of a name.
uint64_t nameNumber(const std::string& name)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The start of a target's temporary names: hidden, after the target's name. A
// name too long for that is cut, at the start of a character, and followed by
// a number made of the whole name, so that two long names that begin alike (a
// hero and its talent values) never share a temporary file.
std::string tempStart(const std::string& path)
{
    const std::string base = baseName(path);
    if (base.size() <= kWholeNameMax) return "." + base + ".";
    size_t cut = kWholeNameMax - 17;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0u) == 0x80u) --cut;
    char number[24];
    std::snprintf(number, sizeof number, "~%016llx", static_cast<unsigned long long>(nameNumber(base)));
    return "." + base.substr(0, cut) + number + ".";
}

// The file a save of `path` replaces: the name itself, or for a symbolic link
// the file at the end of its chain (a relative link read from the link's
// folder). A chain of more than 40 links (a loop) fails as the system's own
// lookups do (ELOOP).
std::string linkedFile(const std::string& path)
{
    const LinkEnd end = followLinks(path);
    if (end.error) throw InOutError(ioCodeFromErrno(end.error));
    return end.path;
}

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
        const auto number = digitsValue(std::string_view(name).substr(start.size(), name.size() - start.size() - end.size()), 9);
        if (!number) continue;
        const auto pid = static_cast<pid_t>(*number);
        if (pid == ::getpid() || (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH))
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
    case SaveStep::Mode: return "fchmod";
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

// The error a failed system call is reported as.
InOutError systemError(int err) { return InOutError(err != 0 ? ioCodeFromErrno(err) : 5); }

// Writes every byte through the device, going on where a short write stopped
// and after an interruption; a write that takes nothing is a full disk.
void writeAll(SaveDevice& dev, int fd, const char* data, size_t n)
{
    while (n > 0) {
        errno = 0;
        const ssize_t k = dev.write(fd, data, n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) throw systemError(errno);
        if (k == 0) throw InOutError(101);
        data += k;
        n -= static_cast<size_t>(k);
    }
}

// Whether a failed mode change only says that the file system keeps no modes
// (FAT: ENOSYS; others EPERM or ENOTSUP, which is EOPNOTSUPP on Linux).
bool modesNotKept(int err) { return err == ENOSYS || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP; }

// A file written to its temporary file and flushed, not yet in its place.
struct Prepared {
    std::string path; // the file replaced (a link's file)
    std::string temp;
    SaveDevice* device = nullptr;
};

// Writes, flushes and closes the temporary file of one target. On a failure the
// temporary file is gone and the error thrown.
Prepared prepare(const FileToSave& file, const std::string& path, const struct stat* old)
{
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
    try {
        // The replaced file's mode, where the file system keeps modes at all.
        errno = 0;
        if (old && dev.changeMode(fd, old->st_mode & 07777) != 0 && !modesNotKept(errno)) throw systemError(errno);
        const std::string& bytes = file.bytes;
        const size_t step = file.options.recordSize > 0 ? file.options.recordSize : std::max<size_t>(bytes.size(), 1);
        for (size_t pos = 0; pos < bytes.size(); pos += step)
            writeAll(dev, fd, bytes.data() + pos, std::min(step, bytes.size() - pos));
        // Bytes that did not reach the disk are a write failure: the rename must
        // not put a file in the target's place that the disk refused.
        errno = 0;
        if (dev.flush(fd) != 0) throw systemError(errno);
        const int closed = dev.close(fd);
        fd = -1;
        if (closed != 0) throw systemError(errno);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    return {path, temp, &dev};
}

// Whether a failed flush of a folder only says that this folder cannot be
// flushed by this program (no read access to it, or a file system that
// flushes no folders), not that the disk failed.
bool folderFlushNotPermitted(int err) { return err == EACCES || err == EPERM || err == EINVAL || err == ENOTSUP; }

// Flushes the folder of a file just put in place; a failure leaves the new file
// whole in its place.
void flushFolderOf(const Prepared& p)
{
    errno = 0;
    if (p.device->flushFolder(folderForCalls(p.path).c_str()) != 0 && !folderFlushNotPermitted(errno))
        throw systemError(errno);
}

// Puts a prepared file in its target's place and flushes the folder.
void commit(const Prepared& p)
{
    errno = 0;
    if (p.device->rename(p.temp.c_str(), p.path.c_str()) != 0) {
        const int err = errno;
        ::unlink(p.temp.c_str());
        throw systemError(err);
    }
    flushFolderOf(p);
}

// The files of one save, their links followed, each checked before anything is
// created.
struct Checked {
    std::vector<std::string> paths;
    std::vector<struct stat> olds;
    std::vector<bool> existing;
};

Checked checkTargets(const std::vector<FileToSave>& files)
{
    Checked c;
    c.olds.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].path.empty()) throw InOutError(3);
        c.paths.push_back(linkedFile(files[i].path));
        c.existing.push_back(checkTarget(c.paths[i], c.olds[i]));
    }
    return c;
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
    const Checked checked = checkTargets(files);
    std::vector<Prepared> prepared;
    try {
        for (size_t i = 0; i < files.size(); ++i)
            prepared.push_back(prepare(files[i], checked.paths[i], checked.existing[i] ? &checked.olds[i] : nullptr));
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

namespace {

// The start of what a claim holds, for this computer.
std::string claimStart()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string("kld-zurez-claim ") + host + " ";
}

// Whether a system call answered that the file system has no such call.
bool noSuchCall(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

// Whether a failed link only says that the file system has no hard links.
bool noHardLinks(int err)
{
    return err == EPERM || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK;
}

// Finishes the claims of killed programs in the folder of `path`: a temporary
// file of an ended process of this computer whose target holds that process's
// claim takes the claim's place. It was whole (flushed and closed) before the
// claim was made; only one program's rename of it can succeed, so two programs
// finishing at once do no harm.
void finishKilledClaims(SaveDevice& dev, const std::string& path)
{
    const std::string folder = folderForCalls(path);
    const std::string end = kTempEnd;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    struct Left {
        std::string temp, target;
        long pid;
    };
    std::vector<Left> claims;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= 1 + end.size() || name[0] != '.' ||
            name.compare(name.size() - end.size(), end.size(), end) != 0)
            continue;
        const std::string inner = name.substr(1, name.size() - 1 - end.size()); // "<target>.<pid>"
        const size_t dot = inner.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        const auto pid = digitsValue(std::string_view(inner).substr(dot + 1), 9);
        if (!pid || *pid <= 0 || *pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
        const std::string target = folder + "/" + inner.substr(0, dot);
        if (temporarySaveName(target, static_cast<long>(*pid)) != folder + "/" + name) continue;
        claims.push_back({folder + "/" + name, target, static_cast<long>(*pid)});
    }
    ::closedir(dir);
    for (const auto& [temp, target, pid] : claims) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 512) continue;
        std::string held;
        try {
            held = readFilePrefix(target, 512);
        } catch (const Error&) {
            continue;
        }
        if (held != claimText(pid)) continue;
        errno = 0;
        if (dev.rename(temp.c_str(), target.c_str()) == 0) dev.flushFolder(folder.c_str());
    }
}

// Claims the free name of a prepared file and renames the file over its own
// claim. Returns false when the name is taken. A failure takes the claim away
// again; the temporary file is the caller's.
bool claimAndRename(const Prepared& p)
{
    SaveDevice& dev = *p.device;
    errno = 0;
    int fd = dev.open(p.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST) return false;
        throw InOutError(err != 0 ? openErrorCode(p.path, err) : 5);
    }
    // From here on the name is this program's, until its file takes it.
    try {
        const std::string text = claimText(static_cast<long>(::getpid()));
        writeAll(dev, fd, text.data(), text.size());
        errno = 0;
        const int closed = dev.close(fd);
        fd = -1;
        if (closed != 0) throw systemError(errno);
        errno = 0;
        if (dev.rename(p.temp.c_str(), p.path.c_str()) != 0) throw systemError(errno);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(p.path.c_str());
        throw;
    }
    return true;
}

// Gives a prepared file its new name, failing when the name is taken: in one
// step where the file system can, else by a claim. Returns false when the name
// is taken; the temporary file is the caller's.
bool takeNewName(const Prepared& p)
{
    SaveDevice& dev = *p.device;
    errno = 0;
    if (dev.renameNoReplace(p.temp.c_str(), p.path.c_str()) == 0) return true;
    int err = errno;
    if (err == EEXIST) return false;
    if (!noSuchCall(err)) throw systemError(err);
    // No such rename here: a second name for the file, made only where the
    // name is free, then the temporary name goes.
    errno = 0;
    if (dev.link(p.temp.c_str(), p.path.c_str()) == 0) {
        ::unlink(p.temp.c_str());
        return true;
    }
    err = errno;
    if (err == EEXIST) return false;
    if (!noHardLinks(err)) throw systemError(err);
    return claimAndRename(p);
}

} // namespace

std::string claimText(long pid) { return claimStart() + std::to_string(pid) + "\n"; }

bool writeNewFileAtomically(const std::string& path, const std::string& bytes, const SaveOptions& options)
{
    const FileToSave file{path, bytes, options};
    finishKilledClaims(options.device ? *options.device : saveDevice(), path);
    // A name taken by a link counts as taken, wherever the link points.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return false;
    const Checked checked = checkTargets({file});
    if (checked.existing[0]) return false;
    const Prepared p = prepare(file, path, nullptr);
    bool taken = false;
    try {
        taken = takeNewName(p);
    } catch (...) {
        ::unlink(p.temp.c_str());
        throw;
    }
    if (!taken) {
        ::unlink(p.temp.c_str());
        return false;
    }
    flushFolderOf(p);
    return true;
}

bool isStreamTarget(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void writeToDescriptor(int fd, const std::string& bytes) { writeAll(g_systemDevice, fd, bytes.data(), bytes.size()); }

void writeStraight(const std::string& path, const std::string& bytes)
{
    // Opened without waiting: a pipe nobody reads fails with ENXIO at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw InOutError(openErrorCode(path, errno));
    const int flags = ::fcntl(fd, F_GETFL);
    try {
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw systemError(errno);
        writeToDescriptor(fd, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR) throw systemError(errno);
}

std::string pdfTargetRefusal(const std::string& path)
{
    for (const char* extension : {".kld", ".tkl"})
        if (hasExtension(path, extension)) return std::string("endet auf ") + extension;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
    try {
        if (readFilePrefix(path, 5) == "%PDF-") return {};
    } catch (const Error&) {
        // A file that cannot be read counts as no PDF.
    }
    return "ist keine PDF-Datei";
}

} // namespace kld
