#pragma once
// Reading files with the program's numbered input/output errors.
#include <cstdint>
#include <string>

#include "platform/rtl/linereader.h"

namespace kld {

// The error number for a failed open of path with the given errno: a missing
// folder is 3, a missing file 2, and so on.
int openErrorCode(const std::string& path, int err);

// A file opened for reading; throws InOutError when it cannot be opened or read.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    size_t read(char* buf, size_t n) override;
    int descriptor() const { return m_fd; }
private:
    int m_fd = -1;
};

// Reads at most maxBytes from the start of a file (fewer if it is shorter).
std::string readFilePrefix(const std::string& path, size_t maxBytes);

// Reads a file whole, up to maxBytes and one byte more (which shows a file
// larger than maxBytes), with a buffer of the file's own size: a small file
// costs a small buffer, however large maxBytes is. `modifiedMs` (when given)
// receives the file's modification time in milliseconds since 1970.
std::string readWholeFile(const std::string& path, size_t maxBytes, int64_t* modifiedMs = nullptr);

} // namespace kld
