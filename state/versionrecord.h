#pragma once
// One earlier version of a saved file, as the version store keeps it: when it
// was saved and when it was replaced, and each file that the save replaced with
// its full name and bytes (a hero's .kld and .tkl; a file that was not there is
// kept as missing).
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
    // When the replaced file had been saved: its own modification time, in
    // milliseconds since 1970 (UTC); none in records of the first format.
    std::optional<int64_t> writtenAtMs;
    // The same contents in each file, whenever and under whichever names they
    // were kept (a hero reached through a link is the same hero).
    bool sameContents(const VersionRecord& other) const
    {
        if (files.size() != other.files.size()) return false;
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].bytes != other.files[i].bytes) return false;
        return true;
    }
    // A hero is kept as its pair (.kld and .tkl); any other file (a PDF) alone.
    bool isHero() const { return files.size() >= 2; }
};

// Budgets: a record with more files, a longer name or a larger file is refused.
inline constexpr size_t kMaxVersionFiles = 4;
inline constexpr size_t kMaxVersionPath = 4096;
inline constexpr size_t kMaxVersionFileBytes = 16u * 1024 * 1024;
inline constexpr size_t kMaxVersionRecordBytes =
    64 + kMaxVersionFiles * (32 + kMaxVersionPath + kMaxVersionFileBytes);

// The record as bytes: a first line "KLDF 2 <CRC-32 of the rest, 8 hex digits>",
// then "<time replaced> <file count> <time saved, -1 when unknown>" and for each
// file a line "<name length> <byte count, -1 for a missing file>" followed by the
// name and the bytes. Records of the first format ("KLDF 1", whose second line
// holds no time saved) are read as well.
std::string versionBytes(const VersionRecord& record);
// Nothing for a foreign, damaged, truncated or oversized input.
std::optional<VersionRecord> parseVersion(std::string_view bytes);

} // namespace kld
