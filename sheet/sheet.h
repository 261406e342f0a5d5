#pragma once
// The character sheet as plain data: the texts of the main window's controls (the
// master copy of a hero) and the working values and flags behind them. The main
// window copies its controls into a SheetControls, lets the rules work on it and
// writes it back; kldsheet works on the same structure without any window.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kld {

// Entry fields of the main window.
enum class Edit : int {
    aussk, klk, weik, takk, auk, kkk, gek,     // "Werte"
    ztk, bbek,                                  // "Sonstige Werte"
    grok,                                       // "Körperliche Attribute"
    brz1k, brz2k, brz3k, brz4k,                 // "Anfangs RZ"
    bmkzk, bstk, bzpk, binsk, bbspk, barz1k, barz2k, // "Boni / Anfangswerte", column 1
    bkkbk, bvipk, bkappk, bawk, bvwk, barz3k, barz4k, // column 2
    bkfk, bzapk, bgewk, bgeldk, biwk,           // column 3
    Count
};

// Read-only panels the program writes: the 25 derived values, the age, and the
// class hint and comment.
enum class Panel : int {
    stk, insk, tragk, kfk, zpk, rz1k, rz2k, rz3k, rz4k, vipk, kappk, awk, vwk, kapk, bek,
    giwk, zapk, mkzk, bspk, kkbk, vw2k, mawk, gewk, geldk, bazpk, // the 25 value panels
    altk,     // age, written only by the roll
    zakon,    // ZAK hint
    Panel11,  // class comment
    Count
};
inline constexpr int kValuePanelCount = 25; // stk .. bazpk

// The four choice lists.
enum class List : int { figc, gesk, schik, heldtk, Count };

inline constexpr int kEditCount = static_cast<int>(Edit::Count);
inline constexpr int kPanelCount = static_cast<int>(Panel::Count);
inline constexpr int kListCount = static_cast<int>(List::Count);

// Control names, as the window's object names and as kldsheet's JSON keys.
const char* name(Edit e);
const char* name(Panel p);
const char* name(List l);

// The captions of the labels beside the controls on the main window (UTF-8).
// Controls without a label of their own are named after their heading ("RZ 1",
// "Anfangs RZ 1", "Klasse des Helden"); the hint and comment panels have none.
const char* caption(Edit e);
const char* caption(Panel p);
const char* caption(List l);

// The entries of a choice list, in list order (UTF-8).
const std::vector<std::string>& listEntries(List l);

// The money modifier of a Schicht entry (0 for none selected), used by the
// roll and the calculation alike.
int32_t geldModifier(int32_t schicht);

// State of an editable drop-down list: the selected entry (-1 for none) and the
// text it shows, which the user may have typed.
struct Choice {
    int32_t index = -1;
    std::string text;
    bool operator==(const Choice&) const = default;
};

struct SheetControls {
    std::array<std::string, kEditCount> edits;
    std::array<std::string, kPanelCount> panels;
    std::array<Choice, kListCount> lists;
    bool zufj = true; // radio pair "Ja!" / "Nein!": true while "Ja!" is selected

    std::string& operator[](Edit e) { return edits[static_cast<int>(e)]; }
    const std::string& operator[](Edit e) const { return edits[static_cast<int>(e)]; }
    std::string& operator[](Panel p) { return panels[static_cast<int>(p)]; }
    const std::string& operator[](Panel p) const { return panels[static_cast<int>(p)]; }
    Choice& operator[](List l) { return lists[static_cast<int>(l)]; }
    const Choice& operator[](List l) const { return lists[static_cast<int>(l)]; }

    // Makes entry `index` the selected one; an index outside the list selects
    // none and clears the text.
    void select(List l, int32_t index);

    bool operator==(const SheetControls&) const = default;
};

// The sheet as the window shows it after start-up (including what FormCreate
// selects: "Normal" and "männlich").
SheetControls startSheet();

// The unit-level working values and flags of the main window.
struct WorkingValues {
    int32_t auss = 0, kl = 0, wei = 0, tak = 0, au = 0, kk = 0, ge = 0;
    int32_t zt = 0, bbe = 0;
    int32_t bmkz = 0, bst = 0, bzp = 0, bins = 0, bbsp = 0, bkkb = 0, bvip = 0, bkapp = 0;
    int32_t baw = 0, bvw = 0, bkf = 0, bzap = 0, bgeld = 0;
    int32_t brz1 = 0, brz2 = 0, brz3 = 0, brz4 = 0;
    int32_t barz1 = 0, barz2 = 0, barz3 = 0, barz4 = 0, biw = 0;
    int32_t bgew = 0, gro = 0;
    uint8_t st = 0; // the ST sum is kept modulo 256
    int32_t ins = 0, kf = 0, zp = 0, aw = 0, vw = 0, bsp = 0, kkb = 0, vip = 0, kap = 0, kapp = 0;
    int32_t maw = 0, be = 0, vw2 = 0, giw = 0, mkz = 0, zap = 0, gew = 0, trag = 0;
    int32_t rz1 = 0, rz2 = 0, rz3 = 0, rz4 = 0, bazp = 0;
    int32_t geld = 0, alt = 0, fig = 0, schi = 0;
    bool zak = false;
    bool berechnet = false;
    bool talente = false;
    bool operator==(const WorkingValues&) const = default;
};

// The 50 talent values held in memory and whether they belong to the sheet.
struct TalentValues {
    std::array<uint8_t, 50> talwerte{};
    bool talgesetzt = false;
    bool operator==(const TalentValues&) const = default;
};

} // namespace kld
