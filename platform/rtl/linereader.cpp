/*
 * Splits a byte stream into lines through one refillable buffer. readLine and atEnd both go
 * through peek, which calls fill when the buffer is used up and turns the end mark into an end of
 * file. The reader keeps a reference to its source, so the source must outlive it.
 */
#include "platform/rtl/linereader.h"

#include <algorithm>
#include <cstring>

namespace kld {

size_t MemorySource::read(char* buf, size_t n)
{
    const size_t k = std::min(n, m_bytes.size() - m_pos);
    if (k > 0) std::memcpy(buf, m_bytes.data() + m_pos, k);
    m_pos += k;
    return k;
}

LineReader::LineReader(ByteSource& source, size_t bufferSize)
    : m_source(source), m_buf(std::max<size_t>(bufferSize, 1))
{
}

bool LineReader::fill()
{
    // The end is final: once it is seen, the source is not asked again.
    if (m_ended) return false;
    if (m_pos < m_len) return true;
    m_pos = 0;
    m_len = m_source.read(m_buf.data(), m_buf.size());
    if (m_len == 0) m_ended = true;
    return m_len > 0;
}

int LineReader::peek()
{
    if (!fill()) return -1;
    const auto c = static_cast<unsigned char>(m_buf[m_pos]);
    if (c == 26) { // Ctrl-Z: the file ends here
        m_ended = true;
        // Drops whatever is buffered behind the end mark.
        m_len = m_pos = 0;
        return -1;
    }
    return c;
}

bool LineReader::atEnd() { return peek() < 0; }

std::string LineReader::readLine()
{
    std::string line;
    for (;;) {
        if (peek() < 0) return line;
        // Scan the buffered bytes for the end of the line in one go.
        const char* start = m_buf.data() + m_pos;
        const size_t avail = m_len - m_pos;
        size_t k = 0;
        while (k < avail && start[k] != '\r' && start[k] != 26) ++k;
        // A line may span several buffers; bytes beyond kMaxLine are passed over but still
        // consumed, so the next line starts in the right place.
        if (line.size() < kMaxLine) line.append(start, std::min(k, kMaxLine - line.size()));
        m_pos += k;
        if (k < avail && start[k] == 26) continue; // peek() ends the file
        if (k < avail) { // carriage return
            ++m_pos;
            // Peeking refills if needed, so a line feed is also found when the carriage return was
            // the last byte in the buffer.
            if (peek() == '\n') ++m_pos;
            return line;
        }
    }
}

} // namespace kld
