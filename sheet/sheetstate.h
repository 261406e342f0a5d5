#pragma once
// The whole state of a sheet as the player sees and saves it, as one value: every
// control of the main window, the working flags, the talent values held in memory
// and what the talents window shows in its boxes. Undo and redo keep such values,
// and the journal of the sheet writes one to disk; its record is read back here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet.h"

namespace kld {

inline constexpr int kTalentBoxCount = 50;

struct SheetState {
    SheetControls controls;
    // The working flags of the main window.
    bool berechnet = false;
    bool zak = false;
    bool talente = false;
    TalentValues talents;
    // The texts in the talents window's boxes (typed, or filled from the values).
    std::array<std::string, kTalentBoxCount> talentBoxes;
    bool operator==(const SheetState&) const = default;
};

// A journal record: the state and when it was written (seconds since 1970, UTC).
struct JournalRecord {
    int64_t savedAt = 0;
    SheetState state;
};

// Budgets of the record: a larger file is not read at all, a longer text makes the
// record invalid. The program itself never writes texts near these sizes.
inline constexpr size_t kMaxJournalBytes = 64 * 1024;
inline constexpr size_t kMaxJournalText = 1024;

// The record as bytes: "KLDJ", version, payload length, CRC-32 of the payload,
// payload. Texts longer than kMaxJournalText are cut to that length.
std::string journalBytes(const JournalRecord& record);
// Reads a record; nothing for a foreign, damaged, truncated or oversized input,
// and for one written by a program with a different sheet.
std::optional<JournalRecord> parseJournal(std::string_view bytes);

// CRC-32 (the one of zip and PNG).
uint32_t crc32(std::string_view bytes);

// The short description of a sheet in "Zuletzt bearbeitet": the class and the
// seven base values ("Barde  12 13 11 10 9 14 12").
std::string sheetSummary(const SheetState& state);

// The list of heroes saved or loaded last, newest first, as kept in a text file
// of one path a line. Budgets: the file is read only up to kMaxRecentBytes, a line
// longer than kMaxRecentLine is skipped, at most kRecentHeroes entries are kept.
inline constexpr size_t kRecentHeroes = 8;
inline constexpr size_t kMaxRecentBytes = 64 * 1024;
inline constexpr size_t kMaxRecentLine = 4096;
std::vector<std::string> parseRecentHeroes(std::string_view text);
std::string recentHeroesText(const std::vector<std::string>& heroes);
// Puts a hero first; an older entry of the same name goes.
void addRecentHero(std::vector<std::string>& heroes, const std::string& fileName);

} // namespace kld
