// Undo and redo of the sheet driven with real keys and clicks on a real X server:
// the changes made between steps, typing after an undo, the class list, a click
// that shows the talents window, and what a roll or the dialogs read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "app/sheethistory.h"
#include "dialogs/KldU5.h"
#include "platform/vcl/clipboard.h"
#include "support/program_fixture.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

class UndoKeys : public SheetCommandTest {
protected:
    void SetUp() override
    {
        SheetCommandTest::SetUp();
        KldU4::wuerfel = &draws;
    }
    void startOnDesktop()
    {
        start();
        ASSERT_TRUE(activate(f1)) << "the main window did not become active";
    }
    kld::SheetState state() const { return f1->captureState(); }
    size_t steps() const { return f1->History()->undoSteps(); }
    bool undoOffered() const { return f1->Rueckgaengig1->Action()->isEnabled(); }
    bool redoOffered() const { return f1->Wiederherstellen1->Action()->isEnabled(); }
    // Clicks into a field or a list's field and waits for the focus there.
    static void clickInto(QWidget* w)
    {
        auto* box = qobject_cast<QComboBox*>(w);
        QWidget* field = box ? static_cast<QWidget*>(box->lineEdit()) : w;
        clickAt(w, box ? field->geometry().center() : QPoint(5, 5));
        ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    }
    // A key that changes the sheet, waited for until it has.
    void keyUntilChanged(const QString& keys)
    {
        const kld::SheetState before = state();
        key(keys);
        EXPECT_TRUE(waitFor([&] { return !(state() == before); })) << keys.toStdString() << " changed nothing";
    }
    ScriptedDraws draws;
};

// After a load, a gender picked with the arrow key (a list without a handler),
// typing, and a radio button clicked are steps of their own: Strg+Z takes back
// the last of them first, and the load only after them.
TEST_F(UndoKeys, ChangesAfterALoadAreUndoneBeforeIt)
{
    startOnDesktop();
    const kld::SheetState beforeLoad = [&] {
        fillAndCalculate();
        dialogs.files.push_back(path("held.kld"));
        f1->Speichern1->Click();
        f1->Neu1->Click();
        return state();
    }();
    dialogs.files.push_back(path("held.kld"));
    f1->Laden1->Click();
    const kld::SheetState loaded = state();
    ASSERT_NE(loaded, beforeLoad);

    clickInto(f1->gesk);
    keyUntilChanged(QStringLiteral("Down"));
    const kld::SheetState picked = state();
    EXPECT_EQ(f1->gesk->ItemIndex(), 1);
    clickInto(f1->bbek);
    key(QStringLiteral("End"));
    type(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return f1->bbek->Text() == "07"; }));
    const kld::SheetState typed = state();
    clickAt(f1->zufnk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->zufnk->Checked(); }));
    clickInto(f1->klk); // a field without typing of its own: Strg+Z goes to the sheet

    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == typed; })) << "the radio button was not undone alone first";
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == picked; })) << "the typing was not undone second";
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == loaded; })) << "the gender was not undone before the load";
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == beforeLoad; }));
}

// After an undo, typing ends the steps to redo: Strg+Y keeps the typing, and
// Strg+Z in another field takes the typing back, then the step before it.
TEST_F(UndoKeys, TypingAfterAnUndoEndsRedo)
{
    startOnDesktop();
    const kld::SheetState fresh = state();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    clickInto(f1->aussk);
    keyUntilChanged(QStringLiteral("Escape")); // "Werte..."
    const kld::SheetState rolled = state();
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitFor([&] { return state() == fresh; }));
    ASSERT_TRUE(redoOffered());

    clickInto(f1->bbek);
    key(QStringLiteral("End"));
    type(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return f1->bbek->Text() == "07"; }));
    EXPECT_FALSE(redoOffered()) << "\"Wiederherstellen\" is still offered after typing";
    const kld::SheetState typed = state();
    key(QStringLiteral("ctrl+y"));
    settle(300);
    EXPECT_EQ(state(), typed) << "Strg+Y threw the typing away";
    EXPECT_NE(state(), rolled);

    key(QStringLiteral("Tab")); // into a field without typing of its own
    ASSERT_TRUE(waitFor([&] { return f1->figc->hasFocus() || !f1->bbek->hasFocus(); }));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == fresh; })) << f1->bbek->Text();
    EXPECT_FALSE(undoOffered());
}

// A class typed key by key into the class list is one step, finished by the Tab
// key; one Strg+Z takes it back whole.
TEST_F(UndoKeys, AClassTypedIsOneStep)
{
    startOnDesktop();
    const kld::SheetState fresh = state();
    clickInto(f1->heldtk);
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Barbar"));
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->Text() == "Barbar"; }));
    EXPECT_EQ(f1->heldtk->ItemIndex(), 2);
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(waitFor([&] { return !f1->heldtk->hasFocus(); }));
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(f1->Rueckgaengig1->Action()->text().toStdString(), "&Rückgängig: Klasse wählen");
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == fresh; })) << f1->heldtk->Text();
    EXPECT_FALSE(undoOffered());
}

// One click on "&Talente" after "Neu" is one step, the refill of the talents
// window that the window manager activates included.
TEST_F(UndoKeys, OneClickOnTalenteIsOneStep)
{
    startOnDesktop();
    f1->Talente1->Click();
    ASSERT_TRUE(activate(Form3));
    clickInto(Form3->Edit[0]);
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return Form3->Edit[0]->Text() == "7"; }));
    Form3->Exit1->Click();
    ASSERT_TRUE(activate(f1));
    clickAt(f1->Button4, QPoint(10, 10)); // "Neu"
    ASSERT_TRUE(waitFor([&] { return !KldU3::tal.talgesetzt; }));
    const kld::SheetState fresh = state();
    const size_t before = steps();

    key(QStringLiteral("alt+t")); // "&Talente"
    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == Form3; })) << "the talents window did not come";
    ASSERT_TRUE(waitFor([] { return Form3->Edit[0]->Text() == "0"; }));
    settle(300);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_TRUE(activate(f1));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == fresh; })) << "one undo did not take the click back whole";
}

// A roll without a gender writes the weight bonus and height it holds back into
// their fields: after an undo those are the ones from before the undone roll.
TEST_F(UndoKeys, ARollWithoutGenderAfterAnUndo)
{
    startOnDesktop();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    clickInto(f1->aussk);
    keyUntilChanged(QStringLiteral("Escape"));
    ASSERT_NE(f1->grok->Text(), "0");
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitFor([&] { return f1->grok->Text() == "Größe"; }));

    clickInto(f1->gesk);
    key(QStringLiteral("ctrl+a BackSpace"));
    ASSERT_TRUE(waitFor([&] { return f1->gesk->ItemIndex() == -1; }));
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    keyUntilChanged(QStringLiteral("Escape"));
    EXPECT_EQ(f1->bgewk->Text(), "0");
    EXPECT_EQ(f1->grok->Text(), "0");
}

// Strg+Z after a load leaves the dialogs proposing what they did before and the
// copied text naming the file the sheet holds again.
TEST_F(UndoKeys, UndoingALoadGivesBackTheFiles)
{
    startOnDesktop();
    fillAndCalculate();
    dialogs.files.push_back(path("B.kld"));
    f1->Speichern1->Click();
    draws.values = {5, 5, 5, 5, 5, 5, 5};
    f1->Button1->Click();
    f1->Button2->Click();
    dialogs.files.push_back(path("A.kld"));
    f1->Speichern1->Click();
    dialogs.files.push_back(path("B.kld"));
    f1->Laden1->Click();
    dialogs.files.push_back(path("A.kld"));
    f1->Laden1->Click();
    ASSERT_EQ(f1->aussk->Text(), "17");
    ASSERT_TRUE(activate(f1));
    clickInto(f1->klk);
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitFor([&] { return f1->aussk->Text() == "12"; }));

    dialogs.fileRequests.clear();
    f1->AlsPDFspeichern1->Click();
    ASSERT_FALSE(dialogs.fileRequests.empty());
    EXPECT_EQ(dialogs.fileRequests.back().fileName, path("B.pdf"));
    f1->AlsTextkopieren1->Click();
    const std::string text = vcl::Clipboard()->AsText();
    EXPECT_NE(text.find("Datei: B.kld\n"), std::string::npos) << text;
}

// Strg+Z in a field where the player typed, after another step, takes back
// that step first and the typing second: the field's own undo never runs
// beside the sheet's. Strg+Y there brings them back in turn.
TEST_F(UndoKeys, UndoKeysInAFieldAreTheSheets)
{
    startOnDesktop();
    const kld::SheetState fresh = state();
    clickInto(f1->bbek);
    key(QStringLiteral("End"));
    type(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return f1->bbek->Text() == "07"; }));
    const kld::SheetState typed = state();
    clickAt(f1->zufnk, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return f1->zufnk->Checked(); }));
    const kld::SheetState clicked = state();

    clickInto(f1->bbek);
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == typed; })) << "the radio button was not undone first";
    EXPECT_EQ(f1->Rueckgaengig1->Action()->text().toStdString(), "&Rückgängig: Eingabe");
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == fresh; })) << "the typing was not undone second";
    EXPECT_FALSE(undoOffered());
    key(QStringLiteral("ctrl+y"));
    EXPECT_TRUE(waitFor([&] { return state() == typed; }));
    key(QStringLiteral("ctrl+y"));
    EXPECT_TRUE(waitFor([&] { return state() == clicked; }));
    EXPECT_FALSE(redoOffered());
}

// A help text that comes in step by step is no work of the player's: typing
// "123" meanwhile is one step, and one Strg+Z takes all of it back.
TEST_F(UndoKeys, TypingDuringAHelpLoadIsOneStep)
{
    startOnDesktop();
    const kld::SheetState fresh = state();
    clickInto(f1->aussk);
    key(QStringLiteral("End"));
    const std::string start = f1->aussk->Text();
    // 4 MB in one line of words: many steps, each through the dispatch point.
    std::string line;
    for (const std::string words = "Die Werte des Helden werden neu berechnet. "; line.size() < 4'000'000;) line += words;
    Form4->RichEdit1->LoadFromBytes(line);
    ASSERT_TRUE(Form4->RichEdit1->Loading());
    for (const char* digit : {"1", "2", "3"}) {
        type(QString::fromLatin1(digit));
        settle(40); // load steps run in between
    }
    ASSERT_TRUE(waitFor([&] { return f1->aussk->Text() == start + "123"; }));
    ASSERT_TRUE(Form4->RichEdit1->Loading()) << "the help text was in before the typing ended: nothing was shown";
    EXPECT_TRUE(waitFor([] { return !Form4->RichEdit1->Loading(); }, 60000));
    EXPECT_EQ(steps(), 0u) << "the load split the typing into steps";
    EXPECT_EQ(f1->History()->undoName(), "Eingabe");
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return state() == fresh; })) << f1->aussk->Text();
    EXPECT_FALSE(undoOffered());
}

} // namespace
} // namespace kldtest
