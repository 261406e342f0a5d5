#pragma once
// Writing a small file so that it is either replaced whole or left as it was,
// with the program's numbered input/output errors.
//
// The bytes go into a temporary file beside the target, which is flushed to the
// disk and closed, each step checked, and only then renamed over the target;
// then the folder is flushed, so that the new name survives a power cut too.
// A program killed at any moment leaves the old file or the new one, whole.
#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kld {

// The steps of a save, in their order.
enum class SaveStep { Open, Write, Flush, Close, Rename, FlushFolder };
inline constexpr int kSaveStepCount = 6;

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
    virtual ssize_t write(int fd, const void* data, size_t n);
    // Flushes the file's bytes to the disk (fsync).
    virtual int flush(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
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

// Writes `bytes` to `path`. Before anything is created it checks the target: a
// missing folder throws InOutError(3), a folder of that name or a file that may
// not be written InOutError(5). A folder that takes no new file throws the error
// of that open (5 when access is refused). A failed or short write, a failed
// flush or close throws InOutError(101), a refused rename the error of its
// errno (5 for access, 101 for a disk error); in each case the target keeps its old content and no
// temporary file is left. A failed flush of the folder after the rename throws
// InOutError(101) too: the target then holds the new content, whole.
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

// The temporary file of a save of `path` made by process `pid`: hidden, in the
// same folder, named after the target.
std::string temporarySaveName(const std::string& path, long pid);

} // namespace kld
