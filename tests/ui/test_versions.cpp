// Earlier versions through the main window: "&Speichern" keeps what it replaces,
// "Frühere &Fassungen..." brings a version back as one undo step, a store that
// cannot keep a version asks before anything is replaced, and a hero's talent
// values stay with it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>

#include "app/sheethistory.h"
#include "files/charfile.h"
#include "platform/rtl/paths.h"
#include "state/versions.h"
#include "support/program_fixture.h"

namespace kldtest {
namespace {

class Versions : public SheetCommandTest {
protected:
    std::vector<kld::KeptVersion> kept(const std::string& name) const
    {
        return kld::VersionStore(path("share/kld-zurez")).list(path(name));
    }
    std::string talents(char first) const
    {
        std::string t(50, '\0');
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>(first + static_cast<char>(i));
        return t;
    }
};

TEST_F(Versions, ASaveKeepsTheOldHeroAndTheListBringsItBackAsOneStep)
{
    start();
    fillAndCalculate();
    save(path("held.kld"));
    const std::string first = readFile("held.kld");
    EXPECT_TRUE(kept("held.kld").empty()); // a new file replaces nothing

    f1->aussk->SetText("15");
    f1->Button2->Click();
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path("held.kld"));
    const std::string second = readFile("held.kld");
    ASSERT_NE(first, second);
    const auto versions = kept("held.kld");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].record.files[0].bytes, first);

    const size_t steps = f1->History()->undoSteps();
    dialogs.choices.push_back(0);
    f1->FruehereFassungen1->Click();
    ASSERT_EQ(dialogs.lists.size(), 1u);
    EXPECT_EQ(dialogs.lists[0].caption, "Frühere Fassungen");
    ASSERT_EQ(dialogs.lists[0].items.size(), 1u);
    const QString line = QString::fromStdString(dialogs.lists[0].items[0]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  Barde  anders: AUSS  "
                                                      "\\(ersetzt \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\)$"))
                    .match(line)
                    .hasMatch())
        << line.toStdString();
    // On the sheet, as one step; nothing written.
    EXPECT_EQ(f1->aussk->Text(), "12");
    EXPECT_EQ(readFile("held.kld"), second);
    EXPECT_EQ(f1->History()->undoSteps(), steps + 1);
    EXPECT_EQ(f1->History()->undoName(), "Frühere Fassung");
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(f1->aussk->Text(), "15");

    // Cancelled, the list changes nothing.
    f1->FruehereFassungen1->Click();
    EXPECT_EQ(dialogs.lists.size(), 2u);
    EXPECT_EQ(f1->aussk->Text(), "15");
    EXPECT_EQ(f1->History()->undoSteps(), steps);
}

// A version that holds no whole hero (kept when the hero's file was missing or
// short) is refused with a message; nothing on the sheet changes.
struct NoHeroRow {
    const char* name;
    int heroBytes; // the kept character file's size, -1: it was not there
};

const NoHeroRow kNoHeroRows[] = {
    {"heroFileMissing", -1},
    {"heroFileShort", 100},
};

class VersionWithoutHero : public Versions, public ::testing::WithParamInterface<NoHeroRow> {};

TEST_P(VersionWithoutHero, IsRefusedAndChangesNothing)
{
    start();
    fillAndCalculate();
    save(path("held.kld"));
    // What a save over a broken pair kept: no whole hero, talent values 1..50.
    std::filesystem::remove(path("held.kld"));
    if (GetParam().heroBytes >= 0) writeFile("held.kld", std::string(static_cast<size_t>(GetParam().heroBytes), '\1'));
    writeFile("held.tkl", talents(1));
    ASSERT_TRUE(kld::VersionStore(path("share/kld-zurez")).keep(kld::heroFiles(path("held.kld"))));
    writeFile("held.kld", std::string(148, '\0'));
    std::filesystem::remove(path("held.tkl"));

    f1->Button4->Click(); // "Neu": not calculated, no talent values
    f1->aussk->SetText("17");
    dialogs.boxes.clear();
    dialogs.choices.push_back(0);
    f1->FruehereFassungen1->Click();
    ASSERT_EQ(dialogs.lists.size(), 1u);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Die Fassung Nr. 1 enthält keinen Helden.");
    EXPECT_EQ(f1->aussk->Text(), "17");
    EXPECT_FALSE(KldU4::werte.berechnet);
    EXPECT_FALSE(KldU3::tal.talgesetzt);
    EXPECT_NE(f1->History()->undoName(), "Frühere Fassung");
}

INSTANTIATE_TEST_SUITE_P(Table, VersionWithoutHero, ::testing::ValuesIn(kNoHeroRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Versions, ASheetWithoutVersionsSaysSo)
{
    start();
    fillAndCalculate();
    save(path("held.kld"));
    // Saved again unchanged, the hero replaces nothing and keeps no version.
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path("held.kld"));
    dialogs.boxes.clear();
    f1->FruehereFassungen1->Click();
    EXPECT_TRUE(dialogs.lists.empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Keine früheren Fassungen von " + path("held.kld"));
}

// A store that cannot keep the version: the player is asked, with the reason,
// and only a "Ja" replaces the hero.
struct FailingStoreRow {
    const char* name;
    const char* file; // the hero, or a PDF of "Als PDF speichern..."
    vcl::MsgResult answer;
    bool replaced;
};

const FailingStoreRow kFailingStoreRows[] = {
    {"noKeepsTheOldHero", "held.kld", vcl::MsgResult::No, false},
    {"yesReplacesItAllTheSame", "held.kld", vcl::MsgResult::Yes, true},
    {"noKeepsTheOldPdf", "bogen.pdf", vcl::MsgResult::No, false},
    {"yesReplacesThePdfAllTheSame", "bogen.pdf", vcl::MsgResult::Yes, true},
};

class VersionsFailing : public Versions, public ::testing::WithParamInterface<FailingStoreRow> {};

TEST_P(VersionsFailing, TheSecondQuestionNamesTheReason)
{
    start();
    fillAndCalculate();
    std::filesystem::create_directories(path("share"));
    writeFile("share/kld-zurez", "kein Ordner");
    const std::string before = "%PDF-" + std::string(143, '\x01');
    writeFile(GetParam().file, before);
    dialogs.answers = {vcl::MsgResult::Yes, GetParam().answer};
    if (kld::hasExtension(GetParam().file, ".pdf")) {
        dialogs.files.push_back(path(GetParam().file));
        f1->AlsPDFspeichern1->Click();
    } else {
        save(path(GetParam().file));
    }
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datei überschreiben?");
    EXPECT_EQ(dialogs.boxes[1].text,
              "Die bisherige Fassung kann nicht aufbewahrt werden: Dateizugriff verweigert. Trotzdem überschreiben?");
    EXPECT_EQ(dialogs.boxes[1].buttons, vcl::MsgButtons::YesNo);
    EXPECT_EQ(readFile(GetParam().file) != before, GetParam().replaced);
    EXPECT_EQ(readFile("share/kld-zurez"), "kein Ordner");
}

INSTANTIATE_TEST_SUITE_P(Table, VersionsFailing, ::testing::ValuesIn(kFailingStoreRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Versions, APdfSavedOverAnotherKeepsIt)
{
    start();
    fillAndCalculate();
    writeFile("bogen.pdf", "%PDF-alt");
    dialogs.files.push_back(path("bogen.pdf"));
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    f1->AlsPDFspeichern1->Click();
    EXPECT_NE(readFile("bogen.pdf"), "%PDF-alt");
    const auto versions = kept("bogen.pdf");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_EQ(versions[0].record.files.size(), 1u);
    EXPECT_EQ(versions[0].record.files[0].bytes, "%PDF-alt");
}

TEST_F(Versions, AHeroLoadedWithItsTalentValuesIsSavedWithThem)
{
    start();
    fillAndCalculate();
    save(path("alrik.kld"));
    writeFile("alrik.tkl", talents(1));
    load(path("alrik.kld"));
    // The talents window was never opened in this run.
    save(path("neu.kld"));
    EXPECT_EQ(readFile("neu.tkl"), talents(1));
}

TEST_F(Versions, AHeroWithoutTalentValuesSavedOverAnotherTakesItsTalentValuesAway)
{
    start();
    fillAndCalculate();
    save(path("ohne.kld"));
    writeFile("alrik.kld", std::string(148, '\0'));
    writeFile("alrik.tkl", talents(1));
    load(path("ohne.kld"));
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(path("alrik.kld"));
    EXPECT_EQ(readFile("alrik.kld"), readFile("ohne.kld"));
    EXPECT_FALSE(kld::fileExists(path("alrik.tkl")));
    // Both files it replaced are in its version.
    const auto versions = kept("alrik.kld");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_EQ(versions[0].record.files.size(), 2u);
    EXPECT_EQ(versions[0].record.files[0].bytes, std::string(148, '\0'));
    EXPECT_EQ(versions[0].record.files[1].bytes, talents(1));
    EXPECT_EQ(versions[0].record.files[1].path, path("alrik.tkl"));

    // Brought back, the version's talent values are the sheet's again.
    dialogs.choices.push_back(0);
    f1->FruehereFassungen1->Click();
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    EXPECT_EQ(KldU3::tal.talwerte[0], 1);
    EXPECT_EQ(KldU3::tal.talwerte[49], 50);
}

} // namespace
} // namespace kldtest
