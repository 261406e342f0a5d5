#pragma once
// Reading files with the program's numbered input/output errors.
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
private:
    int m_fd = -1;
};

// Reads at most maxBytes from the start of a file (fewer if it is shorter).
std::string readFilePrefix(const std::string& path, size_t maxBytes);

} // namespace kld
