// The talents window: its captions from the talent list, its edit boxes and "&Exit".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QTest>
#include <chrono>
#include <filesystem>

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

struct Typed {
    const char* name;
    const char* text;
    const char* shown;
};

class TalentValuesTyped : public ProgramTest, public ::testing::WithParamInterface<Typed> {};

TEST_P(TalentValuesTyped, AreStoredAsTheirLowEightBits)
{
    start();
    f1->Talente1->Click();
    EXPECT_TRUE(KldU4::werte.talente);
    Form3->Edit[0]->SetText(GetParam().text);
    Form3->Exit1->Click();
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    f1->Talente1->Click();
    Form3->Button1Click();
    EXPECT_EQ(Form3->Edit[0]->Text(), GetParam().shown);
    EXPECT_TRUE(dialogs.boxes.empty());
}

void PrintTo(const Typed& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, TalentValuesTyped,
                         ::testing::Values(Typed{"seven", "7", "7"}, Typed{"minusOne", "-1", "255"},
                                           Typed{"minusNine", "-9", "247"}, Typed{"digitThenLetter", "1a", "1"},
                                           Typed{"letterThenDigit", "a1", "0"}, Typed{"sign", "-", "0"},
                                           Typed{"empty", "", "0"}, Typed{"hex", "$F", "15"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TalentsWindow, ClosingWithoutExitLosesTheTypedValues)
{
    start();
    f1->Talente1->Click();
    processEvents();
    Form3->Edit[0]->SetText("7");
    Form3->Exit1->Click();
    f1->Talente1->Click();
    Form3->Button1Click();
    Form3->Edit[0]->SetText("9");
    Form3->close(); // the title bar's close button
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(KldU3::tal.talwerte[0], 7);
    f1->Talente1->Click();
    Form3->Button1Click(); // activation refills the boxes
    EXPECT_EQ(Form3->Edit[0]->Text(), "7");
    // "&Talente" while the window is visible changes nothing.
    Form3->Edit[0]->SetText("5");
    f1->Talente1->Click();
    EXPECT_EQ(Form3->Edit[0]->Text(), "5");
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
