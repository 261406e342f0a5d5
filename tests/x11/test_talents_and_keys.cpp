// A player's evening on a real desktop, with real keys and clicks: talent values
// typed into the talents window are the sheet's at once, and the desktop's keys
// (Strg+S, Strg+O, Strg+P, Strg+Q, F1) run their menu entries' commands. Run
// also under GTK's dark theme (the ctest x11.dark).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "app/sheethistory.h"
#include "support/program_fixture.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

class OnDesktop : public SheetCommandTest {
protected:
    void startOnDesktop()
    {
        start();
        // Under the dark theme the test must really see a dark desktop.
        if (const char* theme = std::getenv("GTK_THEME"); theme && std::string(theme).find(":dark") != std::string::npos)
            ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128)
                << "GTK_THEME asks for a dark theme, but the desktop's palette is light";
        ASSERT_TRUE(activate(f1)) << "the main window did not become active";
    }
    static void clickInto(QWidget* w)
    {
        clickAt(w, QPoint(5, 5));
        ASSERT_TRUE(waitFor([&] { return w->hasFocus(); }));
    }
    // Types into a talent box over all it holds.
    static void typeTalent(int box, const char* keys)
    {
        clickInto(Form3->Edit[box]);
        key(QStringLiteral("ctrl+a BackSpace"));
        ASSERT_TRUE(waitFor([&] { return Form3->Edit[box]->Text().empty(); }));
        type(QString::fromLatin1(keys));
        settle(100);
    }
    std::string talentBytes(int a, int b, int c) const
    {
        std::string bytes(50, '\0');
        bytes[0] = static_cast<char>(a);
        bytes[1] = static_cast<char>(b);
        bytes[2] = static_cast<char>(c);
        return bytes;
    }
};

using TalentsOnDesktop = OnDesktop;

// Typed 15 and 9 survive a trip to the main window and back and the window's
// close button; "-3" is 3 and "abc" nothing; Strg+S in the main window writes
// them; "Neu" clears them and Strg+Z brings them back.
TEST_F(TalentsOnDesktop, TypedValuesAreTheSheets)
{
    startOnDesktop();
    fillAndCalculate();
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    typeTalent(0, "15");
    typeTalent(1, "9");
    ASSERT_TRUE(waitFor([] { return Form3->Edit[1]->Text() == "9"; }));
    EXPECT_EQ(KldU3::tal.talwerte[0], 15);
    EXPECT_EQ(KldU3::tal.talwerte[1], 9);

    // To the main window and back.
    ASSERT_TRUE(activate(f1));
    ASSERT_TRUE(activate(Form3));
    EXPECT_EQ(Form3->Edit[0]->Text(), "15");
    EXPECT_EQ(Form3->Edit[1]->Text(), "9");

    typeTalent(2, "-3");
    EXPECT_EQ(Form3->Edit[2]->Text(), "3");
    EXPECT_EQ(KldU3::tal.talwerte[2], 3) << "a sign was taken";
    typeTalent(3, "abc");
    EXPECT_EQ(Form3->Edit[3]->Text(), "");
    EXPECT_EQ(KldU3::tal.talwerte[3], 0);

    // The title bar's close button: nothing is lost.
    closeWindowId(QString::number(Form3->winId()));
    ASSERT_TRUE(waitFor([] { return !Form3->isVisible(); }));
    ASSERT_TRUE(activate(f1));
    dialogs.files.push_back(path("held.kld"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitFor([&] { return readFile("held.tkl").size() == 50; })) << "Strg+S saved nothing";
    EXPECT_EQ(readFile("held.tkl"), talentBytes(15, 9, 3));

    // "Neu" on the main window clears the values; one Strg+Z brings them back.
    clickAt(f1->Button4, QPoint(10, 10));
    ASSERT_TRUE(waitFor([] { return !KldU3::tal.talgesetzt; }));
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    EXPECT_EQ(Form3->Edit[0]->Text(), "0");
    ASSERT_TRUE(activate(f1));
    key(QStringLiteral("ctrl+z")); // "&Talente"
    key(QStringLiteral("ctrl+z")); // "Neu"
    EXPECT_TRUE(waitFor([] { return KldU3::tal.talgesetzt && KldU3::tal.talwerte[0] == 15; }));
    EXPECT_EQ(Form3->Edit[0]->Text(), "15");
    EXPECT_EQ(Form3->Edit[2]->Text(), "3");
    // Strg+Z once more takes back the typing of "-3" and "abc" alone.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([] { return KldU3::tal.talwerte[2] == 0; }));
    EXPECT_EQ(KldU3::tal.talwerte[0], 15);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

// "&Exit" of the talents window still stores and closes it.
TEST_F(TalentsOnDesktop, ExitStillClosesTheWindow)
{
    startOnDesktop();
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    typeTalent(4, "42");
    key(QStringLiteral("alt+e"));
    ASSERT_TRUE(waitFor([] { return !Form3->isVisible(); })) << "\"&Exit\" did not close the window";
    EXPECT_EQ(KldU3::tal.talwerte[4], 42);
    EXPECT_TRUE(KldU3::tal.talgesetzt);
}

using DesktopKeys = OnDesktop;

// Each key runs its entry's command: Strg+S saves, Strg+O loads, Strg+P shows
// the print preview, F1 the help window; the sheet's keys stay as they were.
TEST_F(DesktopKeys, RunTheirEntriesCommands)
{
    startOnDesktop();
    fillAndCalculate();
    clickAt(f1->aussk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->aussk->hasFocus(); }));

    dialogs.files.push_back(path("Cyra.kld"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitFor([&] { return readFile("Cyra.kld").size() == 148; })) << "Strg+S saved nothing";
    EXPECT_EQ(dialogs.fileRequests.back().kind, vcl::FileDialogRequest::Kind::Save);
    EXPECT_TRUE(f1->windowTitle().startsWith(QStringLiteral("Cyra.kld[*]")));

    clickAt(f1->Button4, QPoint(10, 10)); // "Neu"
    ASSERT_TRUE(waitFor([] { return !KldU4::werte.berechnet; }));
    const kld::SheetState fresh = f1->captureState();
    dialogs.files.push_back(path("Cyra.kld"));
    key(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(waitFor([&] { return !(f1->captureState().controls == fresh.controls); })) << "Strg+O loaded nothing";
    EXPECT_EQ(dialogs.fileRequests.back().kind, vcl::FileDialogRequest::Kind::Open);
    EXPECT_EQ(f1->History()->undoName(), "Laden");

    const size_t previews = dialogs.previews.size();
    key(QStringLiteral("ctrl+p"));
    EXPECT_TRUE(waitFor([&] { return dialogs.previews.size() == previews + 1; })) << "Strg+P showed no preview";

    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return f1->captureState().controls == fresh.controls; })) << "Strg+Z stopped working";

    ASSERT_FALSE(Form4->isVisible());
    key(QStringLiteral("F1"));
    EXPECT_TRUE(waitFor([] { return Form4->isVisible(); })) << "F1 showed no help";
    // The window manager gives the new help window the focus, on a busy machine
    // a while after it is shown: the main window is activated only after that,
    // so that the next key cannot go to the help window.
    EXPECT_TRUE(waitFor([] { return Form4->isActiveWindow(); })) << "the help window did not become active";
    // The access keys stay: Alt+T is "&Talente".
    ASSERT_TRUE(activate(f1));
    key(QStringLiteral("alt+t"));
    EXPECT_TRUE(waitFor([] { return Form3->isVisible(); }));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

// Strg+S in the talents window saves too, with what it shows.
TEST_F(DesktopKeys, SaveFromTheTalentsWindow)
{
    startOnDesktop();
    fillAndCalculate();
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    typeTalent(1, "12");
    dialogs.files.push_back(path("Bor.kld"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitFor([&] { return readFile("Bor.tkl").size() == 50; })) << "Strg+S saved nothing";
    EXPECT_EQ(readFile("Bor.tkl"), talentBytes(0, 12, 0));
}

// Strg+Q ends the program, as "&Exit" does: without a question.
TEST_F(DesktopKeys, StrgQEndsTheProgram)
{
    startOnDesktop();
    clickAt(f1->klk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->klk->hasFocus(); }));
    type(QStringLiteral("3"));
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, f1, [&quit] { quit = true; });
    QTimer::singleShot(0, f1, [] { key(QStringLiteral("ctrl+q")); });
    QTimer safety; // stops the loop if the key does nothing
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(10000);
    qApp->exec();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(f1->isVisible()) << "Strg+Q did not end the program";
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace kldtest
