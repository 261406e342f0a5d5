#pragma once
// The character file: 37 signed 32-bit records, least significant byte first,
// 148 bytes with no header.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/sheet.h"

namespace kld {

inline constexpr int kRecordCount = 37;
inline constexpr size_t kCharFileSize = 4 * kRecordCount;
using CharRecords = std::array<int32_t, kRecordCount>;

// The records of the sheet as its controls show it: edit boxes by the strict
// conversion (ConvertError for the first one that is not a whole number, in file
// order), choice lists by their selected index (-1 for none).
CharRecords recordsFromControls(const SheetControls& c);

// 148 bytes of records and back. bytesToRecords needs at least 148 bytes;
// bytes after them are ignored.
std::string recordsToBytes(const CharRecords& r);
CharRecords bytesToRecords(std::string_view bytes);

// Applies loaded records in file order: records 0 to 26 to their working value
// and edit box, the four choice-list records to the selected entry (only when
// different from the current index; an index outside the list selects none and
// clears the text), the others to their edit box. Does not touch the ZAK hint.
void applyRecords(const CharRecords& r, SheetControls& c, WorkingValues& w);

// Reads a character file whole and returns its records. A file shorter than 148
// bytes throws InOutError(100) before anything is applied.
CharRecords readCharacterFile(const std::string& path);

} // namespace kld
