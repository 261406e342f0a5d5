// Datei → "&Speichern" and "&Laden" through the main window, with the scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "files/charfile.h"
#include "platform/rtl/paths.h"
#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

class FileCommands : public SheetCommandTest {};

std::string bytesOf(std::initializer_list<int32_t> values)
{
    kld::CharRecords r{};
    size_t i = 0;
    for (int32_t v : values) r[i++] = v;
    return kld::recordsToBytes(r);
}

TEST_F(FileCommands, SaveIsRefusedUntilCalculated)
{
    start();
    ScriptedDraws draws;
    KldU4::wuerfel = &draws;
    for (int step = 0; step < 3; ++step) {
        if (step == 1) f1->Button1->Click();     // after a roll
        if (step == 2) f1->Button4->Click();     // after "Neu"
        f1->aussk->setFocus();
        processEvents();
        f1->Speichern1->Click();
        ASSERT_EQ(dialogs.boxes.size(), static_cast<size_t>(step + 1));
        EXPECT_EQ(dialogs.boxes.back().text, "Erst \"Berechnen\"!");
        EXPECT_EQ(dialogs.boxes.back().caption, "Warnung");
        EXPECT_EQ(dialogs.boxes.back().icon, vcl::MsgIcon::Exclamation);
        EXPECT_EQ(QApplication::focusWidget(), f1->Button2);
    }
    EXPECT_TRUE(dialogs.fileRequests.empty());
}

TEST_F(FileCommands, SaveWritesTheByteExactFileAndTheDialogKeepsItsName)
{
    std::filesystem::create_directory(path("kld"));
    start();
    fillAndCalculate();
    save(path("helden/Barde")); // no such folder yet: nothing is written
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Ungültiger Dateiname.");
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const vcl::FileDialogRequest& first = dialogs.fileRequests[0];
    EXPECT_EQ(first.kind, vcl::FileDialogRequest::Kind::Save);
    EXPECT_EQ(first.filter, "Kelderon Database (*.kld)|*.kld");
    EXPECT_EQ(first.defaultExt, "kld");
    EXPECT_EQ(first.folder, path("kld"));
    EXPECT_EQ(first.fileName, "");

    // A name typed without an extension gets ".kld"; the working folder follows the file.
    save(path("kld/Barde"));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(kld::currentDir(), path("kld"));
    const std::string bytes = readFile("kld/Barde.kld");
    ASSERT_EQ(bytes.size(), 148u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x0C\0\0\0\x0C\0\0\0", 8));
    EXPECT_EQ(bytes, bytesOf({12, 12, 12, 12, 12, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 1, 1, 180, 3, 0, 0, 0, 0, 0}));
    // The talents window was never opened: no talent values file.
    EXPECT_FALSE(kld::fileExists(path("kld/Barde.tkl")));
    // The next save proposes the name confirmed last.
    dialogs.files.push_back(std::nullopt);
    f1->Speichern1->Click();
    EXPECT_EQ(dialogs.fileRequests.back().fileName, path("kld/Barde.kld"));
    EXPECT_EQ(dialogs.fileRequests.back().folder, path("kld"));
}

TEST_F(FileCommands, OverwriteNeedsAYes)
{
    start();
    fillAndCalculate();
    writeFile("held.kld", "old");
    writeFile("held.tkl", "old talents");
    f1->Talente1->Click();
    dialogs.answers.push_back(vcl::MsgResult::No);
    save(path("held.kld"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datei überschreiben?");
    EXPECT_EQ(dialogs.boxes[0].caption, "Warnung!");
    EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::YesNo);
    EXPECT_EQ(readFile("held.kld"), "old");
    EXPECT_EQ(readFile("held.tkl"), "old talents");

    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path("held.kld"));
    EXPECT_EQ(readFile("held.kld").size(), 148u);
    // The talents window was opened, so the talent values file is written too,
    // without a question of its own.
    EXPECT_EQ(readFile("held.tkl"), std::string(50, '\0'));
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(FileCommands, TalentValuesFileGetsWhatTheTalentsWindowWouldShow)
{
    start();
    f1->Talente1->Click();
    Form3->Edit[0]->SetText("7");
    Form3->Edit[49]->SetText("-1");
    Form3->Exit1->Click();
    fillAndCalculate();
    save(path("a.kld"));
    std::string expected(50, '\0');
    expected[0] = 7;
    expected[49] = static_cast<char>(0xFF);
    EXPECT_EQ(readFile("a.tkl"), expected);

    // After "Neu" the held values no longer belong to the sheet: the next hero
    // does not receive them.
    f1->Button4->Click();
    fillAndCalculate();
    save(path("b.kld"));
    EXPECT_EQ(readFile("b.tkl"), std::string(50, '\0'));
}

TEST_F(FileCommands, ShortNamesKeepTheTalentValuesFileInTheirFolder)
{
    start();
    f1->Talente1->Click();
    fillAndCalculate();
    std::filesystem::create_directory(path("kld"));
    save(path("kld/x.b"));
    EXPECT_TRUE(kld::fileExists(path("kld/x.b")));
    EXPECT_TRUE(kld::fileExists(path("kld/x.b.tkl")));
    EXPECT_FALSE(kld::fileExists(path("kld.tkl")));
}

// The talent values belong beside the file at the end of the hero's links, in
// whatever case their name is written: loaded from there, saved there, and no
// second talent values file is made.
struct PairFilesRow {
    const char* name;
    const char* hero;     // the character file
    const char* talents;  // its talent values file
    const char* link;     // a symbolic link to the hero ("" for none)
    const char* opened;   // the name the hero is loaded and saved by
    const char* notMade;  // a talent values file that must not appear
};

const PairFilesRow kPairFilesRows[] = {
    {"throughALink", "Alrik.kld", "Alrik.tkl", "Aktuell.kld", "Aktuell.kld", "Aktuell.tkl"},
    {"windowsPair", "ALRIK.KLD", "ALRIK.TKL", "", "ALRIK.KLD", "ALRIK.tkl"},
    {"mixedCase", "Alrik.kld", "Alrik.Tkl", "", "Alrik.kld", "Alrik.tkl"},
    {"linkToAWindowsPair", "ALRIK.KLD", "ALRIK.TKL", "Aktuell.kld", "Aktuell.kld", "ALRIK.tkl"},
};

class PairFiles : public SheetCommandTest, public ::testing::WithParamInterface<PairFilesRow> {};

TEST_P(PairFiles, FollowTheHero)
{
    const PairFilesRow& row = GetParam();
    start();
    std::string counting(50, '\0');
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i + 1);
    writeFile(row.hero, std::string(148, '\0'));
    writeFile(row.talents, counting);
    if (*row.link) std::filesystem::create_symlink(row.hero, path(row.link));
    load(path(row.opened));
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    EXPECT_EQ(KldU3::tal.talwerte[0], 1);
    EXPECT_EQ(KldU3::tal.talwerte[49], 50);

    // Saved with a changed talent value, the loaded file takes it.
    KldU3::tal.talwerte[0] = 9;
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path(row.opened));
    counting[0] = 9;
    EXPECT_EQ(readFile(row.talents), counting);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path(row.notMade)))) << row.notMade;
    if (*row.link) EXPECT_TRUE(std::filesystem::is_symlink(path(row.link)));
}

INSTANTIATE_TEST_SUITE_P(Table, PairFiles, ::testing::ValuesIn(kPairFilesRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct SaveFailure {
    const char* name;
    const char* field; // an entry field to spoil, or ""
    const char* text;
    bool readOnlyTarget;
    const char* message;
};

class SaveFailures : public FileCommands, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailures, LeaveTheOldFileAsItWas)
{
    const SaveFailure& c = GetParam();
    start();
    fillAndCalculate();
    writeFile("held.kld", "old");
    if (c.readOnlyTarget) ::chmod(path("held.kld").c_str(), 0444);
    if (*c.field) f1->findChild<vcl::TEdit*>(c.field)->SetText(c.text);
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path("held.kld"));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, c.message);
    EXPECT_EQ(dialogs.boxes[1].icon, vcl::MsgIcon::Stop);
    EXPECT_EQ(readFile("held.kld"), "old");
}

void PrintTo(const SaveFailure& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailures,
    ::testing::Values(SaveFailure{"readOnlyTarget", "", "", true, "Dateizugriff verweigert."},
                      SaveFailure{"trailingBlank", "bkfk", "7 ", false, "'7 ' ist kein gültiger Integerwert."},
                      SaveFailure{"emptyField", "biwk", "", false, "'' ist kein gültiger Integerwert."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, LeadingBlankIsSavedAsTheNumber)
{
    start();
    fillAndCalculate();
    f1->bkfk->SetText(" 7");
    save(path("held.kld"));
    EXPECT_EQ(kld::bytesToRecords(readFile("held.kld"))[11], 7);
}

TEST_F(FileCommands, LoadAppliesTheFileAndKeepsCommentAndDerivedPanels)
{
    start();
    pick(f1->heldtk, 0); // comment "Giftmischer"
    f1->grok->SetText("180");
    f1->Button2->Click();
    const std::string derivedStk = f1->stk->Caption();
    KldU4::werte.berechnet = false;
    kld::CharRecords r{};
    for (int i = 0; i < 7; ++i) r[i] = 20 + i;
    r[12] = -1;
    r[27] = 1;  // weiblich
    r[28] = 5;  // Landadel
    r[29] = 2;  // Breit
    r[30] = 190;
    r[31] = 27; // Magier
    writeFile("held.kld", kld::recordsToBytes(r));
    load(path("held.kld"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(KldU4::werte.berechnet);
    EXPECT_EQ(f1->aussk->Text(), "20");
    EXPECT_EQ(f1->gek->Text(), "26");
    EXPECT_EQ(f1->bstk->Text(), "-1");
    EXPECT_EQ(f1->gesk->Text(), "weiblich");
    EXPECT_EQ(f1->schik->ItemIndex(), 5);
    EXPECT_EQ(f1->figc->ItemIndex(), 2);
    EXPECT_EQ(f1->grok->Text(), "190");
    EXPECT_EQ(f1->heldtk->Text(), "Magier");
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    EXPECT_EQ(f1->Panel11->Caption(), "Giftmischer");
    EXPECT_EQ(f1->stk->Caption(), derivedStk);
    // No talent values file: the talents window shows 50 zeros.
    KldU3::tal.talwerte.fill(3);
    KldU3::tal.talgesetzt = true;
    load(path("held.kld"));
    EXPECT_FALSE(KldU3::tal.talgesetzt);
    f1->Talente1->Click();
    Form3->Button1Click();
    for (auto* e : Form3->Edit) EXPECT_EQ(e->Text(), "0");
}

TEST_F(FileCommands, LoadOfAMissingNameSaysNothingButCountsAsCalculated)
{
    start();
    load(path("gibtsnicht.kld"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(KldU4::werte.berechnet);
    EXPECT_EQ(f1->readControls(), kld::startSheet());
    // A cancelled dialog changes nothing at all.
    KldU4::werte.berechnet = false;
    f1->Laden1->Click();
    EXPECT_FALSE(KldU4::werte.berechnet);
}

TEST_F(FileCommands, ShortFilesChangeNothing)
{
    start();
    kld::CharRecords r{};
    r.fill(20);
    writeFile("kurz.kld", kld::recordsToBytes(r).substr(0, 100));
    load(path("kurz.kld"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Versuch hinter dem Dateiende zu lesen.");
    EXPECT_EQ(f1->readControls(), kld::startSheet());
    EXPECT_TRUE(KldU4::werte.berechnet);

    // A talent values file shorter than 50 bytes leaves the held values alone.
    r.fill(12);
    r[31] = 3;
    writeFile("held.kld", kld::recordsToBytes(r));
    writeFile("held.tkl", std::string(20, '\x05'));
    KldU3::tal.talwerte.fill(9);
    KldU3::tal.talgesetzt = false;
    load(path("held.kld"));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Versuch hinter dem Dateiende zu lesen.");
    EXPECT_EQ(f1->heldtk->Text(), "Barde");
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    EXPECT_EQ(KldU3::tal.talwerte[0], 9);
    EXPECT_FALSE(KldU3::tal.talgesetzt);
}

TEST_F(FileCommands, ClassRecordsOutsideTheList)
{
    start();
    kld::CharRecords r{};
    r.fill(12);
    r[31] = -1;
    writeFile("ohne.kld", kld::recordsToBytes(r));
    r[31] = 41;
    writeFile("gross.kld", kld::recordsToBytes(r));

    // -1 into a list without a chosen entry keeps its text.
    load(path("ohne.kld"));
    EXPECT_EQ(f1->heldtk->Text(), "Klasse");
    EXPECT_EQ(f1->zakon->Caption(), "KEIN ZAK");
    // With a class chosen, -1 clears it.
    pick(f1->heldtk, 3);
    load(path("ohne.kld"));
    EXPECT_EQ(f1->heldtk->ItemIndex(), -1);
    EXPECT_EQ(f1->heldtk->Text(), "");
    pick(f1->heldtk, 3);
    load(path("gross.kld"));
    EXPECT_EQ(f1->heldtk->ItemIndex(), -1);
    EXPECT_EQ(f1->zakon->Caption(), "KEIN ZAK");
}

TEST_F(FileCommands, SaveThenLoadGivesTheSameSheetAndTalents)
{
    start();
    fillAndCalculate();
    f1->bvipk->SetText("-5");
    f1->barz4k->SetText("$10");
    f1->Talente1->Click();
    Form3->Edit[10]->SetText("42");
    Form3->Exit1->Click();
    save(path("rund.kld"));
    const kld::SheetControls saved = f1->readControls();
    f1->Button4->Click();
    KldU3::tal.talwerte.fill(0);
    load(path("rund.kld"));
    kld::SheetControls expected = saved;
    expected[kld::Edit::barz4k] = "16"; // shown as decimal after the load
    for (int i = 0; i < kld::kPanelCount; ++i) expected.panels[i] = f1->readControls().panels[i];
    EXPECT_EQ(f1->readControls(), expected);
    EXPECT_EQ(KldU3::tal.talwerte[10], 42);
    EXPECT_TRUE(KldU3::tal.talgesetzt);
}

} // namespace
} // namespace kldtest
