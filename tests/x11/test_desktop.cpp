// The sheet on a real desktop: focus moved by clicks and the Tab key, the
// window manager's activation between this program and another one, and what
// the fields show once the focus has left them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>

#include "support/program_fixture.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

class Desktop : public ProgramTest {
protected:
    void startOnDesktop()
    {
        start();
        ASSERT_TRUE(activate(f1)) << "the main window did not become active";
    }
    // A point inside a list's text field.
    static QPoint inField(vcl::TComboBox* box) { return box->lineEdit()->geometry().center(); }
    // The field shows the start of its text: the cursor stands before the first
    // character and is drawn at the field's left edge.
    static void expectShowsStart(QLineEdit* e, const char* what)
    {
        SCOPED_TRACE(what);
        e->grab(); // lays the text out as it is shown
        EXPECT_FALSE(e->hasFocus());
        EXPECT_EQ(e->cursorPosition(), 0);
        EXPECT_LT(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 8);
    }
};

// Clicking into a list and leaving it with Tab is no change of the list: the
// Schicht list keeps no entry selected although its text names one, and a
// class typed exactly runs the change handler for the typing only.
TEST_F(Desktop, FocusPassingThroughAListSelectsNothing)
{
    startOnDesktop();
    int schikChanges = 0;
    f1->schik->OnChange = [&] { ++schikChanges; };
    clickAt(f1->schik, inField(f1->schik));
    ASSERT_TRUE(waitFor([&] { return f1->schik->hasFocus(); }));
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->hasFocus(); }));
    EXPECT_EQ(f1->schik->ItemIndex(), -1);
    EXPECT_EQ(f1->schik->Text(), "niederes Volk");
    EXPECT_EQ(schikChanges, 0);
    // Tab on through the list from the one before it, and a click elsewhere.
    clickAt(f1->gesk, inField(f1->gesk));
    ASSERT_TRUE(waitFor([&] { return f1->gesk->hasFocus(); }));
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return f1->schik->hasFocus(); }));
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->hasFocus(); }));
    clickAt(f1->aussk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->aussk->hasFocus(); }));
    EXPECT_EQ(f1->schik->ItemIndex(), -1);
    EXPECT_EQ(f1->gesk->ItemIndex(), 0);
    EXPECT_EQ(schikChanges, 0);

    int heldtkChanges = 0;
    f1->heldtk->OnChange = [&] {
        ++heldtkChanges;
        f1->heldtkChange();
    };
    clickAt(f1->heldtk, inField(f1->heldtk));
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->hasFocus(); }));
    key("ctrl+a");
    type("Barbar");
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->Text() == "Barbar"; }));
    EXPECT_EQ(f1->heldtk->ItemIndex(), 2);
    const int typed = heldtkChanges;
    EXPECT_EQ(typed, 6);
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return !f1->heldtk->hasFocus(); }));
    EXPECT_EQ(f1->heldtk->ItemIndex(), 2);
    EXPECT_EQ(heldtkChanges, typed) << "leaving the list ran its change handler";
}

// An arrow key on a list is the user's change; afterwards the entry is shown
// from its start once the focus has left.
TEST_F(Desktop, ArrowKeysPickAndTheEntryShowsItsStart)
{
    startOnDesktop();
    int changes = 0;
    f1->schik->OnChange = [&] { ++changes; };
    clickAt(f1->schik, inField(f1->schik));
    ASSERT_TRUE(waitFor([&] { return f1->schik->hasFocus(); }));
    key("Down");
    ASSERT_TRUE(waitFor([&] { return f1->schik->ItemIndex() >= 0; }));
    while (f1->schik->ItemIndex() < 3 && changes < 10) {
        const int before = changes;
        key("Down");
        waitFor([&] { return changes > before; });
    }
    EXPECT_EQ(f1->schik->ItemIndex(), 3);
    EXPECT_EQ(f1->schik->Text(), "untere Mittelschicht");
    EXPECT_GE(changes, 1);
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return !f1->schik->hasFocus(); }));
    expectShowsStart(f1->schik->lineEdit(), "untere Mittelschicht after Tab");

    // An entry field left with Tab after moving to its end.
    clickAt(f1->grok, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->grok->hasFocus(); }));
    f1->grok->SetText("12345678901234567890");
    key("End");
    EXPECT_TRUE(waitFor([&] { return f1->grok->cursorPosition() > 0; }));
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return !f1->grok->hasFocus(); }));
    expectShowsStart(f1->grok, "long height after Tab");
}

// Texts the program sets are shown from their start in fields without focus.
TEST_F(Desktop, TextsSetByTheProgramShowTheirStart)
{
    startOnDesktop();
    clickAt(f1->aussk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->aussk->hasFocus(); }));
    f1->schik->SetItemIndex(0);
    expectShowsStart(f1->schik->lineEdit(), "Ausgestoßener");
    f1->schik->SetItemIndex(4);
    expectShowsStart(f1->schik->lineEdit(), "obere Mittelschicht");
    f1->heldtk->SetText("Herr über den träumenden Geist");
    expectShowsStart(f1->heldtk->lineEdit(), "long class");

    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    KldU3::tal.talwerte[1] = 255;
    KldU3::tal.talgesetzt = true;
    ASSERT_TRUE(activate(f1));
    ASSERT_TRUE(activate(Form3));
    EXPECT_EQ(Form3->Edit[1]->Text(), "255");
    expectShowsStart(Form3->Edit[1], "255 in a talent box");
}

// German text typed on a keyboard whose map lacks its letters arrives whole,
// upper case and twice the same letter in a row included.
TEST_F(Desktop, TypedGermanTextArrivesWhole)
{
    startOnDesktop();
    clickAt(f1->grok, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->grok->hasFocus(); }));
    key("ctrl+a BackSpace");
    type("Größe Ä 100");
    EXPECT_TRUE(waitFor([&] { return f1->grok->Text() == "Größe Ä 100"; })) << f1->grok->Text();
}

// The talents window refills its boxes when the user comes to it from the main
// window, not when the user comes back to the program from another program.
TEST_F(Desktop, TypedTalentsSurviveATripToAnotherProgram)
{
    startOnDesktop();
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    clickAt(Form3->Edit[0], QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return Form3->Edit[0]->hasFocus(); }));
    key("ctrl+a");
    type("7");
    ASSERT_TRUE(waitFor([&] { return Form3->Edit[0]->Text() == "7"; }));

    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("kld-other-program"),
                                             QStringLiteral("Ein anderes Programm")});
    ASSERT_TRUE(other.waitForStarted());
    const QString id = windowIdByTitle(QStringLiteral("kld-other-program"));
    ASSERT_FALSE(id.isEmpty()) << "the other program's window did not appear";
    ASSERT_TRUE(activateWindowId(id)) << "the other program's window did not become active";
    EXPECT_TRUE(waitFor([] { return QApplication::activeWindow() == nullptr; }));
    ASSERT_TRUE(activate(Form3));
    EXPECT_EQ(Form3->Edit[0]->Text(), "7") << "coming back from another program threw the typed value away";

    // Coming from the main window keeps them too: they are the sheet's values.
    ASSERT_TRUE(activate(f1));
    ASSERT_TRUE(activate(Form3));
    EXPECT_EQ(Form3->Edit[0]->Text(), "7");
    EXPECT_EQ(KldU3::tal.talwerte[0], 7);
    other.kill();
    other.waitForFinished();
}

} // namespace
} // namespace kldtest
