// Undo and redo of the sheet's steps, the journal of the sheet and the heroes
// saved or loaded last, through the main window and the talents window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include "app/sheethistory.h"
#include "app/startup.h"
#include "platform/vcl/clipboard.h"
#include "support/program_fixture.h"

namespace kld {
// A sheet in a failure message: every text, list, working value and file.
void PrintTo(const SheetState& s, std::ostream* os)
{
    for (const std::string& e : s.controls.edits) *os << e << "|";
    *os << "\n";
    for (const std::string& p : s.controls.panels) *os << p << "|";
    *os << "\n";
    for (const Choice& c : s.controls.lists) *os << c.index << ":" << c.text << "|";
    *os << " zufj " << s.controls.zufj << "\nwerte ";
    const auto* w = reinterpret_cast<const int32_t*>(&s.werte);
    for (size_t i = 0; i < sizeof(WorkingValues) / 4; ++i) *os << w[i] << " ";
    *os << "\ntalents " << s.talents.talgesetzt << " ";
    for (uint8_t v : s.talents.talwerte) *os << int(v) << " ";
    *os << "\nboxes ";
    for (const std::string& b : s.talentBoxes) *os << b << "|";
    *os << "\nfiles " << s.files.save.name << "@" << s.files.save.confirmedAt << " " << s.files.open.name << "@"
        << s.files.open.confirmedAt << " " << s.files.pdf.name << "@" << s.files.pdf.confirmedAt << " hero "
        << s.files.hero << "\n";
}
} // namespace kld

namespace kldtest {
namespace {

// Types at the end of a field's text.
void typeAtEnd(QLineEdit* edit, const char* text)
{
    edit->end(false);
    QTest::keyClicks(edit, text);
}

void activateFromMainWindow()
{
    // The user comes to the talents window from the main window.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Form1, &activate);
    QApplication::sendEvent(Form3, &activate);
}

// Sets the time zone for one test and gives the old one back.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    std::optional<std::string> m_old;
};

class History : public SheetCommandTest {
public:
    ScriptedDialogs& dlg() { return dialogs; }
    std::string at(const std::string& name) const { return path(name); }

protected:
    void SetUp() override
    {
        SheetCommandTest::SetUp();
        std::filesystem::create_directory(path("kld"));
        KldU4::wuerfel = &draws;
    }
    kld::SheetState state() const { return f1->captureState(); }
    // The sheet without the files behind it.
    static kld::SheetState sheetOnly(kld::SheetState s)
    {
        s.files = {};
        return s;
    }
    std::string savedAs() const { return path("kld/probe.kld"); }
    // What a save writes now: the character file and the talent file beside it
    // ("" for a file not written; a refused save writes neither).
    std::string savedBytes()
    {
        std::filesystem::remove(path("kld/probe.kld"));
        std::filesystem::remove(path("kld/probe.tkl"));
        dialogs.files.push_back(path("kld/probe.kld"));
        const size_t boxes = dialogs.boxes.size();
        f1->Speichern1->Click();
        dialogs.boxes.resize(boxes);
        dialogs.files.clear();
        return readFile("kld/probe.kld") + "|" + readFile("kld/probe.tkl");
    }
    std::string menuText(vcl::TMenuItem* item) const { return item->Action()->text().toStdString(); }
    ScriptedDraws draws;
};

// One step of the sheet: what is set up first, the step itself and the name it
// carries in the menu.
struct Step {
    const char* name;
    std::function<void(History&)> setUp;
    std::function<void(History&)> run;
    const char* shown;
};

void typeTalent(History&, int box, const char* text)
{
    Form3->Edit[box]->selectAll();
    QTest::keyClicks(Form3->Edit[box], text);
}

const Step kSteps[] = {
    {"RollButton", {}, [](History& t) { Form1->Button1->Click(); }, "Werte würfeln"},
    {"RollByEsc", {}, [](History& t) { QTest::keyClick(Form1->grok, Qt::Key_Escape); }, "Werte würfeln"},
    {"CalculateButton", [](History& t) { typeAtEnd(Form1->bbek, "3"); }, [](History& t) { Form1->Button2->Click(); },
     "Berechnen"},
    {"CalculateMenu", [](History& t) { Form1->Button1->Click(); }, [](History& t) { Form1->Berechnen1->Click(); },
     "Berechnen"},
    {"NewSheet", {}, [](History& t) { Form1->Neu1->Click(); }, "Neu"},
    {"LoadFromMenu",
     [](History& t) {
         t.dlg().files.push_back(t.at("kld/other.kld"));
         Form1->Talente1->Click();
         typeTalent(t, 3, "9");
         Form3->Exit1->Click();
         Form1->Speichern1->Click();
         Form1->Neu1->Click();
     },
     [](History& t) {
         t.dlg().files.push_back(t.at("kld/other.kld"));
         Form1->Laden1->Click();
     },
     "Laden"},
    {"LoadFromCommandLine",
     [](History& t) {
         t.dlg().files.push_back(t.at("kld/other.kld"));
         Form1->Speichern1->Click();
         Form1->Button1->Click();
     },
     [](History& t) { kld::openHero(t.at("kld/other.kld")); }, "Laden"},
    {"ClassPicked", {}, [](History&) { pick(Form1->heldtk, 7); }, "Klasse wählen"},
    {"TalentsStored",
     [](History& t) {
         Form1->Talente1->Click();
         typeTalent(t, 0, "7");
         // The open window shows the new sheet's zeros, which "&Exit" makes its values.
         Form1->Neu1->Click();
     },
     [](History&) { Form3->Exit1->Click(); }, "Talente übernehmen"},
    {"TalentsZeroed",
     [](History& t) {
         Form1->Talente1->Click();
         typeTalent(t, 1, "5");
         Form3->Exit1->Click();
         Form1->Neu1->Click();
     },
     [](History& t) { Form1->Talente1->Click(); }, "Talente"},
    {"NewSheetWithTalentsShown",
     [](History& t) {
         Form1->Talente1->Click();
         activateFromMainWindow();
         typeTalent(t, 2, "4");
     },
     [](History&) { Form1->Neu1->Click(); }, "Neu"},
};

class SheetStep : public History, public ::testing::WithParamInterface<Step> {};

// After each step, undo brings back the whole state before it, and a save then
// writes what a save before the step wrote; redo brings back the state after it.
TEST_P(SheetStep, UndoAndRedo)
{
    start();
    draws.values = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    fillAndCalculate();
    if (GetParam().setUp) GetParam().setUp(*this);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    const kld::SheetState unsaved = state();
    const std::string bytesBefore = savedBytes();
    ASSERT_EQ(sheetOnly(state()), sheetOnly(unsaved)) << "a save changed the sheet";
    const kld::SheetState before = state();

    GetParam().run(*this);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    const kld::SheetState after = state();
    ASSERT_NE(sheetOnly(after), sheetOnly(before)) << "the step changed nothing";
    EXPECT_EQ(menuText(f1->Rueckgaengig1), std::string("&Rückgängig: ") + GetParam().shown);
    EXPECT_TRUE(f1->Rueckgaengig1->Action()->isEnabled());
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled());

    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(savedBytes(), bytesBefore);
    EXPECT_EQ(menuText(f1->Wiederherstellen1), std::string("&Wiederherstellen: ") + GetParam().shown);

    draws.values.clear(); // a roll again would draw zeros
    f1->Wiederherstellen1->Click();
    EXPECT_EQ(sheetOnly(state()), sheetOnly(after));
    EXPECT_EQ(state().files.open, after.files.open);
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled());
    EXPECT_EQ(menuText(f1->Wiederherstellen1), "&Wiederherstellen");
}

INSTANTIATE_TEST_SUITE_P(Table, SheetStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed values survive any sequence of undo and redo. Typing before a step is a
// step of its own; typing after an undo ends the steps to redo, and Strg+Y then
// keeps it; Strg+Z takes it back first.
TEST_F(History, NothingTypedIsLost)
{
    start();
    const kld::SheetState fresh = state();
    typeAtEnd(f1->aussk, "5");
    typeAtEnd(f1->bkfk, "2");
    typeInto(f1->schik, "Adel");
    const kld::SheetState typedOnly = state();
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Eingabe");
    f1->zufnk->click();
    const kld::SheetState typed = state();
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Klasse zufällig");
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::keyClick(f1->aussk, Qt::Key_Escape);
    const kld::SheetState rolled = state();
    ASSERT_NE(rolled, typed);

    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typed);
    EXPECT_EQ(f1->aussk->Text(), "125");
    EXPECT_FALSE(f1->zufjk->Checked());
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Klasse zufällig");
    ASSERT_TRUE(f1->Wiederherstellen1->Action()->isEnabled());

    typeAtEnd(f1->brz1k, "4");
    const kld::SheetState typedAfterUndo = state();
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled()) << "typing after an undo ends the steps to redo";
    EXPECT_EQ(menuText(f1->Wiederherstellen1), "&Wiederherstellen");
    f1->Wiederherstellen1->Click();
    EXPECT_EQ(state(), typedAfterUndo) << "a redo threw the typing away";

    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typed) << "the typing after the undo is taken back first";
    f1->Wiederherstellen1->Click();
    EXPECT_EQ(state(), typedAfterUndo);
    f1->Rueckgaengig1->Click();
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typedOnly);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), fresh);
    EXPECT_FALSE(f1->Rueckgaengig1->Action()->isEnabled());

    // The history's own undo, outside any handler, takes typing back first too,
    // and leaves it to redo.
    typeAtEnd(f1->gek, "1");
    f1->History()->undo();
    EXPECT_EQ(state(), fresh);
    EXPECT_TRUE(f1->History()->canRedo());
    EXPECT_FALSE(f1->History()->canUndo());
}

// A change after a step, whatever the element: after a load, Strg+Z takes back
// that change first and the load second; the same change after an undo ends the
// steps to redo. A pick and a click are steps; typing becomes one before the next
// step or undo.
struct Change {
    const char* name;
    std::function<void(TForm1*)> make;
    const char* shown;
};

class ChangeBetweenSteps : public History, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangeBetweenSteps, IsAStepOfItsOwn)
{
    start();
    fillAndCalculate();
    dialogs.files.push_back(path("kld/held.kld"));
    f1->Speichern1->Click();
    f1->Neu1->Click();
    const kld::SheetState beforeLoad = state();
    dialogs.files.push_back(path("kld/held.kld"));
    f1->Laden1->Click();
    const kld::SheetState loaded = state();
    ASSERT_NE(loaded, beforeLoad);

    GetParam().make(f1);
    const kld::SheetState changed = state();
    ASSERT_NE(changed, loaded) << "the change changed nothing";
    f1->activateWindow();
    f1->Button2->setFocus();
    processEvents();
    QTest::keyClick(f1->Button2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), loaded);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Laden");
    EXPECT_EQ(menuText(f1->Wiederherstellen1), std::string("&Wiederherstellen: ") + GetParam().shown);

    GetParam().make(f1);
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled());
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), loaded);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), beforeLoad);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeBetweenSteps,
    ::testing::Values(Change{"TypedIntoAField", [](TForm1* f) { typeAtEnd(f->bbek, "7"); }, "Eingabe"},
                      Change{"GenderPicked", [](TForm1* f) { pick(f->gesk, 1 - f->gesk->ItemIndex()); },
                             "Geschlecht wählen"},
                      Change{"GenderTyped", [](TForm1* f) { typeInto(f->gesk, "weib"); }, "Geschlecht wählen"},
                      Change{"FigurePicked", [](TForm1* f) { pick(f->figc, (f->figc->ItemIndex() + 1) % 3); },
                             "Figur wählen"},
                      Change{"RadioButton", [](TForm1* f) { (f->zufjk->Checked() ? f->zufnk : f->zufjk)->click(); },
                             "Klasse zufällig"},
                      Change{"TalentTyped",
                             [](TForm1*) {
                                 Form3->Edit[4]->selectAll();
                                 QTest::keyClicks(Form3->Edit[4], "3");
                             },
                             "Eingabe"}),
    [](const auto& info) { return std::string(info.param.name); });

// A class typed into the class list, key by key, is one step, finished when the
// focus leaves the list; a pick is one step.
TEST_F(History, AClassTypedIsOneStep)
{
    start();
    f1->activateWindow();
    const kld::SheetState fresh = state();
    f1->heldtk->setFocus();
    processEvents();
    typeInto(f1->heldtk, "Barbar");
    ASSERT_EQ(f1->heldtk->ItemIndex(), 2);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Klasse wählen");
    f1->aussk->setFocus();
    processEvents();
    const kld::SheetState typedClass = state();
    typeAtEnd(f1->aussk, "3");
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typedClass) << "the class and the typing after it were one step";
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), fresh);
    EXPECT_FALSE(f1->Rueckgaengig1->Action()->isEnabled());

    pick(f1->heldtk, 5);
    pick(f1->heldtk, 6);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(f1->heldtk->ItemIndex(), 5);
    EXPECT_TRUE(f1->Rueckgaengig1->Action()->isEnabled());
}

// One click on "&Talente" after "Neu" is one step, the talents window's refill
// on its activation included.
TEST_F(History, OneClickOnTalenteIsOneStep)
{
    start();
    f1->Talente1->Click();
    typeTalent(*this, 1, "5");
    Form3->Exit1->Click();
    f1->Neu1->Click();
    const kld::SheetState fresh = state();
    const size_t steps = f1->History()->undoSteps();
    f1->Talente1->Click();
    // The window system activates the window just shown.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Form3, &activate);
    ASSERT_EQ(Form3->Edit[1]->Text(), "0");
    EXPECT_EQ(f1->History()->undoSteps(), steps + 1);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Talente");
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), fresh);
    // Coming to the window from the main window later keeps what was typed,
    // which is a step of its own.
    f1->Wiederherstellen1->Click();
    typeTalent(*this, 2, "4");
    const size_t typed = f1->History()->undoSteps();
    activateFromMainWindow();
    EXPECT_EQ(Form3->Edit[2]->Text(), "4");
    EXPECT_EQ(f1->History()->undoSteps(), typed + 1);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Eingabe");
}

// The weight bonus and height that a roll without a gender writes back are part
// of the sheet: an undo takes them back, a sheet from the journal brings its own.
TEST_F(History, StoredWeightBonusAndHeightGoBackWithTheSheet)
{
    kld::SheetState left;
    left.controls = kld::startSheet();
    left.controls[kld::Edit::aussk] = "18";
    left.werte.bgew = 7;
    left.werte.gro = 181;
    writeFile("state/kld-zurez/journal-1-11.kldj", kld::journalBytes({1700000000, left}));
    start();
    const auto rollWithoutGender = [&] {
        f1->gesk->lineEdit()->selectAll();
        QTest::keyClick(f1->gesk->lineEdit(), Qt::Key_Backspace);
        ASSERT_EQ(f1->gesk->ItemIndex(), -1);
        draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        f1->Button1->Click();
    };
    pick(f1->gesk, 0);
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    f1->Button1->Click();
    ASSERT_NE(f1->grok->Text(), "0");
    f1->Rueckgaengig1->Click();
    rollWithoutGender();
    EXPECT_EQ(f1->bgewk->Text(), "0");
    EXPECT_EQ(f1->grok->Text(), "0");

    f1->ZuletztBearbeitet1->OnPopup();
    f1->ZuletztBearbeitet1->Submenu()->actions().at(0)->trigger();
    ASSERT_EQ(f1->aussk->Text(), "18");
    rollWithoutGender();
    EXPECT_EQ(f1->bgewk->Text(), "7");
    EXPECT_EQ(f1->grok->Text(), "181");
}

// Undoing a load leaves the dialogs proposing what they proposed before, and the
// copied text names the file the sheet holds again; a save since keeps its name.
TEST_F(History, UndoingALoadGivesBackTheFilesBehindTheSheet)
{
    start();
    fillAndCalculate();
    dialogs.files.push_back(path("kld/B.kld"));
    f1->Speichern1->Click();
    draws.values = {5, 5, 5, 5, 5, 5, 5};
    f1->Button1->Click();
    f1->Button2->Click();
    dialogs.files.push_back(path("kld/A.kld"));
    f1->Speichern1->Click();
    dialogs.files.push_back(path("kld/B.kld"));
    f1->Laden1->Click();
    ASSERT_EQ(f1->aussk->Text(), "12");
    dialogs.files.push_back(path("kld/A.kld"));
    f1->Laden1->Click();
    ASSERT_EQ(f1->aussk->Text(), "17");
    f1->Rueckgaengig1->Click();
    ASSERT_EQ(f1->aussk->Text(), "12");

    const auto proposed = [&](vcl::TMenuItem* command) {
        dialogs.fileRequests.clear();
        command->Click();
        return dialogs.fileRequests.empty() ? std::string("-") : dialogs.fileRequests.back().fileName;
    };
    EXPECT_EQ(proposed(f1->Laden1), path("kld/B.kld"));
    EXPECT_EQ(proposed(f1->AlsPDFspeichern1), path("kld/B.pdf"));
    f1->AlsTextkopieren1->Click();
    const std::string text = vcl::Clipboard()->AsText();
    EXPECT_NE(text.find("Datei: B.kld\n"), std::string::npos) << text;

    // A save after the load keeps its name when the load is undone.
    dialogs.files.push_back(path("kld/A.kld"));
    f1->Laden1->Click();
    dialogs.files.push_back(path("kld/C.kld"));
    f1->Speichern1->Click();
    typeAtEnd(f1->bbek, "1");
    f1->Rueckgaengig1->Click();
    ASSERT_EQ(f1->aussk->Text(), "17") << "the typing after the save was undone first";
    EXPECT_EQ(proposed(f1->Speichern1), path("kld/C.kld"));
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(proposed(f1->Speichern1), path("kld/C.kld"));
}

// More steps than a player makes in a long evening are all kept, up to the last
// thousand: the oldest go.
TEST_F(History, KeepsAThousandSteps)
{
    start();
    const int rolls = static_cast<int>(kld::SheetHistory::kMaxSteps) + 5;
    for (int i = 0; i < rolls; ++i) {
        // The first base values count the rolls in eights: every roll differs from the one before.
        draws.values = {i % 8, (i / 8) % 8, (i / 64) % 8, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        f1->Button1->Click();
    }
    EXPECT_EQ(f1->History()->undoSteps(), kld::SheetHistory::kMaxSteps);
    size_t undone = 0;
    while (f1->Rueckgaengig1->Action()->isEnabled() && undone < 2 * kld::SheetHistory::kMaxSteps) {
        f1->Rueckgaengig1->Click();
        ++undone;
    }
    EXPECT_EQ(undone, kld::SheetHistory::kMaxSteps);
    // The sheet after the fifth roll (i = 4): the four before it and the start are gone.
    EXPECT_EQ(f1->aussk->Text(), "16");
    EXPECT_EQ(f1->klk->Text(), "12");
}

// Strg+Z and Strg+Y in an entry field or a list are the sheet's undo and redo:
// typing there is a step of the sheet ("Eingabe"), and the field keeps no undo
// of its own beside it, also when it still has typing of its own after a step.
TEST_F(History, UndoKeysInAFieldAreTheSheets)
{
    start();
    f1->activateWindow();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f1->Button1->Click();
    const kld::SheetState rolled = state();
    f1->klk->setFocus();
    processEvents();
    typeAtEnd(f1->klk, "9");
    const kld::SheetState typed = state();
    pick(f1->gesk, 1);
    const kld::SheetState picked = state();
    f1->klk->setFocus();
    processEvents();
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), typed) << "the field's own undo ran instead of the sheet's";
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), rolled) << "the typing was not the step before";
    QTest::keyClick(f1->klk, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state(), typed);
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), picked);

    // Typing not yet a step is taken back by the sheet too, and comes back with Strg+Y.
    typeAtEnd(f1->klk, "1");
    const kld::SheetState typedAgain = state();
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), picked);
    EXPECT_EQ(menuText(f1->Wiederherstellen1), "&Wiederherstellen: Eingabe");
    QTest::keyClick(f1->klk, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state(), typedAgain);

    // The same keys in a list.
    f1->heldtk->setFocus();
    processEvents();
    QTest::keyClick(f1->heldtk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), picked);
    QTest::keyClick(f1->heldtk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), typed);
    QTest::keyClick(f1->heldtk, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), picked);
}

// The context menu of an entry field and of a list offers the sheet's undo and
// redo under their names, and no undo of the field's own.
TEST_F(History, FieldMenusOfferTheSheetsUndo)
{
    start();
    f1->activateWindow();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f1->Button1->Click();
    f1->klk->setFocus();
    processEvents();
    typeAtEnd(f1->klk, "9");
    const std::string typed = f1->klk->Text();
    pick(f1->gesk, 1);
    for (QWidget* field : {static_cast<QWidget*>(f1->klk), static_cast<QWidget*>(f1->heldtk)}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(field, &event);
        processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        EXPECT_TRUE(actions.contains(f1->Rueckgaengig1->Action()));
        EXPECT_TRUE(actions.contains(f1->Wiederherstellen1->Action()));
        for (QAction* a : actions) {
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            EXPECT_TRUE(caption != QLineEdit::tr("&Undo") && caption != QLineEdit::tr("&Redo")) << a->text().toStdString();
        }
        menu->close();
        processEvents();
    }
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Geschlecht wählen");
    f1->Rueckgaengig1->Action()->trigger();
    EXPECT_EQ(f1->gesk->ItemIndex(), 0);
    EXPECT_EQ(f1->klk->Text(), typed);
}

// Typed talents are the sheet's: the activation keeps them, and Strg+Z in the
// talents window takes the typing back, box and value, as one step.
TEST_F(History, UndoKeyInTheTalentsWindowTakesTypedTalentsBack)
{
    start();
    f1->Talente1->Click();
    Form3->activateWindow();
    activateFromMainWindow();
    typeTalent(*this, 5, "6");
    typeTalent(*this, 6, "17");
    activateFromMainWindow();
    ASSERT_EQ(Form3->Edit[5]->Text(), "6");
    ASSERT_EQ(KldU3::tal.talwerte[6], 17);
    Form3->Edit[5]->setFocus();
    processEvents();
    QTest::keyClick(Form3->Edit[5], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form3->Edit[5]->Text(), "0");
    EXPECT_EQ(Form3->Edit[6]->Text(), "0");
    EXPECT_EQ(KldU3::tal.talwerte[5], 0);
    EXPECT_EQ(KldU3::tal.talwerte[6], 0);
    QTest::keyClick(Form3->Edit[5], Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form3->Edit[6]->Text(), "17");
    EXPECT_EQ(KldU3::tal.talwerte[6], 17);
}

// Saving and other commands that leave the sheet as it is make no step; a
// restore never runs a change handler.
TEST_F(History, CommandsThatChangeNothingAreNoSteps)
{
    start();
    fillAndCalculate();
    int changes = 0;
    f1->heldtk->OnChange = [&] { ++changes; };
    f1->Button2->Click(); // calculated again: the same values
    dialogs.files.push_back(path("kld/a.kld"));
    f1->Speichern1->Click();
    f1->Button5->Click(); // the greeting box
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // One undo takes back the first "Berechnen", a second one the class.
    f1->Rueckgaengig1->Click();
    EXPECT_FALSE(KldU4::werte.berechnet);
    EXPECT_EQ(f1->heldtk->ItemIndex(), 3);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(f1->heldtk->ItemIndex(), -1);
    EXPECT_EQ(f1->heldtk->Text(), "Klasse");
    EXPECT_EQ(changes, 0);
}

// The journal follows the sheet a moment after each change, and the sheets that
// ended runs left behind are offered newest first; damaged, foreign and live
// ones are not. Choosing one brings it back as a step.
TEST_F(History, JournalAndSheetsLeftBehind)
{
    // The times are shown in the local time of the zone set here.
    const ZoneForTest utc("UTC");
    kld::SheetState older = kld::SheetState{};
    older.controls = kld::startSheet();
    older.controls.select(kld::List::heldtk, 3);
    older.controls[kld::Edit::aussk] = "17";
    kld::SheetState newer = older;
    newer.controls.select(kld::List::heldtk, 2);
    newer.talents.talwerte[0] = 9;
    newer.talentBoxes.fill("0");
    newer.talentBoxes[0] = "9";
    // The files behind the sheet come back with it: what the dialogs proposed.
    newer.files.save = {path("kld/Alrik.kld"), 0};
    newer.files.pdf = {path("kld/Alrik.pdf"), 0};
    writeFile("state/kld-zurez/journal-1-11.kldj", kld::journalBytes({1700000000, older}));
    writeFile("state/kld-zurez/journal-2-22.kldj", kld::journalBytes({1700003600, newer}));
    std::string damaged = kld::journalBytes({1700007200, newer});
    damaged[damaged.size() / 2] ^= 1;
    writeFile("state/kld-zurez/journal-3-33.kldj", damaged);
    writeFile("state/kld-zurez/journal-4-44.kldj", "foreign");
    // One that a running program holds.
    writeFile("state/kld-zurez/journal-5-55.kldj", kld::journalBytes({1700010000, newer}));
    QLockFile live(QString::fromStdString(path("state/kld-zurez/journal-5-55.kldj.lock")));
    ASSERT_TRUE(live.tryLock(0));
    std::filesystem::last_write_time(path("state/kld-zurez/journal-1-11.kldj"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    start();
    kld::SheetHistory* history = f1->History();
    ASSERT_NE(history, nullptr);
    ASSERT_FALSE(history->journalPath().isEmpty());

    f1->ZuletztBearbeitet1->OnPopup();
    const QList<QAction*> entries = f1->ZuletztBearbeitet1->Submenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    // (The whole caption is the entry's tip; on a narrow screen the entry shows it shortened.)
    EXPECT_EQ(entries[0]->toolTip().toStdString(), "14.11.2023 23:13 – ungespeicherter Bogen: Barbar, AUSS 17, KL 12, WEI 12, TAK 12, AU 12, KK 12, GE 12");
    EXPECT_EQ(entries[1]->toolTip().toStdString(), "14.11.2023 22:13 – ungespeicherter Bogen: Barde, AUSS 17, KL 12, WEI 12, TAK 12, AU 12, KK 12, GE 12");

    entries[0]->trigger();
    EXPECT_EQ(state(), newer);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Bogen zurückholen");
    // A moment later the journal of this run holds the sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(history->journalPath()); }, 3000));
    const auto written = kld::SheetHistory::readJournal(history->journalPath());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->state, newer);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(f1->heldtk->Text(), "Klasse");

    // Typing alone is written too.
    typeAtEnd(f1->grok, "x");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto now = kld::SheetHistory::readJournal(history->journalPath());
            return now && now->state == state();
        },
        3000));
}

// A player who types without a pause still has the sheet in the journal within
// the journal's interval: keys come every fifth of it, for up to four intervals,
// and the journal must be there before the typing ends.
TEST_F(History, JournalIsWrittenWhileThePlayerTypesWithoutPause)
{
    start();
    kld::SheetHistory* history = f1->History();
    ASSERT_FALSE(history->journalPath().isEmpty());
    constexpr int kKeys = 20;
    int typed = 0;
    while (typed < kKeys && !QFile::exists(history->journalPath())) {
        typeAtEnd(f1->grok, "1");
        ++typed;
        QTest::qWait(kld::SheetHistory::kJournalDelayMs / 5);
    }
    ASSERT_LT(typed, kKeys) << "no journal while the player typed";
    const auto written = kld::SheetHistory::readJournal(history->journalPath());
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->state.controls[kld::Edit::grok].find('1'), std::string::npos);
}

// A running program's journal is never taken over by another program, however
// long the first has been running: its lock is a year old here.
TEST_F(History, RunningProgramsJournalIsNeverTakenOver)
{
    kld::SheetState other = kld::SheetState{};
    other.controls = kld::startSheet();
    other.controls[kld::Edit::aussk] = "17";
    const std::string journal = "state/kld-zurez/journal-5-55.kldj";
    writeFile(journal, kld::journalBytes({1700010000, other}));
    // The lock of a program that is running (this one), as a file system without
    // file locks (a network home folder) leaves it: its content alone tells.
    std::string lockBytes;
    {
        QLockFile probe(QString::fromStdString(path(journal + ".lock")));
        ASSERT_TRUE(probe.tryLock(0));
        lockBytes = readFile(journal + ".lock");
    }
    writeFile(journal + ".lock", lockBytes);
    const auto yearAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(path(journal + ".lock"), yearAgo);
    std::filesystem::last_write_time(path(journal), yearAgo);
    start();
    kld::SheetHistory* history = f1->History();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->leftBehind().empty()) << "the running program's sheet was offered";
    f1->grok->SetText("181");
    history->writeJournal();
    EXPECT_EQ(readFile(journal + ".lock"), lockBytes);
    EXPECT_EQ(readFile(journal), kld::journalBytes({1700010000, other}));
    EXPECT_NE(history->journalPath().toStdString(), path(journal));
}

// A journal whose program ended without closing (its lock file still there, here
// one that a power cut left without an owner) is offered at the next start in
// one question that names the hero's file and the time; "Ja" brings it back as
// one step. The next start does not ask again.
TEST_F(History, SheetLeftByACrashIsOfferedOnce)
{
    const ZoneForTest utc("UTC");
    kld::SheetState kept = kld::SheetState{};
    kept.controls = kld::startSheet();
    kept.controls.select(kld::List::heldtk, 3);
    kept.controls[kld::Edit::aussk] = "17";
    kept.talentBoxes.fill("0");
    kept.files.hero = path("kld/Alrik.kld");
    const std::string journal = "state/kld-zurez/journal-7-77.kldj";
    writeFile(journal, kld::journalBytes({1700000000, kept}));
    writeFile(journal + ".lock", "");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path(journal + ".lock"), old);
    // A journal of a run that closed (no lock file) is no crash.
    writeFile("state/kld-zurez/journal-8-88.kldj", kld::journalBytes({1700000100, kept}));
    start();
    const kld::SheetState fresh = state();
    dialogs.answers = {vcl::MsgResult::Yes};
    // As the program asks at start: one handler, one step.
    vcl::dispatch([&] { f1->OfferKeptSheet(); }, "Bogen zurückholen");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Bogen wiederherstellen?");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Kld-Zurez wurde zuletzt nicht ordnungsgemäß beendet. Aufbewahrt ist: Alrik.kld, Stand 14.11.2023 "
              "22:13.\n\nDiesen Bogen wiederherstellen? Mit „Nein“ bleibt er unter Datei → „Zuletzt bearbeitet“.");
    EXPECT_EQ(f1->aussk->Text(), "17");
    EXPECT_EQ(f1->heldtk->ItemIndex(), 3);
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Bogen zurückholen");
    f1->Rueckgaengig1->Click();
    EXPECT_TRUE(kld::sameSheet(state(), fresh)) << "more than one step";

    app.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    processEvents();
    start();
    f1->OfferKeptSheet();
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "asked again";
}

// "Zuletzt bearbeitet" offers what the player may want back: not the sheet of a
// run whose roll was undone back to the start, a sheet restored and closed again
// once, and "keine Klasse" where no class is chosen.
TEST_F(History, LeftBehindOffersWhatThePlayerMayWantBack)
{
    const auto restart = [&] {
        app.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        processEvents();
        start();
    };
    const auto offered = [&] {
        f1->ZuletztBearbeitet1->OnPopup();
        std::vector<std::string> captions;
        for (QAction* a : f1->ZuletztBearbeitet1->Submenu()->actions())
            if (a->isEnabled()) captions.push_back(a->toolTip().toStdString().substr(21));
        return captions;
    };
    start();
    draws.values = {5, 5, 5, 5, 5, 5, 5};
    f1->Button1->Click();
    f1->History()->writeJournal();
    f1->Rueckgaengig1->Click();
    f1->History()->writeJournal();
    restart();
    EXPECT_EQ(offered(), std::vector<std::string>{}) << "the start sheet";

    typeAtEnd(f1->aussk, "5");
    f1->History()->writeJournal();
    restart();
    ASSERT_EQ(offered(), std::vector<std::string>{"ungespeicherter Bogen: keine Klasse, AUSS 125, KL 12, WEI 12, TAK 12, AU 12, KK 12, GE 12"});
    f1->ZuletztBearbeitet1->Submenu()->actions().at(0)->trigger();
    ASSERT_EQ(f1->aussk->Text(), "125");
    f1->History()->writeJournal();
    restart();
    EXPECT_EQ(offered(), std::vector<std::string>{"ungespeicherter Bogen: keine Klasse, AUSS 125, KL 12, WEI 12, TAK 12, AU 12, KK 12, GE 12"}) << "offered twice";
}

// At most ten left-behind sheets are kept; the oldest go at the next start.
TEST_F(History, KeepsTenSheetsLeftBehind)
{
    kld::SheetState s;
    s.controls = kld::startSheet();
    for (int i = 0; i < 13; ++i) {
        s.controls[kld::Edit::aussk] = std::to_string(i);
        const std::string name = "state/kld-zurez/journal-" + std::to_string(i) + "-1.kldj";
        writeFile(name, kld::journalBytes({1700000000 + i, s}));
        std::filesystem::last_write_time(path(name), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::minutes(60 - i));
    }
    start();
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stateDir())) left += entry.path().extension() == ".kldj";
    EXPECT_EQ(left, 10u);
    EXPECT_FALSE(std::filesystem::exists(path("state/kld-zurez/journal-0-1.kldj")));
    EXPECT_TRUE(std::filesystem::exists(path("state/kld-zurez/journal-3-1.kldj")));
    EXPECT_EQ(f1->History()->leftBehind().size(), 10u);
}

// A state folder that cannot be made costs only the journal: the steps are
// still undone, and no message box appears.
TEST_F(History, UnwritableStateFolderCostsOnlyTheJournal)
{
    writeFile("state", "a file where the folder should be");
    start();
    EXPECT_TRUE(f1->History()->journalPath().isEmpty());
    f1->Button1->Click();
    QTest::qWait(kld::SheetHistory::kJournalDelayMs + 100);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(f1->aussk->Text(), "12");
    f1->ZuletztBearbeitet1->OnPopup();
    EXPECT_FALSE(f1->ZuletztBearbeitet1->Submenu()->actions().at(0)->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Heroes saved or loaded are listed newest first; one that has gone is greyed
// out; choosing one loads it as "&Laden" does. The desktop's recent files get
// each of them with the hero's file type.
TEST_F(History, HeroesSavedOrLoadedLast)
{
    start();
    fillAndCalculate();
    for (const char* name : {"kld/a.kld", "kld/b&c.kld", "kld/a.kld"}) {
        dialogs.files.push_back(path(name));
        dialogs.answers.push_back(vcl::MsgResult::Yes);
        f1->Speichern1->Click();
    }
    std::filesystem::copy_file(path("kld/a.kld"), path("kld/gone.kld"));
    dialogs.files.push_back(path("kld/gone.kld"));
    f1->Laden1->Click();
    std::filesystem::remove(path("kld/gone.kld"));
    f1->ZuletztGeoeffnet1->OnPopup();
    const QList<QAction*> entries = f1->ZuletztGeoeffnet1->Submenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    // Each entry's tip is the hero's whole path; its caption shows an "&" as itself.
    EXPECT_EQ(entries[0]->toolTip().toStdString(), path("kld/gone.kld"));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->toolTip().toStdString(), path("kld/a.kld"));
    EXPECT_EQ(entries[2]->toolTip().toStdString(), path("kld/b&c.kld"));
    EXPECT_TRUE(entries[2]->text().endsWith(QStringLiteral("/b&&c.kld"))) << entries[2]->text().toStdString();
    EXPECT_TRUE(entries[2]->isEnabled());

    f1->Neu1->Click();
    entries[1]->trigger();
    EXPECT_EQ(f1->heldtk->Text(), "Barde");
    EXPECT_EQ(f1->OpenDialog1.FileName, path("kld/a.kld"));
    EXPECT_EQ(menuText(f1->Rueckgaengig1), "&Rückgängig: Laden");

    const std::string xbel = readFile(recentlyUsed());
    EXPECT_NE(xbel.find("file://" + path("kld/a.kld")), std::string::npos);
    EXPECT_NE(xbel.find("file://" + path("kld/b&amp;c.kld")), std::string::npos) << xbel;
    EXPECT_NE(xbel.find("application/x-kelderon-held"), std::string::npos);
    EXPECT_NE(xbel.find("Kld-Zurez"), std::string::npos);
}

// A long name is shortened in its middle so that the menu takes at most a third
// of the screen's width; the entry's tip holds the whole path.
TEST_F(History, LongHeroNamesAreShortenedInTheMenu)
{
    // A desktop with a font of its own for menus (as GTK's theme gives them).
    const QFont appFont = QApplication::font();
    QFont menuFont = appFont;
    menuFont.setPixelSize(17);
    QApplication::setFont(menuFont, "QMenu");
    const auto restore = qScopeGuard([&] { QApplication::setFont(appFont, "QMenu"); });
    start();
    fillAndCalculate();
    std::filesystem::create_directories(path("kld"));
    const std::string longName = path("kld/" + std::string(246, 'x') + ".kld");
    ASSERT_EQ(longName.size() - path("kld/").size(), 250u);
    for (const std::string& name : {longName, path("kld/a.kld")}) {
        dialogs.files.push_back(name);
        f1->Speichern1->Click();
    }
    QMenu* menu = f1->ZuletztGeoeffnet1->Submenu();
    f1->ZuletztGeoeffnet1->OnPopup();
    menu->popup(QPoint(0, 0));
    processEvents();
    const int third = menu->screen()->geometry().width() / 3;
    EXPECT_LE(menu->width(), third);
    // Not cut further than the third needs: the menu fills most of it.
    EXPECT_GE(menu->width(), third - QFontMetrics(menu->font()).horizontalAdvance(QStringLiteral("xxxx")));
    menu->close();
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    const QString shown = entries[1]->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(path("kld").substr(0, 4))));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("xx.kld")));
    EXPECT_EQ(entries[1]->toolTip().toStdString(), longName);
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(entries[0]->toolTip().toStdString(), path("kld/a.kld"));
}

} // namespace
} // namespace kldtest
