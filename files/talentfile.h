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

// The talent values file of a hero's file, as every load, save, comparison and
// kept version finds it: the name above taken from the file at the end of the
// hero's chain of symbolic links (a hero opened through "Aktuell.kld" -> "Alrik.kld"
// has "Alrik.tkl"), in that file's folder. When no file of exactly that name is
// there but one whose name differs only in case is ("ALRIK.TKL" or "Alrik.Tkl"
// beside "ALRIK.KLD", as Windows makes them), that file is the hero's, so that
// no second talent values file is ever made beside it; a file that another
// character file of the folder names exactly ("alrik.tkl" beside "alrik.kld") is
// that hero's and not taken. A folder that cannot be listed gives the name above.
std::string talentFileFor(const std::string& heroPath);

// Whether two file names are one name to Windows: equal but for the case of
// their letters (Latin, Greek and Cyrillic; other bytes compared as they are).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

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
