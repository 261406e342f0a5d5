// Earlier versions through the main window: "&Speichern" keeps what it replaces,
// "Frühere &Fassungen..." brings a version back as one undo step, a store that
// cannot keep a version asks before anything is replaced, a hero's talent
// values stay with it, and all of it holds on a stick's or share's folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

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

// "&Speichern" over a hero on the folder that KLD_SAVE_FOLDER names (a USB
// stick's or a share's file system, mounted by tests/fs/run_filesystems.sh),
// else on a folder of the test's own: the hero and its talent values are
// replaced byte for byte as on the test's own disk, the old pair is kept as an
// earlier version, and the version comes back onto the sheet (and through
// kldsheet) and is saved again.
class FolderSave : public SheetCommandTest {
protected:
    static std::string readAll(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        if (!in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::set<std::string> entries(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(FolderSave, ReplacesTheHeroKeepsTheOldOneAndBringsItBack)
{
    const char* given = std::getenv("KLD_SAVE_FOLDER");
    const std::string folder = given && *given ? std::string(given) : path("stick");
    std::filesystem::create_directories(folder);
    const std::string hero = folder + "/Alrik.kld";
    const std::string talents = folder + "/Alrik.tkl";
    for (const char* name : {"Alrik.kld", "Alrik.tkl", "Zurueck.kld", "Zurueck.tkl"})
        std::filesystem::remove(folder + "/" + name);

    start();
    f1->Talente1->Click();
    Form3->Edit[0]->SetText("7");
    Form3->Edit[49]->SetText("-1");
    Form3->Exit1->Click();
    fillAndCalculate();
    // The same sheet on the test's own disk first: the sheet's file is then the hero.
    save(path("ref1.kld"));
    save(hero);
    const std::string first = readAll(hero);
    const std::string firstTalents = readAll(talents);
    ASSERT_EQ(first.size(), 148u);
    EXPECT_EQ(first, readFile("ref1.kld"));
    EXPECT_EQ(firstTalents, readFile("ref1.tkl"));

    // Changed and saved over the hero: "Datei überschreiben?" answered "Ja".
    f1->aussk->SetText("15");
    f1->Talente1->Click();
    Form3->Edit[1]->SetText("42");
    Form3->Exit1->Click();
    f1->Button2->Click();
    dialogs.boxes.clear();
    save(path("ref2.kld"));
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(hero);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei überschreiben?"}) << "the save reported a failure";
    const std::string second = readAll(hero);
    ASSERT_NE(second, first);
    EXPECT_EQ(second, readFile("ref2.kld"));
    EXPECT_EQ(readAll(talents), readFile("ref2.tkl"));
    EXPECT_EQ(static_cast<unsigned char>(readAll(talents)[1]), 42u);

    // The old pair is kept, byte for byte.
    const auto kept = kld::VersionStore(path("share/kld-zurez")).list(hero);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].record.files.size(), 2u);
    EXPECT_EQ(kept[0].record.files[0].bytes, first);
    EXPECT_EQ(kept[0].record.files[1].bytes, firstTalents);

    // kldsheet brings the same version back as a new pair beside it.
    QProcess sheet;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(path("share")));
    sheet.setProcessEnvironment(env);
    sheet.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kldsheet"),
                {QStringLiteral("fassungen"), QString::fromStdString(hero), QStringLiteral("--nr"), QStringLiteral("1"),
                 QStringLiteral("-o"), QString::fromStdString(folder + "/Zurueck.kld")});
    ASSERT_TRUE(sheet.waitForFinished(60000));
    EXPECT_EQ(sheet.exitCode(), 0) << sheet.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(folder + "/Zurueck.kld"), first);
    EXPECT_EQ(readAll(folder + "/Zurueck.tkl"), firstTalents);

    // Brought back onto the sheet and saved: the first hero again.
    dialogs.choices.push_back(0);
    f1->FruehereFassungen1->Click();
    EXPECT_EQ(f1->aussk->Text(), "12");
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    save(hero);
    EXPECT_EQ(readAll(hero), first);
    EXPECT_EQ(readAll(talents), firstTalents);
    // No temporary file and no second talent file beside the pair.
    EXPECT_EQ(entries(folder), (std::set<std::string>{"Alrik.kld", "Alrik.tkl", "Zurueck.kld", "Zurueck.tkl"}));
}

} // namespace
} // namespace kldtest
