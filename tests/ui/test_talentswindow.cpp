// The talents window: its captions from the talent list, its edit boxes (digits
// only, the sheet's at once) and "&Exit".
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenuBar>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "platform/rtl/intconv.h"
#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

using TalentsWindow = ProgramTest;

TEST_F(TalentsWindow, FrameLayoutAndCaptionsFromTheShippedList)
{
    start();
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("Talente"));
    EXPECT_FALSE(Form3->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form3->menuBar()->actions().size(), 1);
    EXPECT_EQ(Form3->menuBar()->actions()[0]->text(), QStringLiteral("&Exit"));
    // Rows of each group, 16 pixels apart, under their panel.
    struct Spot {
        int n, labelX, top, editX;
    };
    for (const Spot& s : {Spot{1, 8, 32, 136}, Spot{7, 8, 128, 136}, Spot{8, 8, 176, 136}, Spot{24, 8, 464, 136},
                          Spot{25, 184, 32, 312}, Spot{34, 184, 208, 312}, Spot{50, 184, 496, 312}}) {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(Form3->Label[s.n - 1]->geometry(), QRect(s.labelX, s.top, 121, 13));
        EXPECT_EQ(Form3->Edit[s.n - 1]->geometry(), QRect(s.editX, s.top, 19, 17));
        EXPECT_EQ(Form3->Edit[s.n - 1]->MaxLength(), 2);
        EXPECT_EQ(Form3->Edit[s.n - 1]->objectName(), QStringLiteral("Edit%1").arg(s.n));
    }
    const QRect panels[] = {{8, 8, 148, 17}, {8, 152, 148, 17}, {8, 312, 148, 17},
                            {184, 8, 148, 17}, {184, 184, 148, 17}, {184, 344, 148, 17}};
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(Form3->Panel[g]->geometry(), panels[g]);
        EXPECT_NE(Form3->Panel[g]->Caption(), "Talent-Gruppe");
    }
    for (auto* l : Form3->Label) {
        EXPECT_NE(l->Caption(), "weitere Talente...");
        EXPECT_FALSE(l->Caption().empty());
    }
    // Tab goes through Edit1 .. Edit50 in number order.
    auto nextTabStop = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (int n = 0; n + 1 < 50; ++n) EXPECT_TRUE(nextTabStop(Form3->Edit[n]) == Form3->Edit[n + 1]) << n;
    EXPECT_TRUE(dialogs.boxes.empty());
}

// What the player types into a box: only digits are taken, two at most, and
// the value is the sheet's at once, before any "&Exit": the close button keeps it.
struct Typed {
    const char* name;
    const char* keys;
    const char* shown; // the box after typing into it emptied
    int held;          // the talent value at once
};

class TalentValuesTyped : public ProgramTest, public ::testing::WithParamInterface<Typed> {};

TEST_P(TalentValuesTyped, AreTheSheetsAtOnce)
{
    start();
    f1->Talente1->Click();
    EXPECT_TRUE(KldU4::werte.talente);
    Form3->Edit[0]->selectAll();
    QTest::keyClick(Form3->Edit[0], Qt::Key_Backspace);
    QTest::keyClicks(Form3->Edit[0], GetParam().keys);
    EXPECT_EQ(Form3->Edit[0]->Text(), GetParam().shown);
    EXPECT_EQ(KldU3::tal.talwerte[0], GetParam().held);
    Form3->close(); // the title bar's close button
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(KldU3::tal.talwerte[0], GetParam().held);
    f1->Talente1->Click();
    Form3->Button1Click(); // the activation
    EXPECT_EQ(kld::lenientToInt(Form3->Edit[0]->Text()), GetParam().held);
    EXPECT_TRUE(dialogs.boxes.empty());
}

void PrintTo(const Typed& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, TalentValuesTyped,
                         ::testing::Values(Typed{"seven", "7", "7", 7}, Typed{"twoDigits", "15", "15", 15},
                                           Typed{"minusThree", "-3", "3", 3}, Typed{"letters", "abc", "", 0},
                                           Typed{"digitThenLetter", "1a", "1", 1},
                                           Typed{"letterThenDigit", "a1", "1", 1},
                                           Typed{"threeDigits", "123", "12", 12}, Typed{"space", " 4", "4", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pasted text with anything but digits is not taken at all.
TEST_F(TalentsWindow, PastedSignOrLettersAreNotTaken)
{
    start();
    f1->Talente1->Click();
    for (const char* text : {"-3", "abc", "1a", "+5"}) {
        SCOPED_TRACE(text);
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        Form3->Edit[3]->selectAll();
        Form3->Edit[3]->paste();
        EXPECT_EQ(Form3->Edit[3]->Text(), "0");
        EXPECT_EQ(KldU3::tal.talwerte[3], 0);
    }
    QApplication::clipboard()->setText(QStringLiteral("42"));
    Form3->Edit[3]->selectAll();
    Form3->Edit[3]->paste();
    EXPECT_EQ(Form3->Edit[3]->Text(), "42");
    EXPECT_EQ(KldU3::tal.talwerte[3], 42);
}

// "&Exit" still stores every box and closes the window; a value the program
// shows with three digits (from an older file) stays as it is.
TEST_F(TalentsWindow, ExitStoresAndCloses)
{
    start();
    KldU3::tal.talwerte[5] = 253;
    KldU3::tal.talgesetzt = true;
    f1->Talente1->Click();
    Form3->Button1Click();
    ASSERT_EQ(Form3->Edit[5]->Text(), "253");
    Form3->Edit[6]->selectAll();
    QTest::keyClicks(Form3->Edit[6], "4");
    Form3->Exit1->Click();
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    EXPECT_EQ(KldU3::tal.talwerte[5], 253);
    EXPECT_EQ(KldU3::tal.talwerte[6], 4);
}

TEST_F(TalentsWindow, TypingStopsAtTwoCharacters)
{
    start();
    f1->Talente1->Click();
    Form3->Edit[0]->SetText("");
    QTest::keyClicks(Form3->Edit[0], "1234");
    EXPECT_EQ(Form3->Edit[0]->Text(), "12");
}

TEST_F(TalentsWindow, ActivationRefillsTheBoxes)
{
    start();
    f1->Talente1->Click();
    Form3->activateWindow();
    processEvents();
    Form3->Edit[4]->SetText("3");
    KldU3::tal.talwerte[4] = 12;
    KldU3::tal.talgesetzt = true;
    // The user moves to the main window and back.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(f1, &activate);
    QApplication::sendEvent(Form3, &activate);
    EXPECT_EQ(Form3->Edit[4]->Text(), "12");
}

TEST_F(TalentsWindow, ComingBackFromAnotherProgramKeepsTypedValues)
{
    start();
    f1->Talente1->Click();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Form3, &activate);
    Form3->Edit[4]->SetText("3");
    KldU3::tal.talwerte[4] = 12;
    KldU3::tal.talgesetzt = true;
    // Another program was active in between: the program's windows only lost
    // and got back the activation.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(Form3, &deactivate);
    QApplication::sendEvent(Form3, &activate);
    EXPECT_EQ(Form3->Edit[4]->Text(), "3");
    // Hidden and shown again, it refills.
    Form3->Close();
    f1->Talente1->Click();
    QApplication::sendEvent(Form3, &activate);
    EXPECT_EQ(Form3->Edit[4]->Text(), "12");
}

TEST_F(TalentsWindow, NewSheetMeansZerosOnTheNextOpening)
{
    start();
    f1->Talente1->Click();
    Form3->Edit[2]->SetText("8");
    Form3->Exit1->Click();
    f1->Button4->Click();
    f1->Talente1->Click();
    Form3->Button1Click();
    EXPECT_EQ(Form3->Edit[2]->Text(), "0");
}

// Typed values (never "&Exit"ed) are what a save writes; "Neu" clears the open
// window as it clears the sheet, and undo brings them back.
using TypedTalents = SheetCommandTest;

TEST_F(TypedTalents, SaveNewAndUndoSeeThem)
{
    start();
    fillAndCalculate();
    f1->Talente1->Click();
    for (const auto& [box, keys] : {std::pair{0, "11"}, std::pair{1, "8"}}) {
        Form3->Edit[box]->selectAll();
        QTest::keyClicks(Form3->Edit[box], keys);
    }
    // To the main window and back.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(f1, &activate);
    QApplication::sendEvent(Form3, &activate);
    EXPECT_EQ(Form3->Edit[0]->Text(), "11");
    save(path("a.kld"));
    std::string expected(50, '\0');
    expected[0] = 11;
    expected[1] = 8;
    EXPECT_EQ(readFile("a.tkl"), expected);

    f1->Button4->Click(); // "Neu"
    EXPECT_EQ(Form3->Edit[0]->Text(), "0");
    EXPECT_EQ(Form3->Edit[1]->Text(), "0");
    fillAndCalculate();
    save(path("b.kld"));
    EXPECT_EQ(readFile("b.tkl"), std::string(50, '\0'));
    // The calculation, the class, the social class, the height, then "Neu".
    for (int i = 0; i < 5; ++i) f1->Rueckgaengig1->Click();
    EXPECT_EQ(Form3->Edit[0]->Text(), "11");
    EXPECT_EQ(Form3->Edit[1]->Text(), "8");
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    save(path("c.kld"));
    EXPECT_EQ(readFile("c.tkl"), expected);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

struct ListCase {
    const char* name;
    std::string content;
    const char* box;     // the error box at start, or ""
    const char* label1;  // Label1's caption afterwards
    const char* panel1;  // Panel1's caption afterwards
};

class TalentListAtStart : public ProgramTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TalentListAtStart, ShowsItsErrorAndTheProgramRunsOn)
{
    const ListCase& c = GetParam();
    if (c.content == "<missing>")
        std::filesystem::remove(path("dats/talente.txt"));
    else
        writeFile("dats/talente.txt", c.content);
    const auto started = std::chrono::steady_clock::now();
    start();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    if (*c.box) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.box);
        EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
    } else {
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    EXPECT_EQ(Form3->Label[0]->Caption(), c.label1);
    EXPECT_EQ(Form3->Panel[0]->Caption(), c.panel1);
    EXPECT_TRUE(f1->isVisible());
}

void PrintTo(const ListCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, TalentListAtStart,
    ::testing::Values(
        ListCase{"missingFile", "<missing>", "Datei nicht gefunden.", "weitere Talente...", "Talent-Gruppe"},
        ListCase{"lineFeedsOnly", "#3\n*Kampf\nSchwert\n", "'3\n*Kampf\nSchwert\n' ist kein gültiger Integerwert.",
                 "weitere Talente...", "Talent-Gruppe"},
        ListCase{"countZero", "#0\r\n*Kampf\r\nSchwert\r\n", "", "weitere Talente...", "Talent-Gruppe"},
        ListCase{"hugeCountShortFile", "#2147483647\r\n*Kampf\r\nSchwert\r\n", "", "Schwert", "Kampf"},
        ListCase{"windows1252", "#2\r\n*K\xE4mpfe\r\nB\xF6gen\r\n", "", "Bögen", "Kämpfe"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kldtest
