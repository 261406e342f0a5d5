#pragma once
// Writing a small file so that it is either replaced whole or left as it was,
// with the program's numbered input/output errors.
//
// The bytes go into a temporary file beside the target, which is flushed to the
// disk and closed, each step checked, and only then renamed over the target;
// then the folder is flushed, so that the new name survives a power cut too.
// A program killed at any moment leaves the old file or the new one, whole.
//
// A target that is a symbolic link (or a chain of them) is not replaced: the file
// at the end of the chain is, with its temporary file in that file's folder, and
// the links stay as they were. A link that points nowhere gets its file made.
//
// File systems of USB sticks and shares (FAT, exFAT, NTFS, sshfs) keep no modes
// and may lack RENAME_NOREPLACE and hard links: a mode that cannot be copied is
// left, and a new name is claimed by creating it exclusively.
#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kld {

// The steps of a save, in their order. Mode is the copy of the replaced file's
// mode onto the new one.
enum class SaveStep { Open, Mode, Write, Flush, Close, Rename, FlushFolder };
inline constexpr int kSaveStepCount = 7;

// The name of a step, for messages of the tests.
const char* saveStepName(SaveStep step);

// The system calls a save makes, one per step. Each returns what the system call
// returns and sets errno as it does. The default makes the real calls; tests
// derive from it to make a step fail as a full or broken disk would, or to stop
// the process there.
class SaveDevice {
public:
    virtual ~SaveDevice() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    // Gives an open file a mode (fchmod).
    virtual int changeMode(int fd, mode_t mode);
    virtual ssize_t write(int fd, const void* data, size_t n);
    // Flushes the file's bytes to the disk (fsync).
    virtual int flush(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    // Renames only when no file of the new name exists; fails with EEXIST
    // otherwise (renameat2 with RENAME_NOREPLACE). A file system without such a
    // rename answers EINVAL (or ENOSYS, ENOTSUP).
    virtual int renameNoReplace(const char* from, const char* to);
    // Makes a second name for a file (link); fails with EEXIST when the name
    // exists. File systems without hard links answer EPERM, ENOSYS or ENOTSUP.
    virtual int link(const char* from, const char* to);
    // Flushes the folder, so that a rename in it is on the disk.
    virtual int flushFolder(const char* folder);
};

// The device every save uses; tests may put another in its place (nullptr puts
// the real one back).
SaveDevice& saveDevice();
void setSaveDevice(SaveDevice* device);

struct SaveOptions {
    // Records of this many bytes are written one at a time, each write checked
    // (0: in one piece).
    size_t recordSize = 0;
    // A new file is readable by its owner only (0600); otherwise it gets the
    // usual mode (0666 less the umask). An existing file keeps its mode.
    bool privateFile = false;
    // The device for this save; nullptr: saveDevice().
    SaveDevice* device = nullptr;
};

// The failures: a missing folder or a bad name is InOutError(3), no access 5, a
// full disk 101, any other system error the code that shows its number
// (ioCodeFromErrno). A write that stops short goes on with the rest; a write that
// takes nothing at all is 101.

// Writes `bytes` to `path`. Before anything is created it checks the target: a
// missing folder throws InOutError(3), a folder of that name or a file that may
// not be written InOutError(5). A folder that takes no new file throws the error
// of that open. A failed write, flush, close or rename throws its error; the
// target keeps its old content and no temporary file is left. A failed flush of
// the folder after the rename throws too: the target then holds the new content,
// whole. A folder that the system does not let this program flush (no read
// access, or a file system without folder flushes) is no failure.
// Temporary files of earlier saves of the same target whose program has ended
// (a killed save) are removed.
void writeFileAtomically(const std::string& path, const std::string& bytes, const SaveOptions& options);
void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize);

// One file of a save of several.
struct FileToSave {
    std::string path;
    std::string bytes;
    SaveOptions options;
};

// Writes files that belong together (a hero and its talent values) as one save:
// every target is checked, then each file is written to its temporary file,
// flushed and closed; only when all of them are on the disk are they renamed, in
// order. A failure up to then throws as above and leaves every target as it was.
void writeFilesAtomically(const std::vector<FileToSave>& files);

// Writes a new file under a name that no file has yet, as writeFileAtomically
// writes: the finished file takes the name in one step that fails when the name
// is taken, also by a program writing into the same folder at the same moment,
// or on a file system that does not tell upper from lower case. Returns false,
// and leaves nothing, when the name is taken.
//
// The step is renameat2(RENAME_NOREPLACE); where the file system has no such
// rename, a hard link; where it has neither (FAT, exFAT), the name is claimed:
// created exclusively (O_CREAT | O_EXCL), holding a line that names this
// computer and process (claimText), and then the finished file is renamed over
// that claim of its own. A claim whose program was killed before its rename is
// finished by the next new file of that name: the killed program's temporary
// file, whole before the claim was made, takes its place.
bool writeNewFileAtomically(const std::string& path, const std::string& bytes, const SaveOptions& options);

// Whether `path` (its links followed) is something other than a plain file or
// nothing: a pipe, a terminal, a device. Such a target is written as a stream.
bool isStreamTarget(const std::string& path);

// Writes `bytes` to a stream target straight: opened for writing only, never
// read first. A pipe that nobody reads fails at once (instead of waiting).
void writeStraight(const std::string& path, const std::string& bytes);

// Writes `bytes` to an open descriptor, going on after a short write.
void writeToDescriptor(int fd, const std::string& bytes);

// Why a PDF must not be written to `path`: "endet auf .kld" or "endet auf .tkl"
// for a hero's own files, "ist keine PDF-Datei" for an existing plain file that
// is neither empty nor begins as every PDF does ("%PDF-"); "" when it may.
// A stream target is never read and may always take a PDF.
std::string pdfTargetRefusal(const std::string& path);

// The temporary file of a save of `path` made by process `pid`: hidden, in the
// same folder, named after the target.
std::string temporarySaveName(const std::string& path, long pid);

// What a claim of a new name made by process `pid` of this computer holds.
std::string claimText(long pid);

} // namespace kld
