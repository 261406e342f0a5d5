// "Berechnen", "Werte...", "Neu" and the class list, driven through the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "sheet/heroclasses.h"
#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

using SheetCommands = ProgramTest;

// The second worked example: all base values 20, ZT 30, "Magier", "untere Mittelschicht".
void fillMagier(TForm1* f)
{
    // All seven base values lie inside the 12 to 30 range that Berechnen accepts; 11 and 31 are
    // refused in the table below.
    for (auto* e : {f->aussk, f->klk, f->weik, f->takk, f->auk, f->kkk, f->gek}) e->SetText("20");
    f->ztk->SetText("30");
    // Needed for the calculation to run: the placeholder text "Größe" in this field is refused as
    // a missing entry.
    f->grok->SetText("180");
    // Picking acts as a user's choice and so runs the list's change handler, which a plain
    // SetItemIndex does not.
    pick(f->heldtk, 27);
    pick(f->schik, 3);
}

TEST_F(SheetCommands, CalculationFillsThePanelsThroughTheButton)
{
    start();
    fillMagier(f1);
    // Read before the click, so this caption comes from the class choice and not from the
    // calculation.
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    f1->Button2->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(KldU4::werte.berechnet);
    EXPECT_EQ(f1->bzpk->Text(), "1");
    // Every pair is one output panel and its exact caption. The last entry expects bazpk to stay
    // empty even after a successful run.
    const std::pair<vcl::TPanel*, const char*> expected[] = {
        {f1->stk, "20"},   {f1->insk, "2"},    {f1->tragk, "29"}, {f1->kfk, "22"},  {f1->zpk, "31"},
        {f1->rz1k, "15"},  {f1->rz4k, "15"},   {f1->vipk, "65"},  {f1->kappk, "200"}, {f1->awk, "16"},
        {f1->vwk, "6"},    {f1->kapk, "1100"}, {f1->bek, "1"},    {f1->giwk, "23"}, {f1->zapk, "660"},
        {f1->mkzk, "50"},  {f1->bspk, "3"},    {f1->kkbk, "2"},   {f1->vw2k, "3"},  {f1->mawk, "1"},
        {f1->gewk, "75"},  {f1->geldk, "100"}, {f1->bazpk, ""}};
    for (const auto& [panel, text] : expected) EXPECT_EQ(panel->Caption(), text) << panel->objectName().toStdString();
    EXPECT_EQ(f1->figc->ItemIndex(), 1);
}

struct Refusal {
    const char* name;
    // Doubles as the object name by which findChild looks up the control.
    const char* field; // entry field to change, or "" for none
    const char* text;
    bool chooseClass;
    const char* boxText;
    const char* caption;
    // Separates two kinds of refusal. Missing entries leave the flag false, while out-of-range
    // attributes leave it true, so a true flag does not prove that the panels were filled.
    bool berechnetAfter;
};

class CalculationRefusals : public ProgramTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CalculationRefusals, ShowTheirBoxAndKeepThePanels)
{
    const Refusal& r = GetParam();
    start();
    // Must come before the row's own change: it removes the missing height as a cause of refusal,
    // and the heightPlaceholder row then overwrites it.
    f1->grok->SetText("180");
    if (r.chooseClass) pick(f1->heldtk, 1);
    // An empty name skips the change. Any other name must match an existing TEdit, because the
    // result of findChild is dereferenced at once.
    if (*r.field) f1->findChild<vcl::TEdit*>(r.field)->SetText(r.text);
    f1->Button2->Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, r.boxText);
    EXPECT_EQ(dialogs.boxes[0].caption, r.caption);
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::Ok);
    EXPECT_EQ(KldU4::werte.berechnet, r.berechnetAfter);
    // Holds for the range refusals too, where berechnet is already true: the attributes are
    // checked before this panel is written.
    EXPECT_EQ(f1->stk->Caption(), "");
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Refusal.
void PrintTo(const Refusal& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// The values 11 and 31 sit directly outside the limits 12 and 30. Row names become part of the
// test names, so they must be unique and limited to letters and digits here.
INSTANTIATE_TEST_SUITE_P(
    Table, CalculationRefusals,
    ::testing::Values(Refusal{"noClass", "", "", false, "Eingabe erwartet!", "WARNUNG!", false},
                      Refusal{"emptyAttribute", "gek", "", true, "Eingabe erwartet!", "WARNUNG!", false},
                      Refusal{"emptyKappBonus", "bkappk", "", true, "Eingabe erwartet!", "WARNUNG!", false},
                      Refusal{"heightPlaceholder", "grok", "Größe", true, "Eingabe erwartet!", "WARNUNG!", false},
                      Refusal{"attributeTooLow", "kkk", "11", true, "Werte zwischen 12 bis 30 erwartet!",
                              "ACHTUNG!", true},
                      Refusal{"attributeTooHigh", "aussk", "31", true, "Werte zwischen 12 bis 30 erwartet!",
                              "ACHTUNG!", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetCommands, ConversionErrorKeepsWhatWasWrittenBefore)
{
    start();
    f1->grok->SetText("180");
    pick(f1->heldtk, 1);
    // Passes the entry check but fails when converted to a number, so the run stops halfway: stk
    // and zpk are already written, rz1k is not.
    f1->brz2k->SetText("1a");
    f1->Button2->Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "'1a' ist kein gültiger Integerwert.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Kldzurez");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
    // An aborted run still leaves the flag set.
    EXPECT_TRUE(KldU4::werte.berechnet);
    EXPECT_EQ(f1->stk->Caption(), "12");
    EXPECT_EQ(f1->zpk->Caption(), "0");
    EXPECT_EQ(f1->rz1k->Caption(), "");

    // An empty Geld start value stops after the weight.
    f1->brz2k->SetText("0");
    // Unlike an empty bkappk, which is refused up front with "Eingabe erwartet!", an empty bgeldk
    // is noticed only when it is converted.
    f1->bgeldk->SetText("");
    f1->Button2->Click();
    // Boxes accumulate over both clicks, so the new one is at index 1.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "'' ist kein gültiger Integerwert.");
    EXPECT_EQ(f1->gewk->Caption(), "75");
    EXPECT_EQ(f1->geldk->Caption(), "");
}

TEST_F(SheetCommands, ClassListChangeRunsOnlyOnAUsersChange)
{
    start();
    pick(f1->heldtk, 4);
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    EXPECT_EQ(f1->Panel11->Caption(), "EVIL!!!");
    EXPECT_TRUE(KldU4::werte.zak);
    // The program's own selection runs no change handler.
    f1->heldtk->SetItemIndex(1);
    EXPECT_EQ(f1->Panel11->Caption(), "EVIL!!!");
    EXPECT_TRUE(KldU4::werte.zak);
    // Typing a text that names no class: no entry, no ZAK, the plain comment.
    typeInto(f1->heldtk, "Held");
    EXPECT_EQ(f1->heldtk->ItemIndex(), -1);
    EXPECT_EQ(f1->zakon->Caption(), "KEIN ZAK");
    EXPECT_EQ(f1->Panel11->Caption(), "Kommentar...");
    EXPECT_FALSE(KldU4::werte.zak);
    // A typed class name passes the entry check and counts as no class.
    f1->grok->SetText("180");
    f1->Button2->Click();
    // ItemIndex is still -1 here, so the entry check cannot be insisting on a list entry.
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(f1->zapk->Caption(), "");
}

TEST_F(SheetCommands, RollWithScriptedDrawsThroughEsc)
{
    start();
    pick(f1->heldtk, 5); // the comment of the class the user chose stays
    // Replaces chance with a fixed list that is consumed in order and records the range asked for
    // by each draw.
    ScriptedDraws draws;
    // 7 attributes, figure f = 25, class 27 (Magier), age, Schicht s = 30, money, weight, height, ZT, A - INS.
    draws.values = {0, 1, 2, 3, 4, 5, 7, 24, 27, 0, 0, 0, 29, 5, 11, 9, 29, 29, 9};
    KldU4::wuerfel = &draws;
    // Set by hand so that the last check shows the roll clearing it.
    KldU4::werte.berechnet = true;
    QTest::keyClick(f1->aussk, Qt::Key_Escape);
    const std::vector<int32_t> ranges = {8, 8, 8, 8, 8, 8, 8, 30, 40, 10, 10, 10, 30, 6, 12, 10, 30, 30, 10};
    // Compares number, order and size of the draws. An added or moved draw would shift every value
    // after it.
    EXPECT_EQ(draws.asked, ranges);
    EXPECT_EQ(f1->aussk->Text(), "12");
    EXPECT_EQ(f1->gek->Text(), "19");
    EXPECT_EQ(f1->figc->ItemIndex(), 2);
    EXPECT_EQ(f1->heldtk->ItemIndex(), 27);
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    // Still the text of class 5, although the roll has selected class 27: that selection does not
    // run the handler that sets the comment.
    EXPECT_EQ(f1->Panel11->Caption(), "magische Vernichtungsmaschine");
    EXPECT_EQ(f1->altk->Caption(), "15");
    EXPECT_EQ(f1->schik->ItemIndex(), 6);
    EXPECT_EQ(f1->bgeldk->Text(), "900");
    EXPECT_EQ(f1->geldk->Caption(), "1900");
    EXPECT_EQ(f1->bgewk->Text(), "12");
    EXPECT_EQ(f1->grok->Text(), "205");
    EXPECT_EQ(f1->ztk->Text(), "30");
    EXPECT_EQ(f1->binsk->Text(), "21");
    EXPECT_FALSE(KldU4::werte.berechnet);
}

TEST_F(SheetCommands, NewSheetResetsTheControlsAndKeepsCommentAndRadio)
{
    start();
    fillMagier(f1);
    f1->zufnk->SetChecked(true);
    // Fills the panels and sets berechnet, so the reset has something to undo.
    f1->Button2->Click();
    pick(f1->heldtk, 7);
    KldU3::tal.talgesetzt = true;
    KldU3::tal.talwerte[3] = 9;
    f1->Neu1->Click();
    // Comparing all controls with the start sheet also catches one that the reset forgets. Only
    // the class comment and the radio choice are expected to differ.
    kld::SheetControls expected = kld::startSheet();
    expected[kld::Panel::Panel11] = "der feine Pinkel unter den Elfen";
    expected.zufj = false;
    EXPECT_EQ(f1->readControls(), expected);
    EXPECT_FALSE(KldU4::werte.berechnet);
    EXPECT_FALSE(KldU3::tal.talgesetzt);
    // Only the talgesetzt flag is cleared; the talent values themselves survive.
    EXPECT_EQ(KldU3::tal.talwerte[3], 9);
    EXPECT_TRUE(KldU4::werte.zak); // working values keep what they held
    f1->Button4->Click();
    EXPECT_EQ(f1->readControls(), expected);
}

} // namespace
} // namespace kldtest
