/*
 * Checks what newSheet resets and what it leaves alone. usedSheet builds a sheet in which
 * controls, working values and talents all differ from a fresh start; the tests pass it through
 * newSheet and compare the result with the start texts, with a snapshot taken before, or with a
 * second pass. The last two tests go on to calculate and roll, because values that survive the
 * reset, such as the radio pair, steer those steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "creation/newsheet.h"
#include "creation/roll.h"
#include "platform/rtl/random.h"
#include "sheet/calculation.h"
#include "sheet/sheet.h"

namespace {

using kld::Choice;
using kld::Edit;
using kld::List;
using kld::Panel;
using kld::SheetControls;
using kld::TalentValues;
using kld::WorkingValues;

struct Used {
    SheetControls c;
    WorkingValues w;
    TalentValues t;
};

// A sheet after a roll, a calculation, a class choice and talents, with "Nein!" checked.
Used usedSheet()
{
    Used u;
    u.c = kld::startSheet();
    // The fixed seed makes two calls of usedSheet give equal sheets, which the test that compares
    // one reset with two relies on.
    kld::ClockRandom rnd(99);
    kld::roll(u.c, u.w, rnd);
    u.c.select(List::heldtk, 4);
    // Selecting class 4 changes the list entry; the flag, the hint and the comment that belong to
    // that class are set by hand so that the state fits together.
    u.w.zak = true;
    u.c[Panel::zakon] = "ZAK";
    u.c[Panel::Panel11] = "EVIL!!!";
    u.c.select(List::gesk, 1);
    u.c[Edit::bstk] = "5";
    u.c[Edit::barz3k] = "-2";
    u.c[Edit::bgeldk] = "123";
    EXPECT_EQ(kld::calculate(u.c, u.w), kld::CalcResult::Done);
    // Set after the roll, which still ran with "Ja!" checked and drew a class.
    u.c.zufj = false;
    u.w.talente = true;
    for (size_t i = 0; i < u.t.talwerte.size(); ++i) u.t.talwerte[i] = static_cast<uint8_t>(i + 1);
    u.t.talgesetzt = true;
    EXPECT_TRUE(u.w.berechnet);
    return u;
}

TEST(NewSheet, ResetsEveryControlToItsStartText)
{
    Used u = usedSheet();
    kld::newSheet(u.c, u.w, u.t);
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek})
        EXPECT_EQ(u.c[e], "12") << kld::name(e);
    for (Edit e : {Edit::ztk, Edit::bbek, Edit::brz1k, Edit::brz2k, Edit::brz3k, Edit::brz4k,
                   Edit::bmkzk, Edit::bstk, Edit::bzpk, Edit::binsk, Edit::bbspk, Edit::bkkbk,
                   Edit::bvipk, Edit::bkappk, Edit::bawk, Edit::bvwk, Edit::bkfk, Edit::bzapk,
                   Edit::biwk, Edit::barz1k, Edit::barz2k, Edit::barz3k, Edit::barz4k, Edit::bgeldk})
        EXPECT_EQ(u.c[e], "0") << kld::name(e);
    EXPECT_EQ(u.c[Edit::bgewk], "1");
    EXPECT_EQ(u.c[Edit::grok], "Größe");
    for (int i = 0; i < kld::kValuePanelCount; ++i)
        EXPECT_EQ(u.c.panels[static_cast<size_t>(i)], "") << kld::name(static_cast<Panel>(i));
    EXPECT_EQ(u.c[Panel::altk], "");
    EXPECT_EQ(u.c[Panel::zakon], "Hinweis: Zak?");
    EXPECT_EQ(u.c[List::figc], (Choice{1, "Normal"}));
    EXPECT_EQ(u.c[List::gesk], (Choice{0, "männlich"}));
    // Index -1 with a text is a placeholder: something is shown, yet no entry counts as selected.
    EXPECT_EQ(u.c[List::schik], (Choice{-1, "niederes Volk"}));
    EXPECT_EQ(u.c[List::heldtk], (Choice{-1, "Klasse"}));
}

TEST(NewSheet, KeepsCommentRadioPairWorkingValuesAndTalents)
{
    Used u = usedSheet();
    const WorkingValues wBefore = u.w;
    const TalentValues tBefore = u.t;
    kld::newSheet(u.c, u.w, u.t);

    // The start sheet, apart from the comment panel and the radio pair.
    SheetControls expected = kld::startSheet();
    expected[Panel::Panel11] = "EVIL!!!";
    expected.zufj = false;
    EXPECT_EQ(u.c, expected);

    // Only berechnet changes among the working values, only talgesetzt among the talents.
    EXPECT_FALSE(u.w.berechnet);
    WorkingValues w = u.w;
    // Putting the old flag back lets one comparison cover the whole struct, so a change to some
    // other member fails here without being listed by name.
    w.berechnet = wBefore.berechnet;
    EXPECT_EQ(w, wBefore);
    EXPECT_TRUE(u.w.zak);
    EXPECT_TRUE(u.w.talente);
    EXPECT_FALSE(u.t.talgesetzt);
    EXPECT_EQ(u.t.talwerte, tBefore.talwerte);
}

TEST(NewSheet, KeepsJaChecked)
{
    SheetControls c = kld::startSheet();
    WorkingValues w;
    TalentValues t;
    kld::newSheet(c, w, t);
    EXPECT_TRUE(c.zufj);
    EXPECT_EQ(c, kld::startSheet());
}

TEST(NewSheet, TwiceEqualsOnce)
{
    Used once = usedSheet();
    kld::newSheet(once.c, once.w, once.t);
    Used twice = usedSheet();
    kld::newSheet(twice.c, twice.w, twice.t);
    kld::newSheet(twice.c, twice.w, twice.t);
    EXPECT_EQ(twice.c, once.c);
    EXPECT_EQ(twice.w, once.w);
    EXPECT_EQ(twice.t, once.t);
}

TEST(NewSheet, CalculationRefusesUntilClassAndHeightAreGiven)
{
    Used u = usedSheet();
    kld::newSheet(u.c, u.w, u.t);
    // Taken before the call to show that a refused calculation leaves the controls as they were.
    const SheetControls c = u.c;
    EXPECT_EQ(kld::calculate(u.c, u.w), kld::CalcResult::MissingEntry);
    EXPECT_FALSE(u.w.berechnet);
    EXPECT_EQ(u.c, c);
}

TEST(NewSheet, RollAfterNewWithNeinKeepsTheClassPlaceholder)
{
    Used u = usedSheet(); // "Nein!" checked, "weiblich" selected
    kld::newSheet(u.c, u.w, u.t);
    kld::ClockRandom rnd(5);
    kld::roll(u.c, u.w, rnd);
    // With "Nein!" the roll draws no class, so index -1 stays, which is not ZAK and gives zt 0.
    EXPECT_EQ(u.c[List::heldtk], (Choice{-1, "Klasse"}));
    EXPECT_EQ(u.c[Panel::zakon], "KEIN ZAK");
    EXPECT_EQ(u.c[Edit::ztk], "0");
    // "männlich" again after "Neu": weight 1 to 12, height 167 to 205.
    EXPECT_GE(u.w.bgew, 1);
    EXPECT_LE(u.w.bgew, 12);
    EXPECT_GE(u.w.gro, 167);
    EXPECT_LE(u.w.gro, 205);
    // The roll has supplied a height, but the class is still missing, and that is enough for a
    // refusal.
    EXPECT_EQ(kld::calculate(u.c, u.w), kld::CalcResult::MissingEntry);
}

} // namespace
