// Undo and redo of the sheet's steps, the journal of the sheet and the heroes
// saved or loaded last, through the main window and the talents window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <functional>

#include "app/sheethistory.h"
#include "app/startup.h"
#include "support/program_fixture.h"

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
    {"TalentsRefilled",
     [](History& t) {
         Form1->Talente1->Click();
         activateFromMainWindow();
         typeTalent(t, 2, "4");
     },
     [](History&) { activateFromMainWindow(); }, "Talente anzeigen"},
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
    const kld::SheetState before = state();
    const std::string bytesBefore = savedBytes();
    ASSERT_EQ(state(), before) << "a save changed the sheet";

    GetParam().run(*this);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    const kld::SheetState after = state();
    ASSERT_NE(after, before) << "the step changed nothing";
    EXPECT_EQ(menuText(f1->Rueckgaengig1), std::string("&Rückgängig: ") + GetParam().shown);
    EXPECT_TRUE(f1->Rueckgaengig1->Action()->isEnabled());
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled());

    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(savedBytes(), bytesBefore);
    EXPECT_EQ(menuText(f1->Wiederherstellen1), std::string("&Wiederherstellen: ") + GetParam().shown);

    draws.values.clear(); // a roll again would draw zeros
    f1->Wiederherstellen1->Click();
    EXPECT_EQ(state(), after);
    EXPECT_FALSE(f1->Wiederherstellen1->Action()->isEnabled());
    EXPECT_EQ(menuText(f1->Wiederherstellen1), "&Wiederherstellen");
}

INSTANTIATE_TEST_SUITE_P(Table, SheetStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed values survive any sequence of undo and redo: what was typed before a
// roll comes back with its undo, and what was typed after an undo comes back
// after the redo with the next undo.
TEST_F(History, NothingTypedIsLost)
{
    start();
    typeAtEnd(f1->aussk, "5");
    typeAtEnd(f1->bkfk, "2");
    typeInto(f1->schik, "Adel");
    f1->zufnk->click();
    const kld::SheetState typed = state();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::keyClick(f1->aussk, Qt::Key_Escape);
    const kld::SheetState rolled = state();
    ASSERT_NE(rolled, typed);

    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typed);
    EXPECT_EQ(f1->aussk->Text(), "125");
    EXPECT_FALSE(f1->zufjk->Checked());
    typeAtEnd(f1->brz1k, "4");
    const kld::SheetState typedAfterUndo = state();
    f1->Wiederherstellen1->Click();
    EXPECT_EQ(state(), rolled);
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(state(), typedAfterUndo);
    EXPECT_EQ(f1->brz1k->Text(), "04");
    EXPECT_FALSE(f1->Rueckgaengig1->Action()->isEnabled());
}

// More steps than a player makes in a long evening are all kept.
TEST_F(History, KeepsAHundredSteps)
{
    start();
    for (int i = 0; i < 120; ++i) {
        draws.values = {i % 17, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        f1->Button1->Click();
        f1->ztk->SetText(std::to_string(i));
    }
    int undone = 0;
    while (f1->Rueckgaengig1->Action()->isEnabled() && undone < 200) {
        f1->Rueckgaengig1->Click();
        ++undone;
    }
    EXPECT_EQ(undone, 120);
    EXPECT_EQ(f1->ztk->Text(), "0");
    EXPECT_EQ(f1->aussk->Text(), "12");
}

// Strg+Z undoes a field's own typing first, and the sheet's last step in a field
// without typing of its own; Strg+Y and Strg+Umschalt+Z redo.
TEST_F(History, UndoKeysInAFieldWithAndWithoutTypingOfItsOwn)
{
    start();
    f1->activateWindow();
    draws.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f1->Button1->Click();
    const kld::SheetState rolled = state();
    f1->klk->setFocus();
    processEvents();
    typeAtEnd(f1->klk, "9");
    const std::string typed = f1->klk->Text();
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), rolled) << "the field's own undo did not take back the typing";
    EXPECT_TRUE(f1->Rueckgaengig1->Action()->isEnabled()) << "the sheet's step was undone instead";
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f1->klk->Text(), typed) << "the field's own redo";
    QTest::keyClick(f1->klk, Qt::Key_Z, Qt::ControlModifier);

    // The same keys in a field with nothing of its own to undo, and in a list.
    f1->gek->setFocus();
    processEvents();
    QTest::keyClick(f1->gek, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f1->aussk->Text(), "12") << "Strg+Z did not undo the roll";
    QTest::keyClick(f1->gek, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state(), rolled);
    f1->heldtk->setFocus();
    processEvents();
    QTest::keyClick(f1->heldtk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f1->aussk->Text(), "12");
    QTest::keyClick(f1->heldtk, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), rolled);
}

// The talents window's refill throws typed values away; Strg+Z there brings them back.
TEST_F(History, UndoKeyInTheTalentsWindowBringsBackTypedTalents)
{
    start();
    f1->Talente1->Click();
    Form3->activateWindow();
    activateFromMainWindow();
    typeTalent(*this, 5, "6");
    activateFromMainWindow();
    ASSERT_EQ(Form3->Edit[5]->Text(), "0");
    Form3->Edit[5]->setFocus();
    processEvents();
    QTest::keyClick(Form3->Edit[5], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form3->Edit[5]->Text(), "6");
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
    kld::SheetState older = kld::SheetState{};
    older.controls = kld::startSheet();
    older.controls.select(kld::List::heldtk, 3);
    older.controls[kld::Edit::aussk] = "17";
    kld::SheetState newer = older;
    newer.controls.select(kld::List::heldtk, 2);
    newer.talents.talwerte[0] = 9;
    newer.talentBoxes.fill("0");
    newer.talentBoxes[0] = "9";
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
    EXPECT_EQ(entries[0]->text().toStdString(), "14.11.2023 23:13   Barbar  17 12 12 12 12 12 12");
    EXPECT_EQ(entries[1]->text().toStdString(), "14.11.2023 22:13   Barde  17 12 12 12 12 12 12");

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

// At most ten left-behind sheets are kept; the oldest go at the next start.
TEST_F(History, KeepsTenSheetsLeftBehind)
{
    kld::SheetState s;
    s.controls = kld::startSheet();
    for (int i = 0; i < 13; ++i) {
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
    EXPECT_EQ(entries[0]->text().toStdString(), path("kld/gone.kld"));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text().toStdString(), path("kld/a.kld"));
    EXPECT_EQ(entries[2]->text().toStdString(), path("kld/b&&c.kld"));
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

} // namespace
} // namespace kldtest
