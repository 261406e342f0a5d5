#pragma once
// Reading text files line by line the way the program's data files are written:
// a line ends at a carriage return, which may be followed by a line feed (a line
// feed alone ends nothing), at most 255 characters of a line are kept and the
// rest is skipped without being held in memory, and a character of code 26 ends
// the file. Reading past the end yields empty lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kld {

// Where the bytes come from: a file, or memory in tests and fuzzers.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into buf; returns 0 at the end. May throw InOutError.
    virtual size_t read(char* buf, size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    size_t read(char* buf, size_t n) override;
private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

class LineReader {
public:
    static constexpr size_t kMaxLine = 255;
    explicit LineReader(ByteSource& source, size_t bufferSize = 64 * 1024);
    // The next line as raw bytes (at most 255 of them); empty past the end.
    std::string readLine();
    // True once nothing is left to read.
    bool atEnd();
private:
    bool fill();
    int peek();
    ByteSource& m_source;
    std::vector<char> m_buf;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_ended = false;
};

} // namespace kld
