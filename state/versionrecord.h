#pragma once
// One earlier version of a saved file, as the version store keeps it: when it
// was replaced, and each file that the save replaced with its full name and
// bytes (a hero's .kld and .tkl; a file that was not there is kept as missing).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kld {

struct VersionFile {
    std::string path;
    std::optional<std::string> bytes; // none: the file was not there
    bool operator==(const VersionFile&) const = default;
};

struct VersionRecord {
    int64_t savedAtMs = 0; // when it was replaced, milliseconds since 1970 (UTC)
    std::vector<VersionFile> files;
    // The same files with the same contents, whenever they were kept.
    bool sameContents(const VersionRecord& other) const { return files == other.files; }
};

// Budgets: a record with more files, a longer name or a larger file is refused.
inline constexpr size_t kMaxVersionFiles = 4;
inline constexpr size_t kMaxVersionPath = 4096;
inline constexpr size_t kMaxVersionFileBytes = 16u * 1024 * 1024;
inline constexpr size_t kMaxVersionRecordBytes =
    64 + kMaxVersionFiles * (32 + kMaxVersionPath + kMaxVersionFileBytes);

// The record as bytes: a first line "KLDF 1 <CRC-32 of the rest, 8 hex digits>",
// then "<time> <file count>" and for each file a line "<name length> <byte count,
// -1 for a missing file>" followed by the name and the bytes.
std::string versionBytes(const VersionRecord& record);
// Nothing for a foreign, damaged, truncated or oversized input.
std::optional<VersionRecord> parseVersion(std::string_view bytes);

} // namespace kld
