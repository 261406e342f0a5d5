/*
 * Checks the hero roll draw by draw. ScriptedRandom stands in for the random source: it returns
 * prepared values and notes the range asked for, so a test can fix both the outcome and the
 * sequence of draws. Script holds those values under names and lays them out in the order in which
 * the roll consumes them, leaving out the ones that depend on class or gender when they are not
 * due. The first tests cover the mapping functions, the next ones the draw sequence and the
 * resulting fields, and the last ones run thousands of rolls with the real generator to check
 * ranges and reachable classes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "sheet/heroclasses.h"
#include "creation/roll.h"
#include "platform/rtl/random.h"
#include "sheet/sheet.h"
#include "../param_print.h"

namespace {

using kld::Choice;
using kld::Edit;
using kld::List;
using kld::Panel;
using kld::SheetControls;
using kld::WorkingValues;

// Hands out scripted draws in order and records the n of every draw asked for.
class ScriptedRandom : public kld::RandomSource {
public:
    explicit ScriptedRandom(std::deque<int32_t> draws) : m_draws(std::move(draws)) {}
    int32_t draw(int32_t n) override
    {
        // Noted before the empty check, so a draw beyond the script still shows up in asked.
        asked.push_back(n);
        if (m_draws.empty()) {
            ADD_FAILURE() << "more draws than scripted (draw(" << n << "))";
            // Zero lies within the range of every draw with a positive n, so the roll can run to
            // its end and the test can report its other failures too.
            return 0;
        }
        const int32_t v = m_draws.front();
        m_draws.pop_front();
        EXPECT_GE(v, 0) << "script error";
        // A draw(n) yields 0 to n - 1. If the roll asks in another order than the script assumes,
        // a large value often meets a small n and is caught here.
        EXPECT_LT(v, n) << "scripted value outside draw(" << n << ")";
        return v;
    }
    // Tests expect 0 after a roll. A remainder means that the roll skipped a draw the script had
    // counted on.
    size_t left() const { return m_draws.size(); }
    std::vector<int32_t> asked;
private:
    std::deque<int32_t> m_draws;
};

// The draws of a roll, named: each member holds the value returned by the draw.
struct Script {
    // An attribute is 12 plus the draw, so 0 gives 12 and 7 gives 19.
    std::vector<int32_t> attrs{0, 1, 2, 3, 4, 5, 6}; // draw(8) each
    int32_t figure = 0;                              // draw(30), f - 1
    // -1 marks a draw that does not take place. A test that leaves it alone while the roll does
    // draw shifts the later values by one, and the script runs out at the end.
    int32_t cls = -1;                                // draw(40), only with "Ja!"
    std::vector<int32_t> age{0, 0, 0};               // draw(10) each
    int32_t schicht = 0;                             // draw(30), s - 1
    int32_t money = 0;                               // draw(6)
    int32_t weight = -1;                             // draw(12) or draw(6), with a gender entry
    int32_t heightA = -1, heightB = -1;              // draw(10), draw(30), with a gender entry
    int32_t zt = -1;                                 // draw(30), with ZAK
    int32_t ins = 0;                                 // draw(10)

    // The order of the pushes is the order of draws in the roll and has to change together with
    // it. With the defaults 14 values come out: seven attributes, figure, three for age, social
    // class, money and ins.
    std::deque<int32_t> draws() const
    {
        std::deque<int32_t> d(attrs.begin(), attrs.end());
        d.push_back(figure);
        // Zero is a valid draw, here class 0, so the test for a missing one has to be below zero
        // and not equal to zero.
        if (cls >= 0) d.push_back(cls);
        d.insert(d.end(), age.begin(), age.end());
        d.push_back(schicht);
        d.push_back(money);
        if (weight >= 0) d.push_back(weight);
        if (heightA >= 0) d.push_back(heightA);
        if (heightB >= 0) d.push_back(heightB);
        if (zt >= 0) d.push_back(zt);
        d.push_back(ins);
        return d;
    }
};

// Takes the sheet by value and returns the changed copy, so it can wrap startSheet directly.
// Without a gender entry the roll skips the three draws for weight and height.
SheetControls noGender(SheetControls c)
{
    c[List::gesk] = Choice{-1, ""};
    return c;
}

// ---------------------------------------------------------------------------
// The mapping tables.

struct MapCase {
    int32_t in;
    int32_t out;
};

TEST(RollMapping, FigureFromDraw)
{
    // Both ends of each band: 1 to 9 give figure 0, 10 to 24 give 1 and 25 to 30 give 2.
    for (MapCase m : {MapCase{1, 0}, {9, 0}, {10, 1}, {24, 1}, {25, 2}, {30, 2}})
        EXPECT_EQ(kld::figureFromDraw(m.in), m.out) << "f = " << m.in;
}

TEST(RollMapping, SocialClassFromDraw)
{
    for (MapCase m : {MapCase{1, 0}, {2, 1}, {5, 1}, {6, 2}, {18, 2}, {19, 3}, {23, 3},
                      {24, 4}, {27, 4}, {28, 5}, {29, 5}, {30, 6}})
        EXPECT_EQ(kld::socialClassFromDraw(m.in), m.out) << "s = " << m.in;
}

TEST(RollMapping, SocialClassProbabilities)
{
    int counts[7] = {};
    // The result is used as an array index, so the mapping has to stay within 0 to 6 for 1 to 30.
    for (int32_t s = 1; s <= 30; ++s) ++counts[kld::socialClassFromDraw(s)];
    // The widths of the bands add up to 30, one for each possible number; 13 of them, 6 to 18,
    // fall to class 2.
    const int expected[7] = {1, 4, 13, 5, 4, 2, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(counts[i], expected[i]) << i;
}

TEST(RollMapping, GeldModifier)
{
    // The last two rows lie outside the seven social classes and expect a modifier of 0, so no
    // selection, -1, leaves the money unchanged.
    for (MapCase m : {MapCase{0, -100}, {1, -50}, {2, 0}, {3, 100}, {4, 200}, {5, 600}, {6, 1000},
                      {-1, 0}, {7, 0}})
        EXPECT_EQ(kld::geldModifier(m.in), m.out) << "Schicht " << m.in;
}

// The mappings through the roll itself: f and s boundaries, the money extremes.
struct RollMapCase {
    const char* name;
    int32_t f;      // figure number 1..30
    int32_t s;      // social class number 1..30
    int32_t money;  // 1..6
    int32_t fig;
    int32_t schicht;
    // The drawn money before the social class counts: 300 plus 100 for each point, so 1 gives 400
    // and 6 gives 900.
    const char* bgeldk;
    // The same amount with geldModifier added: 400 - 100 = 300 in the first row, 900 + 1000 = 1900
    // for the highest class.
    const char* geldk;
};
void PrintTo(const RollMapCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

const RollMapCase kRollMaps[] = {
    {"f9s1Min", 9, 1, 1, 0, 0, "400", "300"}, // smallest money shown
    {"f10s5", 10, 5, 2, 1, 1, "500", "450"},
    {"f24s18", 24, 18, 3, 1, 2, "600", "600"},
    {"f25s19", 25, 19, 4, 2, 3, "700", "800"},
    {"f30s30Max", 30, 30, 6, 2, 6, "900", "1900"}, // largest money shown
    {"f1s28", 1, 28, 5, 0, 5, "800", "1400"},
    {"f12s24", 12, 24, 1, 1, 4, "400", "600"},
};

class RollMapping : public ::testing::TestWithParam<RollMapCase> {};

TEST_P(RollMapping, ThroughTheRoll)
{
    const RollMapCase& k = GetParam();
    // No gender, no class and "Nein!" switch off the conditional draws, which leaves the plain
    // script of 14 values.
    SheetControls c = noGender(kld::startSheet());
    c.zufj = false;
    WorkingValues w;
    Script s;
    // The rows count from 1 as the mapping functions do, the script holds raw draws that count
    // from 0. Row f = 25 is therefore scripted as 24.
    s.figure = k.f - 1;
    s.schicht = k.s - 1;
    s.money = k.money - 1;
    ScriptedRandom rnd(s.draws());
    kld::roll(c, w, rnd);
    EXPECT_EQ(rnd.left(), 0u);
    EXPECT_EQ(c[List::figc], (Choice{k.fig, kld::listEntries(List::figc)[static_cast<size_t>(k.fig)]}));
    EXPECT_EQ(w.fig, k.fig);
    EXPECT_EQ(c[List::schik], (Choice{k.schicht, kld::listEntries(List::schik)[static_cast<size_t>(k.schicht)]}));
    EXPECT_EQ(w.schi, k.schicht);
    EXPECT_EQ(c[Edit::bgeldk], k.bgeldk);
    EXPECT_EQ(c[Panel::geldk], k.geldk);
    EXPECT_EQ(std::to_string(w.geld), k.geldk);
}

INSTANTIATE_TEST_SUITE_P(Table, RollMapping, ::testing::ValuesIn(kRollMaps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Number and order of the draws.

struct DrawCase {
    const char* name;
    bool ja;
    // 5 stands for a choice that has an index but matches neither gender; it must cost no draws,
    // just like -1.
    int32_t gender;     // selected entry of gesk, -1 none, 5 an index outside the list
    int32_t preset;     // class selected before the roll
    int32_t drawnClass; // value of the class draw (with "Ja!")
    std::vector<int32_t> asked;
};
void PrintTo(const DrawCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

const std::vector<int32_t> kAttrs = {8, 8, 8, 8, 8, 8, 8};

// Joins the parts into one flat list, which lets the rows below keep a pair of braces for each
// step of the roll.
std::vector<int32_t> seq(std::initializer_list<std::vector<int32_t>> parts)
{
    std::vector<int32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The longest row shows the whole sequence: seven attributes (8), figure (30), class (40), age (10
// three times), social class (30), money (6), male weight (12), height (10, 30), zt (30) and ins
// (10), 19 draws in all. For a female the weight asks for 6 instead of 12. The two "Over" rows
// have a drawn class that differs from the preset in ZAK, so they show that the drawn one decides
// about the zt draw.
const DrawCase kDraws[] = {
    {"neinNoGenderNoClass", false, -1, -1, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {10}})},
    {"jaNoGenderNonZak", true, -1, -1, 1, seq({kAttrs, {30}, {40}, {10, 10, 10}, {30}, {6}, {10}})},
    {"neinMaleNoClass", false, 0, -1, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {12}, {10, 30}, {10}})},
    {"neinFemaleNoClass", false, 1, -1, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {6}, {10, 30}, {10}})},
    {"neinGenderOutsideList", false, 5, -1, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {10}})},
    {"neinNoGenderPresetZak", false, -1, 27, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {30}, {10}})},
    {"neinNoGenderPresetNonZak", false, -1, 1, -1, seq({kAttrs, {30}, {10, 10, 10}, {30}, {6}, {10}})},
    {"jaMaleDrawnZak", true, 0, -1, 3, seq({kAttrs, {30}, {40}, {10, 10, 10}, {30}, {6}, {12}, {10, 30}, {30}, {10}})},
    {"jaFemaleDrawnZakOverNonZak", true, 1, 1, 27, seq({kAttrs, {30}, {40}, {10, 10, 10}, {30}, {6}, {6}, {10, 30}, {30}, {10}})},
    {"jaMaleDrawnNonZakOverZak", true, 0, 27, 39, seq({kAttrs, {30}, {40}, {10, 10, 10}, {30}, {6}, {12}, {10, 30}, {10}})},
};

class DrawOrder : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawOrder, CountAndN)
{
    const DrawCase& k = GetParam();
    SheetControls c = kld::startSheet();
    // Written directly, since select is meant for entries of the list and would not store the
    // index 5.
    c[List::gesk] = k.gender == 5 ? Choice{5, "?"} : Choice{-1, ""};
    if (k.gender == 0 || k.gender == 1) c.select(List::gesk, k.gender);
    if (k.preset >= 0) c.select(List::heldtk, k.preset);
    c.zufj = k.ja;
    WorkingValues w;
    Script s;
    const bool withGender = k.gender == 0 || k.gender == 1;
    // The class in force when the roll gets to zt: with "Ja!" the drawn one, whatever was selected
    // before, otherwise the preset.
    const int32_t cls = k.ja ? k.drawnClass : k.preset;
    s.cls = k.ja ? k.drawnClass : -1;
    if (withGender) {
        s.weight = 0;
        s.heightA = 0;
        s.heightB = 0;
    }
    // zaktest accepts the -1 of a sheet without a class and answers false, so that case needs no
    // branch of its own.
    if (kld::zaktest(cls)) s.zt = 0;
    ScriptedRandom rnd(s.draws());
    kld::roll(c, w, rnd);
    EXPECT_EQ(rnd.asked, k.asked);
    EXPECT_EQ(rnd.left(), 0u);
    // Works the number out from the conditions, independently of the list in the row. For "Ja!", a
    // gender and a ZAK class it is 14 + 1 + 3 + 1 = 19.
    const size_t expectedCount = 14 + (k.ja ? 1 : 0) + (withGender ? 3 : 0) + (kld::zaktest(cls) ? 1 : 0);
    EXPECT_EQ(rnd.asked.size(), expectedCount);
    EXPECT_EQ(c[List::heldtk].index, cls);
    EXPECT_EQ(w.zak, kld::zaktest(cls));
    EXPECT_EQ(c[Panel::zakon], kld::zakHint(kld::zaktest(cls)));
}

INSTANTIATE_TEST_SUITE_P(Table, DrawOrder, ::testing::ValuesIn(kDraws),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A full roll with every value checked.

TEST(Roll, EveryFieldOfAFullRoll)
{
    SheetControls c = kld::startSheet();
    c[Panel::Panel11] = "Giftmischer";
    // A marker text that the roll would not write itself, so a derived panel it cleared or
    // recalculated shows up in the comparison at the end.
    for (int i = 0; i < kld::kValuePanelCount; ++i) c.panels[static_cast<size_t>(i)] = "old";
    for (Edit e : {Edit::bbek, Edit::bstk, Edit::brz1k, Edit::bkfk, Edit::bawk})
        c[e] = "9";
    WorkingValues w;
    w.berechnet = true;
    Script s;
    s.attrs = {0, 7, 1, 2, 3, 4, 5}; // 12, 19, 13, 14, 15, 16, 17
    s.figure = 24;                   // f = 25: Breit
    s.cls = 27;                      // Magier (ZAK)
    s.age = {9, 0, 4};               // 12 + 10 + 1 + 5
    s.schicht = 27;                  // s = 28: Landadel
    s.money = 2;                     // 600
    s.weight = 11;                   // 12
    s.heightA = 9;                   // 10
    s.heightB = 29;                  // 30
    s.zt = 29;                       // 30
    s.ins = 9;                       // 21
    // Taken after the sheet has been prepared and just before the roll, so the differences found
    // later come from the roll alone.
    const SheetControls before = c;
    ScriptedRandom rnd(s.draws());
    kld::roll(c, w, rnd);

    EXPECT_FALSE(w.berechnet);
    const char* attrs[] = {"12", "19", "13", "14", "15", "16", "17"};
    // In the order of the draws: the first attribute drawn goes to aussk and the last to gek. The
    // scripted values differ from one another, so two swapped fields would be noticed.
    const Edit fields[] = {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c[fields[i]], attrs[i]) << kld::name(fields[i]);
    EXPECT_EQ((std::vector<int32_t>{w.auss, w.kl, w.wei, w.tak, w.au, w.kk, w.ge}),
              (std::vector<int32_t>{12, 19, 13, 14, 15, 16, 17}));
    EXPECT_EQ(c[List::heldtk], (Choice{27, "Magier"}));
    EXPECT_TRUE(w.zak);
    EXPECT_EQ(c[Panel::zakon], "ZAK");
    EXPECT_EQ(c[List::figc], (Choice{2, "Breit"}));
    EXPECT_EQ(w.fig, 2);
    // Each age draw counts from 1: 12 + (9 + 1) + (0 + 1) + (4 + 1) = 28.
    EXPECT_EQ(c[Panel::altk], "28");
    EXPECT_EQ(w.alt, 28);
    EXPECT_EQ(c[List::schik], (Choice{5, "Landadel"}));
    EXPECT_EQ(w.schi, 5);
    EXPECT_EQ(c[Edit::bgeldk], "600");
    // The drawn 600 plus the 600 that social class 5 adds.
    EXPECT_EQ(c[Panel::geldk], "1200");
    EXPECT_EQ(w.geld, 1200);
    EXPECT_EQ(c[Edit::bgewk], "12");
    EXPECT_EQ(w.bgew, 12);
    EXPECT_EQ(c[Edit::grok], "205"); // 165 + 10 + 30, the largest male height
    EXPECT_EQ(w.gro, 205);
    EXPECT_EQ(c[Edit::ztk], "30");
    EXPECT_EQ(w.zt, 30);
    EXPECT_EQ(c[Edit::binsk], "21");
    EXPECT_EQ(w.bins, 21);

    // Everything else stays: gender, other bonus fields, derived panels, comment, radio pair.
    SheetControls rest = c;
    // Puts the old contents back into the controls a roll may write. What still differs from the
    // snapshot afterwards is a control the roll should have left alone.
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek,
                   Edit::bgeldk, Edit::bgewk, Edit::grok, Edit::ztk, Edit::binsk})
        rest[e] = before[e];
    for (Panel p : {Panel::geldk, Panel::altk, Panel::zakon}) rest[p] = before[p];
    for (List l : {List::heldtk, List::figc, List::schik}) rest[l] = before[l];
    EXPECT_EQ(rest, before);
}

TEST(Roll, FemaleHeightAndWeightRange)
{
    // Runs the lowest and then the highest draws. Height is 155 plus both draws, counted from 1:
    // 155 + 1 + 1 = 157 and 155 + 10 + 30 = 195; weight runs from 1 to 6.
    for (int32_t extreme : {0, 1}) {
        SheetControls c = kld::startSheet();
        c.select(List::gesk, 1);
        c.zufj = false;
        WorkingValues w;
        Script s;
        s.weight = extreme ? 5 : 0;
        s.heightA = extreme ? 9 : 0;
        s.heightB = extreme ? 29 : 0;
        ScriptedRandom rnd(s.draws());
        kld::roll(c, w, rnd);
        EXPECT_EQ(c[Edit::bgewk], extreme ? "6" : "1");
        EXPECT_EQ(c[Edit::grok], extreme ? "195" : "157");
    }
}

TEST(Roll, HeightDrawTenComesBeforeThirty)
{
    SheetControls c = kld::startSheet(); // "männlich"
    c.zufj = false;
    WorkingValues w;
    Script s;
    s.weight = 0;
    s.heightA = 2; // draw(10) -> 3
    s.heightB = 0; // draw(30) -> 1
    ScriptedRandom rnd(s.draws());
    kld::roll(c, w, rnd);
    // 165 + 3 + 1. The sum alone would not reveal swapped draws, hence the look at the order that
    // follows.
    EXPECT_EQ(c[Edit::grok], "169");
    // Counted from the end: the last draw is ins and no zt comes before it, as no class is set, so
    // the two height draws are third and second from last.
    EXPECT_EQ(rnd.asked[rnd.asked.size() - 3], 10);
    EXPECT_EQ(rnd.asked[rnd.asked.size() - 2], 30);
}

TEST(Roll, NoGenderRewritesWeightAndHeightFromTheWorkingValues)
{
    SheetControls c = noGender(kld::startSheet());
    c.zufj = false;
    // Differs from the working value 7, to show that the field is filled from the working value
    // and that its own text is not read back.
    c[Edit::bgewk] = "99";
    c[Edit::grok] = "Größe";
    WorkingValues w;
    w.bgew = 7;
    w.gro = 188;
    // A default Script has no class, gender or zt draws, which is just what this sheet calls for.
    ScriptedRandom rnd(Script{}.draws());
    kld::roll(c, w, rnd);
    EXPECT_EQ(c[Edit::bgewk], "7");
    EXPECT_EQ(c[Edit::grok], "188");
    EXPECT_EQ(w.bgew, 7);
    EXPECT_EQ(w.gro, 188);
}

TEST(Roll, NeinWithoutClassGivesKeinZakAndZt0)
{
    SheetControls c = noGender(kld::startSheet());
    c.zufj = false;
    c[Edit::ztk] = "17";
    WorkingValues w;
    // The flag and zt both have to be cleared by the roll; a leftover true would claim ZAK for a
    // sheet without a class.
    w.zak = true; // left over from before
    w.zt = 17;
    ScriptedRandom rnd(Script{}.draws());
    kld::roll(c, w, rnd);
    EXPECT_EQ(c[List::heldtk], (Choice{-1, "Klasse"}));
    EXPECT_FALSE(w.zak);
    EXPECT_EQ(c[Panel::zakon], "KEIN ZAK");
    EXPECT_EQ(c[Edit::ztk], "0");
    EXPECT_EQ(w.zt, 0);
}

TEST(Roll, DrawnClassRenewsTheHintButNotTheComment)
{
    SheetControls c = noGender(kld::startSheet());
    c.select(List::heldtk, 4); // the user chose "Diabolist" ...
    c[Panel::zakon] = "ZAK";
    c[Panel::Panel11] = "EVIL!!!"; // ... and saw its comment
    WorkingValues w;
    w.zak = true;
    Script s;
    s.cls = 1; // Amazone
    ScriptedRandom rnd(s.draws());
    kld::roll(c, w, rnd);
    EXPECT_EQ(c[List::heldtk], (Choice{1, "Amazone"}));
    EXPECT_FALSE(w.zak);
    EXPECT_EQ(c[Panel::zakon], "KEIN ZAK");
    // Still the text for the Diabolist, though the class is now Amazone: the roll renews the hint
    // and leaves the comment as it is.
    EXPECT_EQ(c[Panel::Panel11], "EVIL!!!");
}

TEST(Roll, SetsBerechnetFalse)
{
    SheetControls c = kld::startSheet();
    WorkingValues w;
    w.berechnet = true;
    kld::ClockRandom rnd(7);
    kld::roll(c, w, rnd);
    EXPECT_FALSE(w.berechnet);
}

TEST(Roll, ManyRollsCoverClasses0To39AndNever40)
{
    // With a fixed seed the outcome is the same on each run. In 5000 rolls a class comes up 125
    // times on average, so missing one of the 40 is practically ruled out.
    kld::ClockRandom rnd(20261215);
    std::set<int32_t> seen;
    SheetControls c = kld::startSheet();
    WorkingValues w;
    for (int i = 0; i < 5000; ++i) {
        // The same sheet and working values go through all the rolls, so a value left over from a
        // ZAK hero would show in the next hero without ZAK, where zt must be 0.
        kld::roll(c, w, rnd);
        const int32_t cls = c[List::heldtk].index;
        seen.insert(cls);
        // Every roll stays within its ranges.
        for (int32_t a : {w.auss, w.kl, w.wei, w.tak, w.au, w.kk, w.ge}) {
            ASSERT_GE(a, 12);
            ASSERT_LE(a, 19);
        }
        // 12 plus three draws of 1 to 10: 15 to 42.
        ASSERT_GE(w.alt, 15);
        ASSERT_LE(w.alt, 42);
        // The male range, because the start sheet has "männlich" selected and a roll does not
        // change the gender.
        ASSERT_GE(w.gro, 167);
        ASSERT_LE(w.gro, 205);
        ASSERT_GE(w.bgew, 1);
        ASSERT_LE(w.bgew, 12);
        ASSERT_GE(w.bins, 12);
        ASSERT_LE(w.bins, 21);
        // Lowest and highest shown money: 400 - 100 and 900 + 1000.
        ASSERT_GE(w.geld, 300);
        ASSERT_LE(w.geld, 1900);
        ASSERT_EQ(w.zak, kld::zaktest(cls));
        if (w.zak) {
            ASSERT_GE(w.zt, 1);
            ASSERT_LE(w.zt, 30);
        } else {
            ASSERT_EQ(w.zt, 0);
        }
    }
    // Forty different values between 0 and 39 leave no gap. draw(40) ends at 39, so the list's
    // last entry, index 40, can be chosen by hand but not rolled.
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 39);
    EXPECT_EQ(seen.count(40), 0u);
}

TEST(Roll, ClockSeededRollsAlsoNeverDraw40)
{
    // The seed changes from run to run, so this covers other sequences than the fixed seed above;
    // the number of rolls keeps a class from being missed by chance.
    kld::ClockRandom rnd; // seeded from the clock, as the program does
    SheetControls c = kld::startSheet();
    WorkingValues w;
    std::set<int32_t> seen;
    for (int i = 0; i < 5000; ++i) {
        kld::roll(c, w, rnd);
        seen.insert(c[List::heldtk].index);
    }
    EXPECT_EQ(seen.count(40), 0u);
    EXPECT_EQ(seen.count(-1), 0u);
    EXPECT_EQ(seen.size(), 40u);
}

} // namespace
