/*
 * Holds the fixed names and captions of the sheet's controls, the rule for selecting a list entry,
 * and the sheet as it stands at start-up. The tables are indexed by the enum values, so their
 * order must follow Edit, Panel and List. startSheet fills every entry field and then overwrites
 * some with placeholders that calculate recognises as missing entries.
 */
#include "sheet/sheet.h"

#include "sheet/heroclasses.h"

namespace kld {
namespace {

// A new Edit needs its entry at the same position here and in kEditCaptions. A table that is too
// short still compiles and ends in null pointers.
constexpr std::array<const char*, kEditCount> kEditNames = {
    "aussk", "klk", "weik", "takk", "auk", "kkk", "gek",
    "ztk", "bbek", "grok",
    "brz1k", "brz2k", "brz3k", "brz4k",
    "bmkzk", "bstk", "bzpk", "binsk", "bbspk", "barz1k", "barz2k",
    "bkkbk", "bvipk", "bkappk", "bawk", "bvwk", "barz3k", "barz4k",
    "bkfk", "bzapk", "bgewk", "bgeldk", "biwk"};

constexpr std::array<const char*, kPanelCount> kPanelNames = {
    "stk", "insk", "tragk", "kfk", "zpk", "rz1k", "rz2k", "rz3k", "rz4k", "vipk", "kappk",
    "awk", "vwk", "kapk", "bek", "giwk", "zapk", "mkzk", "bspk", "kkbk", "vw2k", "mawk",
    "gewk", "geldk", "bazpk", "altk", "zakon", "Panel11"};

constexpr std::array<const char*, kListCount> kListNames = {"figc", "gesk", "schik", "heldtk"};

constexpr std::array<const char*, kEditCount> kEditCaptions = {
    "AUSS", "KL", "WEI", "TAK", "AU", "KK", "GE",
    "ZT", "BBE", "Größe",
    "Anfangs RZ 1", "Anfangs RZ 2", "Anfangs RZ 3", "Anfangs RZ 4",
    "MKZ", "ST", "ZP", "A - INS", "BSP", "RZ1", "RZ2",
    "KKB", "VIP", "KAP+", "AW", "VW", "RZ3", "RZ4",
    "KF", "ZAP", "Gewicht", "Geld", "WaffenIW"};

constexpr std::array<const char*, kPanelCount> kPanelCaptions = {
    "ST", "INS", "Tragkraft", "KF", "ZP", "RZ 1", "RZ 2", "RZ 3", "RZ 4", "VIP", "KAP+",
    "AW", "VW", "KAP", "BE", "Grund IW", "ZAP", "MKZ", "BSP", "KKB", "2. VW", "Anz. AW",
    "Gewicht", "Geld", "Barde ZP", "Alter", "", ""};

constexpr std::array<const char*, kListCount> kListCaptions = {"Figur", "Geschl.", "Schicht", "Klasse des Helden"};

} // namespace

const char* caption(Edit e) { return kEditCaptions[static_cast<int>(e)]; }
const char* caption(Panel p) { return kPanelCaptions[static_cast<int>(p)]; }
const char* caption(List l) { return kListCaptions[static_cast<int>(l)]; }

const char* name(Edit e) { return kEditNames[static_cast<int>(e)]; }
const char* name(Panel p) { return kPanelNames[static_cast<int>(p)]; }
const char* name(List l) { return kListNames[static_cast<int>(l)]; }

// Index and text change together here, so a selected entry shows its own text; a typed text has to
// be set on the Choice directly.
void SheetControls::select(List l, int32_t index)
{
    const auto& entries = listEntries(l);
    Choice& c = (*this)[l];
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        c.index = index;
        c.text = entries[static_cast<size_t>(index)];
    } else {
        c.index = -1;
        c.text.clear();
    }
}

SheetControls startSheet()
{
    SheetControls s;
    // Zero rather than empty, because calculate converts the start RZ and the Geld start value
    // strictly and an empty text would throw.
    for (auto& e : s.edits) e = "0";
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek})
        s[e] = "12";
    s[Edit::bgewk] = "1";
    // This placeholder and "Klasse" below make calculate return MissingEntry until the user
    // replaces them.
    s[Edit::grok] = "Größe";
    s[Panel::zakon] = "Hinweis: Zak?";
    s[Panel::Panel11] = kNoComment;
    s.select(List::figc, 1);
    s.select(List::gesk, 0);
    // The text is shown with no entry selected, which select cannot produce. Until one is chosen,
    // calculate leaves the Geld panel empty.
    s[List::schik] = Choice{-1, "niederes Volk"};
    s[List::heldtk] = Choice{-1, "Klasse"};
    s.zufj = true;
    return s;
}

} // namespace kld
