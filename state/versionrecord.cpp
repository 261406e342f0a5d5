/*
 * Turns a version record into one block of bytes with a checksum, and back. versionBytes builds
 * the body first, since the CRC in front of it covers all of it. parseVersion consumes its input
 * from the front: size, magic and CRC are checked before any number of the body, and each file's
 * lengths before its bytes are copied. One failed check gives up the whole record.
 */
#include "state/versionrecord.h"

#include <charconv>
#include <cstdio>

#include "sheet/sheetstate.h"

namespace kld {
namespace {

constexpr std::string_view kMagic = "KLDF 2 ";
constexpr std::string_view kFirstMagic = "KLDF 1 ";
constexpr size_t kCrcDigits = 8;

// Reads "<number><end>" from the front of `in` and moves past it.
template <typename T>
bool takeNumber(std::string_view& in, char end, T& value)
{
    // The number must fill everything before `end`: "12 7" with a space as end gives 12 and leaves
    // "7", while "12x 7" fails. On failure `in` has not moved.
    const size_t stop = in.find(end);
    if (stop == std::string_view::npos || stop == 0 || stop > 24) return false;
    const char* first = in.data();
    const auto [ptr, ec] = std::from_chars(first, first + stop, value);
    if (ec != std::errc() || ptr != first + stop) return false;
    in.remove_prefix(stop + 1);
    return true;
}

} // namespace

std::string versionBytes(const VersionRecord& record)
{
    std::string body = std::to_string(record.savedAtMs) + " " + std::to_string(record.files.size()) + " " +
                       std::to_string(record.writtenAtMs ? *record.writtenAtMs : -1) + "\n";
    for (const VersionFile& f : record.files) {
        // The lengths come first, so names and bytes may hold spaces or newlines: "/a" holding
        // "xyz" becomes "2 3", a newline, then "/axyz".
        body += std::to_string(f.path.size()) + " " + (f.bytes ? std::to_string(f.bytes->size()) : "-1") + "\n";
        body += f.path;
        if (f.bytes) body += *f.bytes;
    }
    // Eight digits, the newline and the closing zero.
    char crc[kCrcDigits + 2];
    std::snprintf(crc, sizeof crc, "%08x\n", static_cast<unsigned>(crc32(body)));
    return std::string(kMagic) + crc + body;
}

std::optional<VersionRecord> parseVersion(std::string_view in)
{
    if (in.size() > kMaxVersionRecordBytes) return std::nullopt;
    const bool first = in.substr(0, kFirstMagic.size()) == kFirstMagic;
    if (!first && in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    // Both magics have the same length, so this fits either format.
    in.remove_prefix(kMagic.size());
    if (in.size() < kCrcDigits + 1 || in[kCrcDigits] != '\n') return std::nullopt;
    uint32_t crc = 0;
    const auto [ptr, ec] = std::from_chars(in.data(), in.data() + kCrcDigits, crc, 16);
    if (ec != std::errc() || ptr != in.data() + kCrcDigits) return std::nullopt;
    in.remove_prefix(kCrcDigits + 1);
    if (crc32(in) != crc) return std::nullopt;

    VersionRecord record;
    size_t count = 0;
    if (!takeNumber(in, ' ', record.savedAtMs)) return std::nullopt;
    if (first) {
        if (!takeNumber(in, '\n', count)) return std::nullopt;
    } else {
        int64_t written = 0;
        if (!takeNumber(in, ' ', count) || !takeNumber(in, '\n', written) || written < -1) return std::nullopt;
        if (written >= 0) record.writtenAtMs = written;
    }
    if (count == 0 || count > kMaxVersionFiles) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        size_t nameLength = 0;
        long long byteCount = 0;
        if (!takeNumber(in, ' ', nameLength) || !takeNumber(in, '\n', byteCount)) return std::nullopt;
        if (nameLength == 0 || nameLength > kMaxVersionPath || byteCount < -1 ||
            byteCount > static_cast<long long>(kMaxVersionFileBytes))
            return std::nullopt;
        const size_t size = byteCount < 0 ? 0 : static_cast<size_t>(byteCount);
        // Both lengths were bounded above, so their sum cannot wrap around.
        if (in.size() < nameLength + size) return std::nullopt;
        VersionFile f{std::string(in.substr(0, nameLength)), std::nullopt};
        // A count of 0 gives an empty file, -1 leaves the file missing.
        if (byteCount >= 0) f.bytes = std::string(in.substr(nameLength, size));
        in.remove_prefix(nameLength + size);
        record.files.push_back(std::move(f));
    }
    // Bytes left after the last file refuse the record, even when the CRC matches.
    if (!in.empty()) return std::nullopt;
    return record;
}

} // namespace kld
