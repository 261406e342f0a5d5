// The printed sheet's layout: every value of the main window is printed, once,
// and only the values that "Berechnen" writes are marked as computed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "print/sheetlayout.h"

namespace {

using kld::print::Field;

std::map<std::pair<Field::Kind, int>, int> printedFields()
{
    std::map<std::pair<Field::Kind, int>, int> seen;
    for (const kld::print::Group& g : kld::print::sheetGroups())
        for (const Field& f : g.fields) ++seen[{f.kind, f.id}];
    return seen;
}

TEST(SheetLayout, EveryEntryFieldAndValuePanelIsPrintedOnce)
{
    const auto seen = printedFields();
    for (int e = 0; e < kld::kEditCount; ++e) {
        const auto it = seen.find({Field::Kind::Edit, e});
        EXPECT_TRUE(it != seen.end() && it->second == 1) << kld::name(static_cast<kld::Edit>(e));
    }
    // The 25 computed values and the rolled age stand in the groups; the class
    // hint and comment have their own place in the page head.
    for (int p = 0; p <= static_cast<int>(kld::Panel::altk); ++p) {
        const auto it = seen.find({Field::Kind::Panel, p});
        EXPECT_TRUE(it != seen.end() && it->second == 1) << kld::name(static_cast<kld::Panel>(p));
    }
    for (kld::Panel p : {kld::Panel::zakon, kld::Panel::Panel11})
        EXPECT_EQ(seen.count({Field::Kind::Panel, static_cast<int>(p)}), 0u) << kld::name(p);
    for (kld::List l : {kld::List::figc, kld::List::gesk, kld::List::schik})
        EXPECT_EQ(seen.count({Field::Kind::List, static_cast<int>(l)}), 1u) << kld::name(l);
    EXPECT_EQ(seen.count({Field::Kind::List, static_cast<int>(kld::List::heldtk)}), 0u);
}

// The control a printed field shows, by its name on the main window.
std::string controlName(const Field& f)
{
    switch (f.kind) {
    case Field::Kind::Edit: return kld::name(static_cast<kld::Edit>(f.id));
    case Field::Kind::Panel: return kld::name(static_cast<kld::Panel>(f.id));
    case Field::Kind::List: return kld::name(static_cast<kld::List>(f.id));
    }
    return {};
}

TEST(SheetLayout, OnlyTheComputedValuesAreShadedAndEveryFieldHasACaption)
{
    // The panels that "Berechnen" fills in, by name; the rolled age (altk) is
    // a panel too, but no computed value.
    const std::set<std::string> computed = {
        "stk",  "insk", "tragk", "kfk",  "zpk",  "rz1k", "rz2k", "rz3k", "rz4k", "vipk", "kappk", "awk",  "vwk",
        "kapk", "bek",  "giwk",  "zapk", "mkzk", "bspk", "kkbk", "vw2k", "mawk", "gewk", "geldk", "bazpk"};
    std::set<std::string> shaded;
    for (const kld::print::Group& g : kld::print::sheetGroups()) {
        for (const Field& f : g.fields) {
            const std::string name = controlName(f);
            EXPECT_EQ(f.derived(), computed.count(name) == 1) << g.heading << " " << name;
            if (f.derived()) shaded.insert(name);
            EXPECT_STRNE(f.caption(), "") << g.heading;
        }
    }
    EXPECT_EQ(shaded, computed);
}

TEST(SheetLayout, TableGroupsNameEveryRowAndColumn)
{
    for (const kld::print::Group& g : kld::print::sheetGroups()) {
        if (g.rowLabels.empty()) continue;
        EXPECT_EQ(static_cast<int>(g.rowLabels.size()), g.rows()) << g.heading;
        EXPECT_EQ(static_cast<int>(g.columnLabels.size()), g.columns) << g.heading;
        for (int row = 0; row < g.rows(); ++row)
            for (int col = 0; col < g.columns; ++col) EXPECT_NE(g.at(row, col), nullptr) << g.heading;
    }
}

// The ruled sheet takes nothing from the panels it is given: values left from
// another hero, a roll's age or an old ZAK hint are gone whether the calculation
// runs through or stops.
TEST(RuledSheet, TakesNothingFromThePanels)
{
    struct Case {
        const char* name;
        int32_t aussk;
        std::optional<std::string> message;
    };
    for (const Case& k : {Case{"calculated", 20, std::nullopt},
                          Case{"outOfRange", 31, std::string("Werte zwischen 12 bis 30 erwartet!")}}) {
        SCOPED_TRACE(k.name);
        kld::SheetControls c = kld::startSheet();
        c[kld::Edit::aussk] = std::to_string(k.aussk);
        c[kld::Edit::grok] = "180";
        c.select(kld::List::heldtk, 27); // Magier, ZAK
        c.select(kld::List::schik, 1);
        for (std::string& p : c.panels) p = "999";
        const kld::print::RuledSheet ruled = kld::print::ruledSheet(c);
        EXPECT_EQ(ruled.message, k.message);
        EXPECT_EQ(ruled.controls.edits, c.edits);
        EXPECT_EQ(ruled.controls.lists, c.lists);
        EXPECT_EQ(ruled.controls[kld::Panel::zakon], "ZAK");
        EXPECT_EQ(ruled.controls[kld::Panel::altk], "");
        int empty = 0;
        for (int p = 0; p < kld::kValuePanelCount; ++p) {
            EXPECT_NE(ruled.controls.panels[static_cast<size_t>(p)], "999") << kld::name(static_cast<kld::Panel>(p));
            empty += ruled.controls.panels[static_cast<size_t>(p)].empty() ? 1 : 0;
        }
        // A Magier (no Barde) leaves only "Barde ZP" empty; a stopped sheet all 25.
        EXPECT_EQ(empty, k.message ? 25 : 1);
        if (!k.message) EXPECT_EQ(ruled.controls[kld::Panel::zpk], "18"); // WEI/2 + KL + ZP bonus, with ZAK
    }
}

TEST(SheetLayout, NoticesAreOneShortLine)
{
    for (const char* message : {"Eingabe erwartet!", "Werte zwischen 12 bis 30 erwartet!"}) {
        const std::string notice = kld::print::stoppedNotice(message);
        EXPECT_EQ(notice.find('\n'), std::string::npos);
        EXPECT_LE(kld::print::textWidth(notice), 80u) << notice;
    }
    EXPECT_EQ(kld::print::stoppedNotice("Eingabe erwartet!"), "Berechnung abgebrochen: Eingabe erwartet!");
}

} // namespace
