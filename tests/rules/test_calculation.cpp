/*
 * The tests check kld::calculate from the outside: a SheetControls and a WorkingValues go in, and
 * afterwards the panels, fields, lists and working values are compared with expected figures. The
 * sheet helper lays a few choices over the start sheet, the test edits further fields, and
 * workingFor then derives the ZAK flag, which needs the class to be set already. Four outcomes are
 * told apart: a finished calculation, a missing entry, an attribute out of range, and a
 * ConvertError thrown part-way with the earlier results left in place. Most rules are tables of
 * rows that run as parameterised tests, with kld::runde tested directly near the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sheet/heroclasses.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "sheet/calculation.h"
#include "sheet/sheet.h"
#include "../param_print.h"

namespace {

using kld::CalcResult;
using kld::Choice;
using kld::Edit;
using kld::List;
using kld::Panel;
using kld::SheetControls;
using kld::WorkingValues;

// Positions in the class list, used with List::heldtk. The calculation goes by these positions and
// not by the class text, as TypedClassCountsAsNonZakNonBarde shows.
constexpr int32_t kAmazone = 1;
constexpr int32_t kBarde = 3;
constexpr int32_t kMagier = 27;
// The index of a Choice with no entry selected. Its text may still be filled, so tests use it for
// typed text and placeholders as well as for an empty list.
constexpr int32_t kNone = -1;

// The attributes under the 12 to 30 range check. setBase gives them one common value, and
// rangeCases makes its rows from them, so a field added here gets both.
constexpr std::array<Edit, 7> kBase = {Edit::aussk, Edit::klk, Edit::weik, Edit::takk,
                                       Edit::auk,   Edit::kkk, Edit::gek};

// The start sheet with a class, a height, a figure and a Schicht selected.
SheetControls sheet(int32_t cls = kAmazone, const char* height = "180", int32_t fig = 1,
                    int32_t schicht = 1)
{
    // startSheet supplies the complete sheet, so it has to come first; the choices are laid over
    // it. The default arguments give an Amazone of height 180 with figure Normal and Schicht
    // niederes Volk, and the attributes stay at the start value 12.
    SheetControls c = kld::startSheet();
    c.select(List::heldtk, cls);
    c[Edit::grok] = height;
    c.select(List::figc, fig);
    c.select(List::schik, schicht);
    return c;
}

void setBase(SheetControls& c, const char* v)
{
    // Values outside 12 to 30 would make calculate return OutOfRange, so callers that expect Done
    // stay within that range.
    for (Edit e : kBase) c[e] = v;
}

// The working values as the class list leaves them: zak current for the class.
WorkingValues workingFor(const SheetControls& c)
{
    // Call this after the class has been set on the sheet, because zak is taken from the selected
    // index at this moment. A class changed later would leave the flag stale and the ZP, ZAP and
    // ZP bonus expectations would no longer fit.
    WorkingValues w;
    w.zak = kld::zaktest(c[List::heldtk].index);
    return w;
}

// Fills every value panel with a marker, to see which ones a calculation writes.
void markPanels(SheetControls& c)
{
    // The marker is not a number, so it cannot be mistaken for a computed figure. Panels from
    // kValuePanelCount on keep their text.
    for (int i = 0; i < kld::kValuePanelCount; ++i) c.panels[static_cast<size_t>(i)] = "old";
}

// The 25 value panels in the order of Panel (stk .. bazpk).
using Panels = std::array<const char*, kld::kValuePanelCount>;

void expectPanels(const SheetControls& c, const Panels& expected, const std::string& what)
{
    // EXPECT rather than ASSERT keeps the loop going, so one wrong rule shows up with all the
    // panels it disturbs, each under its own name.
    for (int i = 0; i < kld::kValuePanelCount; ++i)
        EXPECT_EQ(c.panels[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
            << what << ": panel " << kld::name(static_cast<Panel>(i));
}

std::string figName(int32_t fig)
{
    // A negative index has no list entry and gives the empty text. That matches the calculation,
    // which leaves a figure list without a selection at index -1 and with its text cleared.
    return fig < 0 ? std::string() : kld::listEntries(List::figc)[static_cast<size_t>(fig)];
}

// ---------------------------------------------------------------------------
// The three worked examples.

struct WorkedCase {
    // One complete sheet with its results. The inputs are kept as text because the edit fields
    // hold text; base goes into all the attributes at once.
    const char* name;
    const char* base;
    const char* zt;
    const char* brz1;
    int32_t cls;
    const char* height;
    int32_t fig;
    int32_t schicht;
    //      stk   insk  tragk kfk   zpk   rz1k  rz2k  rz3k  rz4k  vipk  kappk awk   vwk
    //      kapk  bek   giwk  zapk  mkzk  bspk  kkbk  vw2k  mawk  gewk  geldk bazpk
    Panels panels;
    // The figure after the calculation, which may differ from fig: the Barde row has AU + KK = 60
    // and so goes from Schlank (0) to Breit (2).
    int32_t figAfter;
    // The ZP bonus field afterwards. It is an input field that calculate itself can overwrite, as
    // in the Magier row, where ZT 30 turns it into 1.
    const char* bzpk;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the same namespace
// as the row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const WorkedCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// Some figures can be followed by hand. In the Amazone row KF is runde((12 - 5 + 36) / 4) =
// runde(10.75) = 11. In the three rows kapk is 50 times the sum of awk and vwk: 50 * (10 + 0) =
// 500, 50 * (16 + 6) = 1100 and 50 * (24 + 15) = 1950. The Barde's weight 106 belongs to Breit at
// height 200, so it already uses the changed figure.
const WorkedCase kWorked[] = {
    {"amazoneStartSheet", "12", "0", "0", kAmazone, "180", 1, 1,
     {"12", "0", "13", "11", "0", "0", "0", "0", "0", "49", "120", "10", "0",
      "500", "0", "12", "", "", "0", "0", "0", "1", "75", "-50", ""},
     1, "0"},
    {"magierAll20Zt30", "20", "30", "0", kMagier, "180", 1, 3,
     {"20", "2", "29", "22", "31", "15", "15", "15", "15", "65", "200", "16", "6",
      "1100", "1", "23", "660", "50", "3", "2", "3", "1", "75", "100", ""},
     1, "1"},
    {"bardeAll30Rz50", "30", "10", "50", kBarde, "200", 0, 6,
     {"30", "12", "49", "26", "", "90", "65", "65", "65", "135", "300", "24", "15",
      "1950", "5", "47", "1170", "40", "8", "7", "12", "3", "106", "1000", "60"},
     2, "0"},
};

// Each table has such a fixture, and GoogleTest builds a fresh one for each row, so rows share no
// state.
class WorkedExample : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExample, EveryPanelFigureAndZpBonus)
{
    const WorkedCase& k = GetParam();
    SheetControls c = sheet(k.cls, k.height, k.fig, k.schicht);
    setBase(c, k.base);
    c[Edit::ztk] = k.zt;
    c[Edit::brz1k] = k.brz1;
    // These two panels lie outside the 25 value panels. They get the texts that belong to the
    // class, so that a calculation which overwrote them would be caught by the loop below.
    c[Panel::zakon] = kld::zakHint(kld::zaktest(k.cls));
    c[Panel::Panel11] = kld::classComment(k.cls);
    WorkingValues w = workingFor(c);
    // Copied after the last edit and before the call; the comparison at the end needs exactly the
    // input state.
    const SheetControls before = c;

    // ASSERT stops the row here, since comparing panels after a calculation that did not finish
    // would only add noise.
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);

    expectPanels(c, k.panels, k.name);
    EXPECT_EQ(c[List::figc], (Choice{k.figAfter, figName(k.figAfter)}));
    EXPECT_EQ(w.fig, k.figAfter);
    EXPECT_EQ(c[Edit::bzpk], k.bzpk);
    EXPECT_TRUE(w.berechnet);
    // Nothing else of the sheet changes.
    SheetControls rest = c;
    // The parts that calculate may change are put back to their old state in a copy. If the copy
    // then equals the sheet from before, nothing outside those parts was touched.
    rest.panels = before.panels;
    rest[List::figc] = before[List::figc];
    rest[Edit::bzpk] = before[Edit::bzpk];
    // Restoring the whole panel array above also hides changes to the panels after the value
    // panels, so these are compared on the calculated sheet itself.
    for (int i = kld::kValuePanelCount; i < kld::kPanelCount; ++i)
        EXPECT_EQ(c.panels[static_cast<size_t>(i)], before.panels[static_cast<size_t>(i)]);
    EXPECT_EQ(rest, before);
}

// The row name becomes part of the test name. GoogleTest accepts only letters, digits and
// underscores there and requires the names within a table to differ.
INSTANTIATE_TEST_SUITE_P(Table, WorkedExample, ::testing::ValuesIn(kWorked),
                         [](const auto& info) { return std::string(info.param.name); });

// A calculation writes to its own inputs, the figure and possibly the ZP bonus, so a second run
// starts from another sheet than the first. Here the figure goes from Schlank to Breit in the
// first run, and the second must find nothing more to change.
TEST(Calculation, SameSheetGivesSameResults)
{
    SheetControls c = sheet(kBarde, "200", 0, 6);
    setBase(c, "30");
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    const SheetControls once = c;
    const WorkingValues wOnce = w;
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c, once);
    EXPECT_EQ(w, wOnce);
}

TEST(Calculation, BardeZpUsesTheZpBonusAfterStep9)
{
    // ZT 30 with a ZAK class replaces the entered bonus 7 by 1. A Barde ZP taken from the entered
    // value would come to 12 + 12 + 7 = 31 instead of 25.
    SheetControls c = sheet(kBarde, "180", 1, 1);
    c[Edit::ztk] = "30";
    c[Edit::bzpk] = "7";
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Edit::bzpk], "1");
    EXPECT_EQ(c[Panel::bazpk], "25"); // 12 + 12 + 1
    EXPECT_EQ(c[Panel::zpk], "");
    EXPECT_EQ(w.zp, 19); // computed in step 10, panel emptied in step 31
}

// ---------------------------------------------------------------------------
// Range check: 11 and 31 fail, 12 and 30 pass, for each attribute.

struct RangeCase {
    // Owned strings, because the names are put together at run time; the hand-written tables get
    // by with pointers to literals.
    std::string name;
    Edit field;
    const char* value;
    bool passes;
};
void PrintTo(const RangeCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

std::vector<RangeCase> rangeCases()
{
    std::vector<RangeCase> out;
    for (Edit e : kBase) {
        // The first element fixes the element type as a pair of const char* and bool, and the
        // other braces are converted to it. Without the spelled-out std::pair the loop could not
        // deduce a type for the list.
        for (auto [v, ok] : {std::pair{"11", false}, {"12", true}, {"30", true}, {"31", false}})
            out.push_back({std::string(kld::name(e)) + "_" + v, e, v, ok});
    }
    return out;
}

class RangeCheck : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeCheck, Bounds)
{
    const RangeCase& k = GetParam();
    // The other attributes stay at 12, so the field of the row alone decides between Done and
    // OutOfRange.
    SheetControls c = sheet();
    markPanels(c);
    c[k.field] = k.value;
    WorkingValues w = workingFor(c);
    const SheetControls before = c;
    const CalcResult r = kld::calculate(c, w);
    // The flag is set even when the range check fails; OutOfRange differs in this from
    // MissingEntry, which leaves it alone.
    EXPECT_TRUE(w.berechnet);
    if (k.passes) {
        EXPECT_EQ(r, CalcResult::Done);
        // Done alone would not prove that results were written, so one panel has to have lost its
        // marker.
        EXPECT_NE(c[Panel::stk], "old");
    } else {
        EXPECT_EQ(r, CalcResult::OutOfRange);
        EXPECT_EQ(c, before); // no panel, no field, no list changes
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RangeCheck, ::testing::ValuesIn(rangeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Calculation, RangeFailureKeepsBerechnetTrueAndReadsTheFields)
{
    SheetControls c = sheet();
    // The values checked below come from an attribute, a bonus and the height. They show that the
    // fields are read into the working values before the range check stops the calculation, so a
    // failed check still changes the working values.
    c[Edit::gek] = "31";
    c[Edit::bstk] = "4";
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::OutOfRange);
    EXPECT_TRUE(w.berechnet);
    EXPECT_EQ(w.ge, 31);
    EXPECT_EQ(w.bst, 4);
    EXPECT_EQ(w.gro, 180);
}

TEST(Calculation, ZtHasNoRangeCheck)
{
    SheetControls c = sheet();
    // Far below the 12 that an attribute needs; ZT is a required entry but is otherwise taken as
    // it stands.
    c[Edit::ztk] = "-500";
    WorkingValues w = workingFor(c);
    EXPECT_EQ(kld::calculate(c, w), CalcResult::Done);
}

// ---------------------------------------------------------------------------
// Entry check: required fields, the class placeholder and the height placeholder.

struct EntryCase {
    // The edits are laid over the start sheet in order, and cls replaces the whole class choice,
    // text and index together.
    std::string name;
    std::vector<std::pair<Edit, const char*>> edits;
    Choice cls;
    CalcResult result;
};
void PrintTo(const EntryCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// Builds the rows for the entry check: single required fields emptied, unchecked fields emptied,
// the placeholders with near misses, and sheets with two faults that show which check comes first.
std::vector<EntryCase> entryCases()
{
    const Choice amazone{kAmazone, "Amazone"};
    std::vector<EntryCase> out;
    // Each required field, emptied, stops the calculation.
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek,
                   Edit::ztk, Edit::bbek, Edit::brz1k, Edit::brz2k, Edit::brz3k, Edit::brz4k,
                   Edit::bmkzk, Edit::bstk, Edit::bzpk, Edit::binsk, Edit::bbspk, Edit::bkkbk,
                   Edit::bvipk, Edit::bkappk})
        out.push_back({std::string("empty_") + kld::name(e), {{e, ""}}, amazone, CalcResult::MissingEntry});
    // The fields outside the check may be empty (all but the Geld start value read as 0).
    for (Edit e : {Edit::bawk, Edit::bvwk, Edit::barz1k, Edit::barz2k, Edit::barz3k, Edit::barz4k,
                   Edit::bkfk, Edit::bzapk, Edit::bgewk, Edit::biwk})
        out.push_back({std::string("emptyUnchecked_") + kld::name(e), {{e, ""}}, amazone, CalcResult::Done});
    // For the class, the exact text Klasse and the empty text count as not entered. The comparison
    // heeds case and blanks, so klasse, Klasse with a trailing blank and a single blank pass, and
    // so does a typed class name without a selected entry.
    out.push_back({"classPlaceholder", {}, Choice{kNone, "Klasse"}, CalcResult::MissingEntry});
    out.push_back({"classEmpty", {}, Choice{kNone, ""}, CalcResult::MissingEntry});
    out.push_back({"classPlaceholderLowerCase", {}, Choice{kNone, "klasse"}, CalcResult::Done});
    out.push_back({"classPlaceholderTrailingBlank", {}, Choice{kNone, "Klasse "}, CalcResult::Done});
    out.push_back({"classBlank", {}, Choice{kNone, " "}, CalcResult::Done});
    out.push_back({"classTyped", {}, Choice{kNone, "Magier"}, CalcResult::Done});
    // The height follows the same exact comparison with its own placeholder. A height that passes
    // without being a number still ends in Done, because the height has no range check; it merely
    // yields no weight.
    out.push_back({"heightPlaceholder", {{Edit::grok, "Größe"}}, amazone, CalcResult::MissingEntry});
    out.push_back({"heightEmpty", {{Edit::grok, ""}}, amazone, CalcResult::MissingEntry});
    out.push_back({"heightLowerCase", {{Edit::grok, "größe"}}, amazone, CalcResult::Done});
    out.push_back({"heightBlank", {{Edit::grok, " "}}, amazone, CalcResult::Done});
    // Blanks are not empty for this check, and ZT has no range check that could stop the
    // calculation afterwards.
    out.push_back({"ztBlank", {{Edit::ztk, "   "}}, amazone, CalcResult::Done});
    // A blank attribute passes the entry check, reads 0 and fails the range check.
    out.push_back({"attributeBlank", {{Edit::kkk, " "}}, amazone, CalcResult::OutOfRange});
    // The entry check runs before the range check.
    out.push_back({"emptyBeforeRange", {{Edit::aussk, "99"}, {Edit::bkappk, ""}}, amazone,
                   CalcResult::MissingEntry});
    out.push_back({"classBeforeRange", {{Edit::aussk, "99"}}, Choice{kNone, "Klasse"},
                   CalcResult::MissingEntry});
    out.push_back({"heightBeforeRange", {{Edit::aussk, "99"}, {Edit::grok, "Größe"}}, amazone,
                   CalcResult::MissingEntry});
    return out;
}

class EntryCheck : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryCheck, OrderAndPlaceholders)
{
    const EntryCase& k = GetParam();
    // Both starting values are needed: with false alone, a MissingEntry that wrongly cleared the
    // flag would go unnoticed, and with true alone one that wrongly set it.
    for (bool berechnetBefore : {false, true}) {
        SheetControls c = sheet();
        // Assigned directly instead of through select, because these rows need texts that go with
        // no selected entry.
        c[List::heldtk] = k.cls;
        for (const auto& [e, text] : k.edits) c[e] = text;
        markPanels(c);
        WorkingValues w = workingFor(c);
        w.berechnet = berechnetBefore;
        const SheetControls cBefore = c;
        const WorkingValues wBefore = w;
        EXPECT_EQ(kld::calculate(c, w), k.result);
        if (k.result == CalcResult::MissingEntry) {
            EXPECT_EQ(c, cBefore);
            EXPECT_EQ(w, wBefore); // berechnet keeps its value, nothing is read
        } else {
            // Holds for Done and for OutOfRange, the two results other than MissingEntry that the
            // rows expect.
            EXPECT_TRUE(w.berechnet);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EntryCheck, ::testing::ValuesIn(entryCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Calculation, TypedClassCountsAsNonZakNonBarde)
{
    // Both names belong to classes with special rules, ZP and ZAP for the Magier and the separate
    // ZP for the Barde. Typed without a selection, neither may trigger them.
    for (const char* typed : {"Magier", "Barde"}) {
        SheetControls c = sheet();
        c[List::heldtk] = Choice{kNone, typed};
        c[Edit::ztk] = "30";
        c[Edit::bzpk] = "5";
        WorkingValues w = workingFor(c); // zaktest(-1): no ZAK
        // A precondition for the rest: with zak set, ZT 30 would change the bonus to 1 and fill
        // the ZP panel.
        ASSERT_FALSE(w.zak);
        ASSERT_EQ(kld::calculate(c, w), CalcResult::Done) << typed;
        EXPECT_EQ(c[Edit::bzpk], "5") << typed;
        EXPECT_EQ(c[Panel::zpk], "0") << typed;
        EXPECT_EQ(c[Panel::zapk], "") << typed;
        EXPECT_EQ(c[Panel::mkzk], "") << typed;
        EXPECT_EQ(c[Panel::bazpk], "") << typed;
        EXPECT_EQ(c[List::heldtk], (Choice{kNone, typed})) << typed;
    }
}

// ---------------------------------------------------------------------------
// ZP bonus: only a ZAK class with ZT exactly 30 sets the field to "1".

struct ZpBonusCase {
    // bzpBefore and bzpAfter hold the text of the same input field before and after the
    // calculation; zp is the resulting ZP panel.
    const char* name;
    Choice cls;
    const char* zt;
    const char* bzpBefore;
    const char* bzpAfter;
    const char* zp;
};
void PrintTo(const ZpBonusCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// On this sheet a ZAK class has 18 ZP before the bonus. At ZT 29 or 31 the entered 5 counts and
// gives 23; at ZT 30 the bonus becomes 1 before ZP is formed, giving 19, and an entered -7 is
// replaced just the same. Without a ZAK class the field stays and the panel shows 0.
const ZpBonusCase kZpBonus[] = {
    {"zakZt30", {kMagier, "Magier"}, "30", "5", "1", "19"},
    {"zakZt30NegativeBonus", {kMagier, "Magier"}, "30", "-7", "1", "19"},
    {"zakZt29", {kMagier, "Magier"}, "29", "5", "5", "23"},
    {"zakZt31", {kMagier, "Magier"}, "31", "5", "5", "23"},
    {"zakZt30Blanks", {kMagier, "Magier"}, " 30", "5", "1", "19"},
    {"nonZakZt30", {kAmazone, "Amazone"}, "30", "5", "5", "0"},
    {"noClassZt30", {kNone, "Magier"}, "30", "5", "5", "0"},
};

class ZpBonus : public ::testing::TestWithParam<ZpBonusCase> {};

TEST_P(ZpBonus, Field)
{
    const ZpBonusCase& k = GetParam();
    SheetControls c = sheet();
    // Set before workingFor, so that the noClassZt30 row gets its zak flag from index -1 although
    // the text says Magier.
    c[List::heldtk] = k.cls;
    c[Edit::ztk] = k.zt;
    c[Edit::bzpk] = k.bzpBefore;
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Edit::bzpk], k.bzpAfter);
    EXPECT_EQ(c[Panel::zpk], k.zp);
}

INSTANTIATE_TEST_SUITE_P(Table, ZpBonus, ::testing::ValuesIn(kZpBonus),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Single rules driven by a few entry fields on the Amazone start sheet: caps,
// unfloored negatives, BSP/KKB thresholds, the rounding of the VW quotient.

struct RuleCase {
    // expected lists just the panels the rule is about; the others are not compared, so a row does
    // not vouch for them.
    const char* name;
    std::vector<std::pair<Edit, const char*>> edits;
    std::vector<std::pair<Panel, const char*>> expected;
};
void PrintTo(const RuleCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// With AU 18 the first two RZ gain 5, with WEI 18 the last two, so a start of 1 shows 6. VIP is 49
// on the plain start sheet and takes the entered RZ uncapped: 49 + 100 + 7 = 156. AW and VW are
// capped before KAP: 50 * (27 + 25) = 2600. For a BBE of -3 the VW quotient 2 / 6 rounds to 0 and
// the halved BBE gives -1, thus cut towards zero, where runde(-1.5) would give -2.
const RuleCase kRules[] = {
    // RZ: at most 90, no floor; the RZ bonus counts before the cap.
    {"rz1Start89", {{Edit::brz1k, "89"}}, {{Panel::rz1k, "89"}}},
    {"rz1Start90", {{Edit::brz1k, "90"}}, {{Panel::rz1k, "90"}}},
    {"rz1Start91", {{Edit::brz1k, "91"}}, {{Panel::rz1k, "90"}}},
    {"rz2Bonus1000", {{Edit::barz2k, "1000"}}, {{Panel::rz2k, "90"}}},
    {"rz3Start91", {{Edit::brz3k, "91"}}, {{Panel::rz3k, "90"}}},
    {"rz4StartNegative", {{Edit::brz4k, "-1000"}}, {{Panel::rz4k, "-1000"}}},
    {"rz1BonusHugeNegative", {{Edit::barz1k, "-2000000000"}}, {{Panel::rz1k, "-2000000000"}}},
    {"rzAu18", {{Edit::auk, "18"}, {Edit::brz1k, "1"}}, {{Panel::rz1k, "6"}, {Panel::rz2k, "5"}, {Panel::rz3k, "0"}}},
    {"rzWei18", {{Edit::weik, "18"}, {Edit::brz4k, "1"}}, {{Panel::rz1k, "0"}, {Panel::rz3k, "5"}, {Panel::rz4k, "6"}}},
    // VIP uses the start RZ as entered, not the capped result.
    {"vipUsesStartRz", {{Edit::brz1k, "100"}, {Edit::brz2k, "7"}}, {{Panel::rz1k, "90"}, {Panel::vipk, "156"}}},
    // AW: 10 from the start sheet plus the bonus, at most 27.
    {"awBonus16", {{Edit::bawk, "16"}}, {{Panel::awk, "26"}}},
    {"awBonus17", {{Edit::bawk, "17"}}, {{Panel::awk, "27"}}},
    {"awBonus18", {{Edit::bawk, "18"}}, {{Panel::awk, "27"}}},
    {"awBonus1000", {{Edit::bawk, "1000"}}, {{Panel::awk, "27"}, {Panel::kapk, "1350"}}},
    {"awBonusNegative", {{Edit::bawk, "-1000"}}, {{Panel::awk, "-990"}, {Panel::kapk, "-49500"}}},
    // VW: 0 from the start sheet plus the bonus, at most 25.
    {"vwBonus25", {{Edit::bvwk, "25"}}, {{Panel::vwk, "25"}}},
    {"vwBonus26", {{Edit::bvwk, "26"}}, {{Panel::vwk, "25"}}},
    {"vwBonusNegative", {{Edit::bvwk, "-1000"}}, {{Panel::vwk, "-1000"}}},
    {"kapUsesCappedValues", {{Edit::bawk, "1000"}, {Edit::bvwk, "1000"}}, {{Panel::kapk, "2600"}}},
    // VW quotient: (12 + INS + 11 - 21) / 6 with INS = the A - INS start value.
    {"vwQuotientPlusHalf", {{Edit::binsk, "7"}}, {{Panel::insk, "7"}, {Panel::vwk, "2"}}},     // 1.5 -> 2
    {"vwQuotientMinusHalf", {{Edit::binsk, "-11"}}, {{Panel::insk, "-11"}, {Panel::vwk, "-2"}}}, // -1.5 -> -2
    {"vwQuotientMinus2Half", {{Edit::binsk, "-17"}}, {{Panel::vwk, "-2"}}},                    // -2.5 -> -2
    {"vwHalfBbeBelowGe16", {{Edit::bbek, "-3"}}, {{Panel::bek, "-3"}, {Panel::vwk, "-1"}}},
    // Other negative bonuses are not floored either.
    {"kappNegative", {{Edit::bkappk, "-1000"}}, {{Panel::kappk, "-880"}}},
    {"giwNegative", {{Edit::biwk, "-100"}}, {{Panel::giwk, "-88"}}},
    {"kfNegative", {{Edit::bkfk, "-50"}}, {{Panel::kfk, "-39"}}},
    // INS and BE thresholds.
    {"insGe18", {{Edit::gek, "18"}, {Edit::binsk, "2"}}, {{Panel::insk, "2"}}},
    {"insGe19", {{Edit::gek, "19"}, {Edit::binsk, "2"}}, {{Panel::insk, "3"}}},
    {"beGe17", {{Edit::gek, "17"}, {Edit::bbek, "1"}}, {{Panel::bek, "1"}}},
    {"beGe18", {{Edit::gek, "18"}, {Edit::bbek, "1"}}, {{Panel::bek, "2"}}},
    // BSP and KKB at KK 15, 16, 17 (and 18).
    {"kk15", {{Edit::kkk, "15"}, {Edit::bbspk, "3"}, {Edit::bkkbk, "3"}}, {{Panel::bspk, "3"}, {Panel::kkbk, "3"}}},
    {"kk16", {{Edit::kkk, "16"}, {Edit::bbspk, "3"}, {Edit::bkkbk, "3"}}, {{Panel::bspk, "4"}, {Panel::kkbk, "3"}}},
    {"kk17", {{Edit::kkk, "17"}, {Edit::bbspk, "3"}, {Edit::bkkbk, "3"}}, {{Panel::bspk, "4"}, {Panel::kkbk, "4"}}},
    {"kk18", {{Edit::kkk, "18"}, {Edit::bbspk, "3"}, {Edit::bkkbk, "3"}}, {{Panel::bspk, "5"}, {Panel::kkbk, "4"}}},
    {"kk15NoBonus", {{Edit::kkk, "15"}}, {{Panel::bspk, "0"}, {Panel::kkbk, "0"}}},
    {"kk16NoBonus", {{Edit::kkk, "16"}}, {{Panel::bspk, "1"}, {Panel::kkbk, "0"}}},
    {"kk17NoBonus", {{Edit::kkk, "17"}}, {{Panel::bspk, "1"}, {Panel::kkbk, "1"}}},
    // 2. VW: AU + GE + KF above 49.
    {"vw2Sum49", {{Edit::auk, "19"}, {Edit::gek, "19"}}, {{Panel::kfk, "11"}, {Panel::bek, "1"}, {Panel::vw2k, "1"}}},
    {"vw2Sum54", {{Edit::auk, "24"}, {Edit::gek, "19"}}, {{Panel::vw2k, "1"}}},
    {"vw2Sum55", {{Edit::auk, "25"}, {Edit::gek, "19"}}, {{Panel::vw2k, "2"}}},
    // ST modulo 256.
    {"stWraps255", {{Edit::bstk, "-13"}}, {{Panel::stk, "255"}}},
    {"stWraps0", {{Edit::bstk, "244"}}, {{Panel::stk, "0"}}},
    {"st255", {{Edit::bstk, "243"}}, {{Panel::stk, "255"}}},
};

// KK 16 brings the first extra BSP and KK 17 the first extra KKB; with a bonus of 3, KK 18
// therefore gives 5 and 4. For the second VW, 24 + 19 + 11 = 54 still shows 1 and 25 + 19 + 11 =
// 55 shows 2. ST keeps its low byte: 12 + 244 = 256 becomes 0, while 12 + 243 = 255 stays.
class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, Panels)
{
    const RuleCase& k = GetParam();
    SheetControls c = sheet();
    // Done after the start sheet is built and before the call, so a field a row does not name
    // keeps its start value, such as 10 for AW.
    for (const auto& [e, text] : k.edits) c[e] = text;
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    for (const auto& [p, text] : k.expected) EXPECT_EQ(c[p], text) << kld::name(p);
}

INSTANTIATE_TEST_SUITE_P(Table, Rule, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calculation, StIsHeldModulo256)
{
    SheetControls c = sheet();
    c[Edit::bstk] = "-13"; // (12 + 12) div 2 - 13 = -1
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    // The working value itself is wrapped, not just its display, and KF depends on that. With an
    // unwrapped -1 KF would be runde((-1 - 5 + 36) / 4) = runde(7.5) = 8.
    EXPECT_EQ(w.st, 255);
    EXPECT_EQ(c[Panel::stk], "255");
    // KF reads the wrapped ST: runde((255 - 5 + 36) / 4) = runde(71.5) = 72.
    EXPECT_EQ(c[Panel::kfk], "72");
}

// ---------------------------------------------------------------------------
// Weight table: every row edge, each figure, and heights outside the table.

struct WeightCase {
    // An empty gewk stands for no weight at all, which is a different result from the text 0.
    const char* name;
    const char* height;
    int32_t fig;
    const char* gewk;
};
void PrintTo(const WeightCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// The heights come in pairs on both sides of a step, such as 174 and 175, so a shifted limit fails
// in one of the two. The table covers 1 to 300; outside it, or without a selected figure, the
// panel stays empty. The figures are totals that include the Gewicht start value of the start
// sheet.
const WeightCase kWeight[] = {
    {"normal1", "1", 1, "57"},       {"normal164", "164", 1, "57"},   {"normal165", "165", 1, "66"},
    {"normal174", "174", 1, "66"},   {"normal175", "175", 1, "75"},   {"normal183", "183", 1, "75"},
    {"normal184", "184", 1, "82"},   {"normal190", "190", 1, "82"},   {"normal191", "191", 1, "89"},
    {"normal198", "198", 1, "89"},   {"normal199", "199", 1, "97"},   {"normal300", "300", 1, "97"},
    {"normal0", "0", 1, ""},         {"normal301", "301", 1, ""},     {"normalNegative", "-5", 1, ""},
    {"normalNoDigits", "abc", 1, ""},
    {"schlank1", "1", 0, "48"},      {"schlank164", "164", 0, "48"},  {"schlank165", "165", 0, "56"},
    {"schlank174", "174", 0, "56"},  {"schlank175", "175", 0, "66"},  {"schlank183", "183", 0, "66"},
    {"schlank184", "184", 0, "73"},  {"schlank190", "190", 0, "73"},  {"schlank191", "191", 0, "79"},
    {"schlank198", "198", 0, "79"},  {"schlank199", "199", 0, "87"},  {"schlank300", "300", 0, "87"},
    {"schlank0", "0", 0, ""},        {"schlank301", "301", 0, ""},
    {"breit1", "1", 2, "64"},        {"breit164", "164", 2, "64"},    {"breit165", "165", 2, "73"},
    {"breit174", "174", 2, "73"},    {"breit175", "175", 2, "83"},    {"breit183", "183", 2, "83"},
    {"breit184", "184", 2, "91"},    {"breit190", "190", 2, "91"},    {"breit191", "191", 2, "99"},
    {"breit198", "198", 2, "99"},    {"breit199", "199", 2, "106"},   {"breit300", "300", 2, "106"},
    {"breit0", "0", 2, ""},          {"breit301", "301", 2, ""},
    {"noFigure180", "180", kNone, ""},
};

class Weight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(Weight, Table)
{
    const WeightCase& k = GetParam();
    SheetControls c = sheet(kAmazone, k.height, k.fig, 1); // AU + KK = 24: the figure stays
    // The panel and the working value are preset differently on purpose. When no weight applies,
    // the panel has to be cleared while w.gew keeps its old 77.
    c[Panel::gewk] = "123";
    WorkingValues w = workingFor(c);
    w.gew = 77;
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::gewk], k.gewk);
    // Tests the first character, so an empty expected text takes the second branch.
    if (*k.gewk)
        EXPECT_EQ(kld::intToStr(w.gew), k.gewk);
    else
        EXPECT_EQ(w.gew, 77); // no weight computed: the working value keeps its value
}

INSTANTIATE_TEST_SUITE_P(Table, Weight, ::testing::ValuesIn(kWeight),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calculation, WeightUsesTheAdjustedFigureAndTheGewichtStartValue)
{
    // AU + KK = 50 moves the figure to Breit before the weight is looked up. The table part for
    // Breit at 180 is 82; the 83 in the Weight rows comes from the start sheet's own Gewicht start
    // value, which is replaced by -10 here.
    SheetControls c = sheet(kAmazone, "180", 0, 1);
    c[Edit::auk] = "25";
    c[Edit::kkk] = "25"; // Schlank -> Breit
    c[Edit::bgewk] = "-10";
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::gewk], "72"); // -10 + 82
}

// ---------------------------------------------------------------------------
// Geld table.

struct GeldCase {
    // schicht is a position in the Schicht list, start the text of the Geld start value, and geldk
    // the panel text, empty when no Schicht is selected.
    const char* name;
    int32_t schicht;
    const char* start;
    const char* geldk;
};
void PrintTo(const GeldCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// The Schicht adds a fixed amount to the start value, which the rows with start 0 show by itself.
// Landadel adds 600, so 300 becomes 900; Hochadel adds 1000, so -1500 becomes -500, and a negative
// result is kept. The start value may have a leading blank or be written in hexadecimal with a
// dollar sign.
const GeldCase kGeld[] = {
    {"landadel300", 5, "300", "900"},
    {"ausgestossener0", 0, "0", "-100"},
    {"niederesVolk0", 1, "0", "-50"},
    {"einfachesVolk0", 2, "0", "0"},
    {"untereMittelschicht0", 3, "0", "100"},
    {"obereMittelschicht0", 4, "0", "200"},
    {"landadel0", 5, "0", "600"},
    {"hochadel0", 6, "0", "1000"},
    {"hochadelNegative", 6, "-1500", "-500"},
    {"leadingBlank", 2, " 7", "7"},
    {"hexStart", 2, "$10", "16"},
    {"noneSelected", kNone, "300", ""},
};

class Geld : public ::testing::TestWithParam<GeldCase> {};

TEST_P(Geld, Table)
{
    const GeldCase& k = GetParam();
    SheetControls c = sheet(kAmazone, "180", 1, k.schicht);
    c[Edit::bgeldk] = k.start;
    c[Panel::geldk] = "old";
    WorkingValues w = workingFor(c);
    w.geld = 4321;
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::geldk], k.geldk);
    // Holds for the row without a Schicht too: the start value is converted and stored although no
    // Geld results from it.
    EXPECT_EQ(w.bgeld, kld::strictToInt(k.start));
    if (*k.geldk)
        EXPECT_EQ(kld::intToStr(w.geld), k.geldk);
    else
        EXPECT_EQ(w.geld, 4321); // no Schicht: the working value keeps its value
}

INSTANTIATE_TEST_SUITE_P(Table, Geld, ::testing::ValuesIn(kGeld),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calculation, SchichtTextWithoutSelectionCountsAsNone)
{
    SheetControls c = sheet(); // start text "niederes Volk" ...
    // select cannot produce this state, so the choice is assigned. The index decides: going by the
    // text would have shown an amount in the panel.
    c[List::schik] = Choice{kNone, "niederes Volk"}; // ... with no entry selected
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::geldk], "");
    EXPECT_EQ(c[List::schik], (Choice{kNone, "niederes Volk"}));
}

// ---------------------------------------------------------------------------
// Figure table.

struct FigureCase {
    // before is a whole Choice, so a row can pair a text with an index that does not belong to it.
    const char* name;
    Choice before;
    const char* au;
    const char* kk;
    int32_t after;
};
void PrintTo(const FigureCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// The sum AU + KK decides. Below 40 the figure stays; from 40 Schlank becomes Normal; from 50 both
// Schlank and Normal become Breit. Breit stays at any sum, and a list without a selected entry is
// not given one, not even at 60.
const FigureCase kFigure[] = {
    {"schlank24", {0, "Schlank"}, "12", "12", 0},
    {"schlank39", {0, "Schlank"}, "20", "19", 0},
    {"schlank40", {0, "Schlank"}, "20", "20", 1},
    {"schlank49", {0, "Schlank"}, "25", "24", 1},
    {"schlank50", {0, "Schlank"}, "25", "25", 2},
    {"schlank60", {0, "Schlank"}, "30", "30", 2},
    {"normal24", {1, "Normal"}, "12", "12", 1},
    {"normal49", {1, "Normal"}, "25", "24", 1},
    {"normal50", {1, "Normal"}, "25", "25", 2},
    {"breit24", {2, "Breit"}, "12", "12", 2},
    {"breit60", {2, "Breit"}, "30", "30", 2},
    {"none60", {kNone, ""}, "30", "30", kNone},
    {"noneTypedText", {kNone, "Normal"}, "25", "25", kNone}, // no entry: the text is cleared
};

class Figure : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figure, Table)
{
    const FigureCase& k = GetParam();
    SheetControls c = sheet();
    c[List::figc] = k.before;
    c[Edit::auk] = k.au;
    c[Edit::kkk] = k.kk;
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    // Compares index and text together, since a figure changed in one but not the other would
    // leave the list contradicting itself.
    EXPECT_EQ(c[List::figc], (Choice{k.after, figName(k.after)}));
    EXPECT_EQ(w.fig, k.after);
}

INSTANTIATE_TEST_SUITE_P(Table, Figure, ::testing::ValuesIn(kFigure),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calculation, FigureNeverMovesBack)
{
    SheetControls c = sheet();
    c[Edit::auk] = "25";
    c[Edit::kkk] = "25";
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[List::figc], (Choice{2, "Breit"}));
    // The sum falls from 50 to 24, but the sheet now says Breit, and the calculation starts from
    // what the list shows. The figure entered at first is not remembered anywhere.
    c[Edit::auk] = "12";
    c[Edit::kkk] = "12";
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[List::figc], (Choice{2, "Breit"}));
    EXPECT_EQ(w.fig, 2);
}

// ---------------------------------------------------------------------------
// Anz. AW.

struct AnzAwCase {
    // The four attributes whose sum is tested; the remaining ones stay at 12 and do not count
    // towards it.
    const char* name;
    const char* ge;
    const char* kk;
    const char* au;
    const char* tak;
    const char* maw;
};
void PrintTo(const AnzAwCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// The result goes by GE + KK + AU + TAK: 1 up to 99, 2 from 100 to 115 and 3 from 116. The rows
// differ by one point at each step, for example 29 + 29 + 29 + 28 = 115 against 29 * 4 = 116.
const AnzAwCase kAnzAw[] = {
    {"sum48", "12", "12", "12", "12", "1"},
    {"sum99", "25", "25", "25", "24", "1"},
    {"sum100", "25", "25", "25", "25", "2"},
    {"sum115", "29", "29", "29", "28", "2"},
    {"sum116", "29", "29", "29", "29", "3"}, // chosen: 116 counts as 3
    {"sum117", "30", "29", "29", "29", "3"},
    {"sum120", "30", "30", "30", "30", "3"},
};

class AnzAw : public ::testing::TestWithParam<AnzAwCase> {};

TEST_P(AnzAw, Table)
{
    const AnzAwCase& k = GetParam();
    SheetControls c = sheet();
    c[Edit::gek] = k.ge;
    c[Edit::kkk] = k.kk;
    c[Edit::auk] = k.au;
    c[Edit::takk] = k.tak;
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::mawk], k.maw);
}

INSTANTIATE_TEST_SUITE_P(Table, AnzAw, ::testing::ValuesIn(kAnzAw),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Failures of the strict conversion part-way through.

std::string convertFailure(SheetControls& c, WorkingValues& w)
{
    // The arguments are references, so after the exception the caller can look at what had already
    // been written. Other exception types are not caught and fail the test through GoogleTest.
    try {
        kld::calculate(c, w);
    } catch (const kld::ConvertError& e) {
        return e.what();
    }
    // Reached when calculate returned normally. ADD_FAILURE does not end the test, so the caller
    // goes on with an empty message, which then fails its comparison as well.
    ADD_FAILURE() << "no conversion error";
    return {};
}

TEST(CalculationFailure, MalformedStartRzStopsAfterZp)
{
    SheetControls c = sheet(kMagier, "180", 1, 3);
    c[Edit::ztk] = "30";
    // Not empty, so it passes the entry check; the fault shows up only when the start RZ is
    // converted, after several results are already on the sheet.
    c[Edit::brz1k] = "1a";
    markPanels(c);
    WorkingValues w = workingFor(c);
    // A value the calculation would not arrive at here, so finding it afterwards proves that rz1
    // was not assigned.
    w.rz1 = 777;
    const SheetControls before = c;

    EXPECT_EQ(convertFailure(c, w), "'1a' ist kein gültiger Integerwert");
    EXPECT_TRUE(w.berechnet);
    // Steps 5 to 10 and the ZP bonus of step 9 are done.
    EXPECT_EQ(c[Panel::stk], "12");
    EXPECT_EQ(c[Panel::insk], "0");
    EXPECT_EQ(c[Panel::tragk], "13");
    EXPECT_EQ(c[Panel::kfk], "16"); // runde(78 / 5)
    EXPECT_EQ(c[Edit::bzpk], "1");
    EXPECT_EQ(c[Panel::zpk], "19");
    // Nothing from step 11 on.
    EXPECT_EQ(w.rz1, 777);
    // The finished steps are undone in a copy, and the rest must equal the sheet from before. This
    // covers the later value panels, which still have to hold their marker, as well as the fields
    // and lists.
    SheetControls rest = c;
    for (Panel p : {Panel::stk, Panel::insk, Panel::tragk, Panel::kfk, Panel::zpk})
        rest[p] = before[p];
    rest[Edit::bzpk] = before[Edit::bzpk];
    EXPECT_EQ(rest, before); // no RZ panel, no later panel, figure unchanged
}

TEST(CalculationFailure, MalformedSecondStartRzKeepsTheFirstWorkingValue)
{
    SheetControls c = sheet();
    // The start RZ are converted one after the other. The first already stands in the working
    // values when the second throws, yet its panel is still unwritten, so the working values and
    // the display disagree after such a failure.
    c[Edit::brz1k] = "4";
    c[Edit::brz2k] = "x";
    markPanels(c);
    WorkingValues w = workingFor(c);
    w.rz2 = 777;
    EXPECT_EQ(convertFailure(c, w), "'x' ist kein gültiger Integerwert");
    EXPECT_EQ(w.rz1, 4);
    EXPECT_EQ(w.rz2, 777);
    EXPECT_EQ(c[Panel::rz1k], "old");
}

TEST(CalculationFailure, MalformedStartRz3)
{
    SheetControls c = sheet();
    // A trailing blank makes the strict conversion fail, whereas the Geld table shows a leading
    // one being accepted.
    c[Edit::brz3k] = "3 ";
    markPanels(c);
    WorkingValues w = workingFor(c);
    EXPECT_EQ(convertFailure(c, w), "'3 ' ist kein gültiger Integerwert");
    EXPECT_EQ(c[Panel::rz1k], "old");
    EXPECT_EQ(c[Panel::rz3k], "old");
}

TEST(CalculationFailure, EmptyGeldStopsAfterTheWeight)
{
    SheetControls c = sheet(kBarde, "200", 0, 6);
    setBase(c, "30");
    c[Edit::ztk] = "10";
    c[Edit::brz1k] = "50";
    // The Geld start value is not part of the entry check, so an empty field gets through and
    // fails later in the strict conversion.
    c[Edit::bgeldk] = "";
    markPanels(c);
    WorkingValues w = workingFor(c);
    // Three different markers, so that a mix-up between these working values would show too.
    w.bgeld = 555;
    w.geld = 666;
    w.bazp = 888;

    EXPECT_EQ(convertFailure(c, w), "'' ist kein gültiger Integerwert");
    EXPECT_TRUE(w.berechnet);
    // Everything up to the weight, as in the Barde example; ZP still shown
    // because step 31 did not run; Geld and Barde ZP not written.
    expectPanels(c,
                 {"30", "12", "49", "26", "45", "90", "65", "65", "65", "135", "300", "24", "15",
                  "1950", "5", "47", "1170", "40", "8", "7", "12", "3", "106", "old", "old"},
                 "empty Geld");
    // The figure was changed before the failure and is not set back; a ConvertError does not
    // restore the sheet.
    EXPECT_EQ(c[List::figc], (Choice{2, "Breit"}));
    EXPECT_EQ(w.bgeld, 555);
    EXPECT_EQ(w.geld, 666);
    EXPECT_EQ(w.bazp, 888);
}

TEST(CalculationFailure, EmptyGeldFailsEvenWithoutSchicht)
{
    SheetControls c = sheet(kAmazone, "180", 1, kNone);
    // With no Schicht selected the start value has no effect on the result, but it is converted
    // before that is decided, so an empty field still throws. The Geld panel then keeps its old
    // text instead of being cleared.
    c[Edit::bgeldk] = "";
    c[Panel::geldk] = "old";
    WorkingValues w = workingFor(c);
    EXPECT_EQ(convertFailure(c, w), "'' ist kein gültiger Integerwert");
    EXPECT_EQ(c[Panel::geldk], "old");
    EXPECT_EQ(c[Panel::gewk], "75");
}

TEST(CalculationFailure, MalformedGeld)
{
    SheetControls c = sheet();
    // Digits followed by a letter are refused as a whole; the conversion does not settle for the
    // leading 12.
    c[Edit::bgeldk] = "12x";
    WorkingValues w = workingFor(c);
    EXPECT_EQ(convertFailure(c, w), "'12x' ist kein gültiger Integerwert");
}

// ---------------------------------------------------------------------------
// runde

struct RundeCase {
    // x is the exact double handed to runde and r the 32-bit result.
    const char* name;
    double x;
    int32_t r;
};
void PrintTo(const RundeCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// Halves go up for positive numbers but to the even neighbour for negative ones: 2.5 gives 3,
// while -2.5 gives -2 and -3.5 gives -4. The value just below 0.5 rules out floor(x + 0.5), since
// that sum rounds to 1 in double arithmetic. Large results keep their low 32 bits, so 2^32 + 1
// gives 1 and -2147483649 gives the largest int32. NaN, the infinities and values from 2^63 on
// give 0.
const RundeCase kRunde[] = {
    {"half", 0.5, 1},           {"oneAndHalf", 1.5, 2},      {"twoAndHalf", 2.5, 3},
    {"tenAndHalf", 10.5, 11},   {"minusHalf", -0.5, 0},      {"minusOneAndHalf", -1.5, -2},
    {"minusTwoAndHalf", -2.5, -2}, {"minusThreeAndHalf", -3.5, -4}, {"twoPointFour", 2.4, 2},
    {"tenPointSeventyFive", 10.75, 11}, {"minusTwoPointSix", -2.6, -3},
    {"zero", 0.0, 0},           {"minusZero", -0.0, 0},      {"nineAndHalf", 9.5, 10},
    {"fourteenAndHalf", 14.5, 15}, {"justBelowHalf", 0.49999999999999994, 0},
    {"minusJustBelowHalf", -0.49999999999999994, 0},
    {"int32Max", 2147483647.0, 2147483647},
    {"int32MaxPlusHalf", 2147483647.5, std::numeric_limits<int32_t>::min()}, // 2^31: low 32 bits
    {"twoPow32", 4294967296.0, 0},
    {"twoPow32PlusOne", 4294967297.0, 1},
    {"twoPow32MinusHalf", 4294967295.5, 0},
    {"int32Min", -2147483648.0, std::numeric_limits<int32_t>::min()},
    {"belowInt32Min", -2147483649.0, std::numeric_limits<int32_t>::max()},
    {"twoPow52MinusHalf", 4503599627370495.5, 0},                // odd truncation: to 2^52
    {"twoPow52MinusOneAndHalf", 4503599627370494.5, -1},         // even truncation: up, low bits all ones
    {"twoPow52", 4503599627370496.0, 0},
    {"twoPow53", 9007199254740992.0, 0},
    {"twoPow53PlusTwo", 9007199254740994.0, 2},
    {"twoPow63", 9223372036854775808.0, 0},
    {"minusTwoPow63", -9223372036854775808.0, 0},
    {"huge", 1e300, 0},
    {"minusHuge", -1e300, 0},
    {"max", std::numeric_limits<double>::max(), 0},
    {"lowest", std::numeric_limits<double>::lowest(), 0},
    {"denormal", std::numeric_limits<double>::denorm_min(), 0},
    {"nan", std::numeric_limits<double>::quiet_NaN(), 0},
    {"minusNan", -std::numeric_limits<double>::quiet_NaN(), 0},
    {"inf", std::numeric_limits<double>::infinity(), 0},
    {"minusInf", -std::numeric_limits<double>::infinity(), 0},
};

class Runde : public ::testing::TestWithParam<RundeCase> {};

// The EXPECT_EQ works on integers, so the NaN rows need no special comparison.
TEST_P(Runde, Table) { EXPECT_EQ(kld::runde(GetParam().x), GetParam().r); }

INSTANTIATE_TEST_SUITE_P(Table, Runde, ::testing::ValuesIn(kRunde),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RundeSweep, HalvesAndQuartersAroundZero)
{
    for (int i = -4000; i <= 4000; ++i) {
        // Quarters are exact in binary, so the test for a half below can compare with == and !=.
        // The sweep runs from -1000 to 1000.
        const double x = i / 4.0;
        const double fl = std::floor(x);
        int32_t expected;
        // Away from a half the nearest integer is unambiguous and lround serves as reference. At a
        // half lround goes away from zero, which is wrong for runde on some negatives, so these
        // are worked out from the floor: -2.5 has floor -3, which is odd, giving -2; -3.5 has
        // floor -4, which is even and stays.
        if (x - fl != 0.5)
            expected = static_cast<int32_t>(std::lround(x));
        else if (x >= 0)
            expected = static_cast<int32_t>(fl) + 1; // a half goes up
        else
            expected = static_cast<int32_t>(static_cast<int64_t>(fl) % 2 == 0 ? fl : fl + 1); // to even
        EXPECT_EQ(kld::runde(x), expected) << x;
    }
}

// ---------------------------------------------------------------------------
// Extreme entries: the arithmetic wraps in 32 bits and never overflows.

TEST(CalculationExtremes, EveryBonusFieldAtTheInt32Limits)
{
    // The entry fields other than the attributes and the height. The attributes must stay within
    // 12 to 30, or the range check would end the calculation before any arithmetic ran.
    const std::vector<Edit> bonusFields = {
        Edit::ztk,   Edit::bbek,  Edit::brz1k,  Edit::brz2k,  Edit::brz3k, Edit::brz4k,
        Edit::bmkzk, Edit::bstk,  Edit::bzpk,   Edit::binsk,  Edit::bbspk, Edit::barz1k,
        Edit::barz2k, Edit::bkkbk, Edit::bvipk, Edit::bkappk, Edit::bawk,  Edit::bvwk,
        Edit::barz3k, Edit::barz4k, Edit::bkfk, Edit::bzapk,  Edit::bgewk, Edit::bgeldk,
        Edit::biwk};
    const int32_t limits[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    // The three classes take different branches: one without ZAK, the Barde with its own ZP, and
    // the Magier. Both ends of the attribute range are combined with them.
    for (int32_t cls : {kAmazone, kBarde, kMagier}) {
        for (const char* base : {"12", "30"}) {
            for (int32_t a : limits) {
                for (int32_t b : limits) {
                    // a in every bonus field, or a and b alternating.
                    SheetControls c = sheet(cls, "180", 0, 6);
                    setBase(c, base);
                    bool odd = false;
                    for (Edit e : bonusFields) {
                        // With a equal to b the fields all get the same limit; otherwise
                        // neighbours in the list get opposite ones, which mixes large positive and
                        // negative terms in one formula.
                        c[e] = kld::intToStr(odd ? b : a);
                        odd = !odd;
                    }
                    WorkingValues w = workingFor(c);
                    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
                    // The caps have to hold after wrapping as well. There is no lower bound to
                    // check, because these values are not floored.
                    EXPECT_LE(w.aw, 27);
                    EXPECT_LE(w.vw, 25);
                    for (int32_t rz : {w.rz1, w.rz2, w.rz3, w.rz4}) EXPECT_LE(rz, 90);
                    EXPECT_EQ(c[Panel::stk], kld::intToStr(w.st));
                }
            }
        }
    }
}

TEST(CalculationExtremes, StWrapsWithTheLargestBonus)
{
    SheetControls c = sheet();
    setBase(c, "30");
    // In 32 bits the sum wraps to a negative number, but 2^31 is a multiple of 256 and drops out
    // of the low byte, so 30 - 1 = 29 remains.
    c[Edit::bstk] = "2147483647"; // 30 + 2^31 - 1 wraps; low byte 29
    WorkingValues w = workingFor(c);
    ASSERT_EQ(kld::calculate(c, w), CalcResult::Done);
    EXPECT_EQ(c[Panel::stk], "29");
}

TEST(CalculationExtremes, HeightAtTheInt32Limits)
{
    // The last height does not fit into 32 bits. Unlike a malformed start RZ, it neither throws
    // nor stops the calculation; the result is the same empty weight panel as for other heights
    // outside the table.
    for (const char* h : {"2147483647", "-2147483648", "99999999999"}) {
        SheetControls c = sheet(kAmazone, h, 1, 1);
        WorkingValues w = workingFor(c);
        ASSERT_EQ(kld::calculate(c, w), CalcResult::Done) << h;
        EXPECT_EQ(c[Panel::gewk], "") << h;
    }
}

} // namespace
