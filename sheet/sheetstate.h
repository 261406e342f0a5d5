#pragma once
// The whole state of a sheet as one value: every control of the main window, the
// working values its handlers keep between steps, the talent values held in
// memory, what the talents window shows in its boxes, and the files the sheet
// came from (what the file dialogs propose, what the copied text names). Undo and
// redo keep such values, and the journal of the sheet writes one to disk; its
// record is read back here.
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
// The records of a character file.
inline constexpr int kHeroRecordCount = 37;

// A file dialog's name to propose and when it was confirmed (on the program's one
// counter of confirmations; 0: never).
struct ProposedFile {
    std::string name;
    uint64_t confirmedAt = 0;
    bool operator==(const ProposedFile&) const = default;
};

// The files behind the sheet: what "&Speichern", "&Laden" and "Als &PDF
// speichern..." propose, and the file the sheet was last loaded from or saved to
// with its records then (the copied text names that file while the sheet still
// holds them).
struct SheetFiles {
    ProposedFile save, open, pdf;
    std::string hero;
    std::array<int32_t, kHeroRecordCount> heroRecords{};
    bool operator==(const SheetFiles&) const = default;
};

struct SheetState {
    SheetControls controls;
    // The working values of the main window: the flags, and values such as the
    // weight bonus and height that a roll without a gender writes back.
    WorkingValues werte;
    TalentValues talents;
    // The texts in the talents window's boxes (typed, or filled from the values).
    std::array<std::string, kTalentBoxCount> talentBoxes;
    SheetFiles files;
    bool operator==(const SheetState&) const = default;
};

// The same sheet, whatever files lie behind it: what a step changes and what the
// player may want back. A save changes only the files.
bool sameSheet(const SheetState& a, const SheetState& b);

// A journal record: the state and when it was written (seconds since 1970, UTC).
struct JournalRecord {
    int64_t savedAt = 0;
    SheetState state;
};

// Budgets of the record: a longer text makes the record invalid, a larger file is
// not read at all. Entry fields take any length of typed or pasted text: a text
// longer than kMaxJournalText is written cut to that many bytes, at the start of
// a UTF-8 character. A file name longer than kMaxJournalPath is not written (no
// name is proposed rather than a wrong one). The largest record the program can
// write fits kMaxJournalBytes.
inline constexpr size_t kMaxJournalText = 1024;
inline constexpr size_t kMaxJournalPath = 4096;
inline constexpr size_t kMaxJournalBytes = 192 * 1024;

// The record as bytes: "KLDJ", version, payload length, CRC-32 of the payload,
// payload. Version 1 held the controls, three working flags, the talents and the
// talent boxes; version 2 adds every working value and the files.
inline constexpr uint16_t kJournalVersion = 2;
std::string journalBytes(const JournalRecord& record);
// Reads a record of either version (one of version 1 gets the working values of
// a fresh start beside its flags, and no files); nothing for a foreign, damaged,
// truncated, oversized or newer input, and for one written by a program with a
// different sheet.
std::optional<JournalRecord> parseJournal(std::string_view bytes);

// The longest start of a text of at most maxBytes that ends at the start of a
// UTF-8 character.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

// CRC-32 (the one of zip and PNG).
uint32_t crc32(std::string_view bytes);

// The class chosen on a sheet, "keine Klasse" when none is.
std::string className(const SheetControls& c);

// The hero a sheet holds, in one name: the name of the file it was last loaded
// from or saved to ("Alrik.kld"), else "ungespeicherter Bogen".
inline constexpr const char* kUnsavedSheet = "ungespeicherter Bogen";
std::string sheetName(const SheetState& state);

// The hero of a sheet in "Zuletzt bearbeitet": the name of its file, or, for a
// sheet without one, the class ("keine Klasse" when none is chosen) and the
// seven base values with their names, each value cut to 8 bytes
// ("ungespeicherter Bogen: Barde, AUSS 12, KL 13, WEI 11, TAK 10, AU 9, KK 14, GE 12").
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
