#pragma once
// What a printed character sheet shows and where: the groups of the main window
// with the captions of their values, and the talents with their group headings.
// The program's printout, its PDF, kldsheet's PDF and kldsheet's text output all
// follow these tables, so they always agree. Plain data, no Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "talents/talentlist.h"

namespace kld::print {

// One value of the sheet: an entry field, a value panel or a choice list.
struct Field {
    enum class Kind { Edit, Panel, List };
    Kind kind;
    int id; // a kld::Edit, kld::Panel or kld::List, by kind
    // The caption of the label beside the control on the main window.
    const char* caption() const;

    // Value panels hold what "Berechnen" wrote; everything else was entered or
    // rolled (the age is a panel that only "Werte..." writes).
    bool derived() const { return kind == Kind::Panel && id < kld::kValuePanelCount; }
};

// The field of an entry field, a value panel or a list.
inline Field entry(kld::Edit e) { return {Field::Kind::Edit, static_cast<int>(e)}; }
inline Field value(kld::Panel p) { return {Field::Kind::Panel, static_cast<int>(p)}; }
inline Field choice(kld::List l) { return {Field::Kind::List, static_cast<int>(l)}; }

// A group of the sheet, its values filled in column by column as on the window.
struct Group {
    const char* heading;
    int columns;
    std::vector<Field> fields;
    // A group printed as a table ("RZ / Anfangs RZ") names its rows and columns;
    // its fields then run column by column through the rows.
    std::vector<const char*> rowLabels = {};
    std::vector<const char*> columnLabels = {};

    int rows() const { return (static_cast<int>(fields.size()) + columns - 1) / columns; }
    // The field at a row and column, or nullptr where the last column is short.
    const Field* at(int row, int column) const;
};

// The six groups in reading order: "Werte", "Sonstige Werte", "Körperliche
// Attribute", "RZ / Anfangs RZ", "Boni / Anfangswerte", "Familie".
const std::vector<Group>& sheetGroups();
// The group with that heading (the first group for an unknown heading).
const Group& sheetGroup(std::string_view heading);

// The text a field shows on the sheet (a choice list's shown text).
std::string fieldText(const kld::SheetControls& c, const Field& f);

// The comment printed under the class: the class table's comment of the class
// the sheet names; "" without a class and for a class whose comment is only the
// placeholder "Kommentar...". Not the window's comment panel, which keeps the
// class picked before after a load or a roll.
std::string classComment(const kld::SheetControls& c);

// A sheet as the rules give it for its entries and choices.
struct RuledSheet {
    kld::SheetControls controls;        // the sheet afterwards, also when the calculation stopped
    std::optional<std::string> message; // the text of the box that stopped it
};

// The entries, the choices and the radio pair of `entries` on a fresh sheet,
// with the ZAK hint of its class, calculated as "Berechnen" does: every derived
// value is the one the rules give for these entries, whatever the panels of
// `entries` hold. What a file does not hold stays empty (the age). kldsheet
// calculates every hero it loads or rolls through here, and the program its
// printed and copied sheet, so both give the same values for the same hero.
RuledSheet ruledSheet(const kld::SheetControls& entries);


using kld::kTalentGroupSizes;

// Talent group headings and talent names for printing.
struct TalentNames {
    std::array<std::string, kld::kGroupCount> groups;
    std::array<std::string, kld::kTalentCount> talents;
};

// Reads the talent list. A list that cannot be read or whose first line holds no
// count gives "Gruppe 1".."Gruppe 6" and "Talent 1".."Talent 50"; headings and
// names that the list leaves out are numbered the same way. `problem` receives
// the reason when the list could not be read at all (empty otherwise).
TalentNames readTalentNames(const std::string& listPath, std::string& problem);

// The number of characters (not bytes) of a UTF-8 text, for aligning columns.
size_t textWidth(const std::string& utf8);

// Everything a printed sheet shows.
struct PrintedSheet {
    std::string source;                 // shown small in the page heads (a file name), may be empty
    std::string producer;               // named in the page foot: the program or kldsheet
    kld::SheetControls controls;        // the sheet's controls as they stand
    std::optional<std::string> notice;  // one warning line under the class, if any
    TalentNames names;
    std::optional<std::array<uint8_t, 50>> talents; // empty boxes without talent values
};

inline constexpr int kPageCount = 2;

// The warning line when the calculation of the sheet stopped with a message.
std::string stoppedNotice(const std::string& message);

// The sheet to print or copy: the ruled sheet named by `source` and `producer`,
// with the warning line of a calculation that stopped.
PrintedSheet printedSheet(const RuledSheet& ruled, std::string source, std::string producer);

} // namespace kld::print
