#pragma once
// A group of heroes at a glance, and two heroes compared: the game master's
// views. The columns of the group table and the labels of a comparison exist
// only here; kldsheet's terminal, CSV and JSON output and the overview page of
// the group PDF all follow them. Plain data, no Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "print/sheetlayout.h"
#include "sheet/sheet.h"

namespace kld::print {

// A hero file holds no name: a hero is known by its file name without the
// folder and without ".kld" ("/spiel/Alrik.kld" is "Alrik").
std::string heroName(const std::string& path);

// One hero of a group: calculated, or the reason it could not be loaded.
struct GroupMember {
    std::string name;                       // heroName of the file
    std::optional<kld::SheetControls> sheet; // after "Berechnen"; none when not loaded
    std::optional<std::string> message;     // the calculation stopped with this message
    std::optional<std::string> error;       // why the hero could not be loaded
};

// The columns after the name: the class, the seven base values, the derived
// values a game master looks up during play, and the money.
const std::vector<Field>& groupFields();

// The group as a table of texts. The last column, "Hinweis", holds why a hero
// could not be loaded or why its calculation stopped; `hints` tells whether any
// row has one.
struct GroupTable {
    std::vector<std::string> header;          // "Name", "Klasse", "AUSS", ..., "Geld", "Hinweis"
    std::vector<bool> numeric;                // per column: right-aligned number
    std::vector<bool> derived;                // per column: a value "Berechnen" writes
    std::vector<std::vector<std::string>> rows;
    bool hints = false;
    // Rows of heroes that could not be loaded (their values are empty).
    size_t notLoaded = 0;
};
GroupTable groupTable(const std::vector<GroupMember>& members);

// Aligned for a terminal (widths in characters); the hint column only when a
// row has a hint. Names are shown without control characters.
std::string groupText(const GroupTable& table);
// Separated by ";" as German spreadsheets expect, every column, fields quoted
// where they hold ";", quotes or line breaks. A name or hint that a spreadsheet
// would take for a formula (starting with "=", "+", "-" or "@") gets a leading "'".
std::string groupCsv(const GroupTable& table);

// One value that differs between two heroes.
struct Difference {
    std::string key;    // the control's name ("aussk", "heldtk") or "talent1".."talent50"
    std::string label;  // German, as on the sheet ("AUSS", "ST (Boni / Anfangswerte)", "Talent: Klettern")
    std::optional<std::string> a, b; // the values as shown; none for a talent without talent values
};

// A calculated hero for a comparison.
struct ComparedHero {
    kld::SheetControls sheet;
    std::optional<std::array<uint8_t, 50>> talents;
};

// Every value that differs, in the sheet's reading order: class and ZAK hint,
// the six groups (figure, gender and social class by their names), the talents
// by their names.
std::vector<Difference> differences(const ComparedHero& a, const ComparedHero& b, const TalentNames& names);

// The line of a comparison in which one hero has talent values and the other none.
inline constexpr const char* kTalentValuesLabel = "Talentwerte";
inline constexpr const char* kTalentValuesStored = "gespeichert";
inline constexpr const char* kNoTalentValues = "(keine)";

// The differences as an aligned table headed by the two names; nothing when
// there are none. Empty values show as "(leer)". When only one hero has talent
// values, the talents are the one line "Talentwerte", "(keine)" against
// "gespeichert", in place of a line per talent.
std::string differencesText(const std::string& nameA, const std::string& nameB,
                            const std::vector<Difference>& list);

} // namespace kld::print
