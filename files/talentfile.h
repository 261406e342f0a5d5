#pragma once
// The talent values file: 50 unsigned bytes beside the character file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/sheet.h"

namespace kld {

inline constexpr size_t kTalentFileSize = 50;

// The talent values file's name for a character file: its last four characters
// replaced by ".tkl" ("Ritter.kld" gives "Ritter.tkl", "Ritter" gives "Ri.tkl"). When
// the file's own name (without folder) has four characters or fewer, ".tkl" is
// appended to the whole name instead, so that the file never lands outside the
// character file's folder.
std::string talentFileName(const std::string& charFile);

// What the save writes: the held values while they belong to the sheet,
// otherwise 50 zeros (so a new character never receives the last one's talents).
std::string talentBytesToSave(const TalentValues& t);

// The load's talent step: no file of that name sets talgesetzt false; a file of
// at least 50 bytes fills talwerte and sets talgesetzt; a shorter one throws
// InOutError(100) and changes nothing.
void loadTalentFile(const std::string& talentPath, TalentValues& t);

// The talent values of a file's bytes: 50 or more fill talwerte and set
// talgesetzt; fewer throw InOutError(100) and change nothing.
void applyTalentBytes(std::string_view bytes, TalentValues& t);

} // namespace kld
