#pragma once
// What a printed character sheet shows and where: the groups of the main window
// with the captions of their values, and the talents with their group headings.
// The text output and the PDF both follow these tables, so the two always agree.
#include <array>
#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "talents/talentlist.h"

namespace kldsheet {

// One value of the sheet: an entry field, a value panel or a choice list.
struct Field {
    enum class Kind { Edit, Panel, List };
    Kind kind;
    int id; // a kld::Edit, kld::Panel or kld::List, by kind
    // The caption of the label beside the control on the main window.
    const char* caption() const;

    // Value panels hold what "Berechnen" wrote; everything else was entered.
    bool derived() const { return kind == Kind::Panel; }
};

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

// The text a field shows on the sheet (a choice list's shown text).
std::string fieldText(const kld::SheetControls& c, const Field& f);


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

} // namespace kldsheet
