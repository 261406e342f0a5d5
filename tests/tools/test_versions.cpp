// kldsheet fassungen: the earlier versions that the program kept, listed newest
// first and numbered from 1, and one written back as a new pair that replaces nothing.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <QStandardPaths>

#include "state/versions.h"
#include "tests/tools/kldsheet_run.h"

namespace {

using kldtest::lines;
using kldtest::runKldsheet;
using kldtest::ScratchDir;

std::string keptTalentBytes() { return std::string(50, '\x07'); }

std::string versionFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A hero saved three times: first with talent values (AUSS 12), then without
// (AUSS 14); it holds AUSS 15 now. Versions 2 and 1 are the first two.
class VersionsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) m_oldData = old;
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        const kld::VersionStore store(dir.path("data/kld-zurez"));
        dir.write("Alrik.kld", first);
        dir.write("Alrik.tkl", keptTalentBytes());
        ASSERT_TRUE(store.keep(kld::heroFiles(hero())));
        std::filesystem::remove(dir.path("Alrik.tkl"));
        dir.write("Alrik.kld", second);
        ASSERT_TRUE(store.keep(kld::heroFiles(hero())));
        dir.write("Alrik.kld", kldtest::recordBytes(kldtest::heroRecords({{0, 15}})));
    }
    void TearDown() override
    {
        if (m_oldData) ::setenv("XDG_DATA_HOME", m_oldData->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    std::string hero() const { return dir.path("Alrik.kld"); }

    ScratchDir dir;
    const std::string first = kldtest::recordBytes(kldtest::heroRecords());
    const std::string second = kldtest::recordBytes(kldtest::heroRecords({{0, 14}}));

private:
    std::optional<std::string> m_oldData;
};

TEST_F(VersionsCommand, ListsNewestFirstWithWhatDiffers)
{
    const auto r = runKldsheet({"fassungen", hero()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto list = lines(r.out);
    ASSERT_EQ(list.size(), 2u) << r.out;
    EXPECT_EQ(list[0].substr(0, 5), "  1  ");
    EXPECT_EQ(list[1].substr(0, 5), "  2  ");
    // Version 1 differs from the hero now in AUSS only, version 2 in its talent values too.
    const auto endsWith = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    const std::string replaced = "  \\(ersetzt \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\)$";
    EXPECT_TRUE(std::regex_search(list[0], std::regex("  keine Klasse  anders: AUSS" + replaced))) << list[0];
    EXPECT_TRUE(std::regex_search(list[1], std::regex("  keine Klasse  anders: AUSS, Talentwerte" + replaced)))
        << list[1];
    // When it was saved: "  1  dd.mm.yyyy hh:mm:ss  ", the time of the file it was kept from.
    EXPECT_EQ(list[0].size(), 5u + 19u + std::string("  keine Klasse  anders: AUSS  (ersetzt ").size() + 20u)
        << list[0];
}

TEST_F(VersionsCommand, ListsAsJson)
{
    const auto r = runKldsheet({"fassungen", hero(), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject newest = list[0].toObject(), oldest = list[1].toObject();
    EXPECT_EQ(newest["nr"].toInt(), 1);
    EXPECT_EQ(oldest["nr"].toInt(), 2);
    EXPECT_GE(newest["savedAt"].toDouble(), oldest["savedAt"].toDouble());
    // The time is the same moment in UTC.
    const QString time = newest["time"].toString();
    EXPECT_TRUE(time.endsWith(QLatin1Char('Z'))) << time.toStdString();
    EXPECT_EQ(static_cast<double>(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch()),
              newest["savedAt"].toDouble());
    EXPECT_EQ(newest["class"].toString(), QStringLiteral("keine Klasse"));
    EXPECT_EQ(newest["differs"].toString(), QStringLiteral("anders: AUSS"));
    const QJsonArray files = oldest["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()["path"].toString().toStdString(), hero());
    EXPECT_EQ(files[0].toObject()["bytes"].toInt(), 148);
    EXPECT_EQ(files[1].toObject()["bytes"].toInt(), 50);
    EXPECT_TRUE(newest["files"].toArray()[1].toObject()["bytes"].isNull());
}

// A file without versions, or no file at all, is named on standard error with
// exit code 4.
TEST_F(VersionsCommand, AFileWithoutVersionsSaysSo)
{
    dir.write("Bruni.kld", first);
    for (const auto& [name, message] : {std::pair{"Bruni.kld", ": keine früheren Fassungen\n"},
                                        std::pair{"Cyra.kld", ": Datei nicht gefunden, keine früheren Fassungen\n"}}) {
        const auto r = runKldsheet({"fassungen", dir.path(name)});
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kldsheet: " + dir.path(name) + message);
    }
}

// The versions of a hero whose folder was renamed since are found by what the
// last save wrote, and say where they were kept.
TEST_F(VersionsCommand, FollowTheHeroToAnotherFolder)
{
    const kld::VersionStore store(dir.path("data/kld-zurez"));
    std::filesystem::create_directory(dir.path("alt"));
    const std::string hero = dir.write("alt/Bork.kld", first);
    const std::string now = kldtest::recordBytes(kldtest::heroRecords({{1, 20}}));
    std::string history;
    ASSERT_TRUE(store.keep(kld::heroFiles(hero), {now, std::nullopt}, &history));
    dir.write("alt/Bork.kld", now);
    store.noteWritten(history, {now, std::nullopt});
    std::filesystem::rename(dir.path("alt"), dir.path("neu"));
    const auto r = runKldsheet({"fassungen", dir.path("neu/Bork.kld")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto list = lines(r.out);
    ASSERT_EQ(list.size(), 1u) << r.out;
    EXPECT_NE(list[0].find("  keine Klasse  anders: KL  (ersetzt "), std::string::npos) << list[0];
    EXPECT_NE(list[0].find(")  aus " + hero), std::string::npos) << list[0];
    // Brought back from where it is now.
    const auto back = runKldsheet({"fassungen", dir.path("neu/Bork.kld"), "--nr", "1", "-o", dir.path("zurück.kld")});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(versionFileBytes(dir.path("zurück.kld")), first);
}

// A version kept through a link is the file's: "wie jetzt" when its bytes are
// those of the file now, whichever name lists it.
TEST_F(VersionsCommand, AVersionKeptThroughALinkIsTheFilesOwn)
{
    std::filesystem::create_symlink("Alrik.kld", dir.path("Aktuell.kld"));
    const kld::VersionStore store(dir.path("data/kld-zurez"));
    ASSERT_TRUE(store.keep(kld::heroFiles(dir.path("Aktuell.kld")), {first, std::nullopt}));
    for (const std::string& name : {hero(), dir.path("Aktuell.kld")}) {
        const auto r = runKldsheet({"fassungen", name});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto list = lines(r.out);
        ASSERT_EQ(list.size(), 3u) << r.out;
        EXPECT_NE(list[0].find("  keine Klasse  wie jetzt  (ersetzt "), std::string::npos) << list[0];
    }
}

TEST_F(VersionsCommand, WritesAVersionAsANewPair)
{
    auto r = runKldsheet({"fassungen", hero(), "--nr", "2", "-o", dir.path("alt.kld")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(versionFileBytes(dir.path("alt.kld")), first);
    EXPECT_EQ(versionFileBytes(dir.path("alt.tkl")), keptTalentBytes());
    r = runKldsheet({"fassungen", hero(), "--nr", "1", "-o", dir.path("mittel.kld")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(versionFileBytes(dir.path("mittel.kld")), second);
    EXPECT_FALSE(std::filesystem::exists(dir.path("mittel.tkl")));
}

// Calls that write nothing: the exit code, and every file as it was.
struct VersionsRefusedRow {
    const char* name;
    std::vector<std::string> args;
    const char* existing; // a file there before ("" for none)
    int code;
};

const VersionsRefusedRow kVersionsRefusedRows[] = {
    {"heroThere", {"--nr", "1", "-o", "neu.kld"}, "neu.kld", 3},
    {"talentValuesThereInOtherCase", {"--nr", "2", "-o", "neu.kld"}, "NEU.TKL", 3},
    {"talentValuesThere", {"--nr", "2", "-o", "neu.kld"}, "neu.tkl", 3},
    {"noSuchVersion", {"--nr", "3", "-o", "neu.kld"}, "", 2},
    {"numberZero", {"--nr", "0", "-o", "neu.kld"}, "", 2},
    {"numberWithoutOutput", {"--nr", "1"}, "", 2},
    {"outputWithoutNumber", {"-o", "neu.kld"}, "", 2},
    {"outputNotAHero", {"--nr", "1", "-o", "neu.txt"}, "", 2},
    {"jsonWithNumber", {"--nr", "1", "-o", "neu.kld", "--json"}, "", 2},
};

class VersionsRefused : public VersionsCommand, public ::testing::WithParamInterface<VersionsRefusedRow> {};

TEST_P(VersionsRefused, WritesNothing)
{
    if (*GetParam().existing) dir.write(GetParam().existing, "vorher");
    std::vector<std::string> args = {"fassungen", hero()};
    for (const std::string& a : GetParam().args) args.push_back(a == "neu.kld" || a == "neu.txt" ? dir.path(a) : a);
    const auto r = runKldsheet(args);
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* name : {"neu.kld", "neu.tkl", "neu.txt", "NEU.TKL"})
        EXPECT_EQ(std::filesystem::exists(dir.path(name)), std::string(GetParam().existing) == name) << name;
    if (*GetParam().existing) EXPECT_EQ(versionFileBytes(dir.path(GetParam().existing)), "vorher");
}

INSTANTIATE_TEST_SUITE_P(Table, VersionsRefused, ::testing::ValuesIn(kVersionsRefusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A hero made under the name after kldsheet found it free is not replaced
// either: strace makes every look at that name find nothing, so that only the
// write itself can notice the file.
TEST_F(VersionsCommand, AFileMadeInBetweenIsNotReplaced)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/deps.sh test)";
    const std::string target = dir.write("neu.kld", "vorher");
    const auto r = runKldsheet({"-f", "-qq", "-o", "/dev/null", "-P", target, "-e", "trace=%stat,access,faccessat2",
                                "-e", "inject=%stat,access,faccessat2:error=ENOENT", KLDSHEET_PATH, "fassungen",
                                hero(), "--nr", "2", "-o", target},
                               {}, false, strace.toStdString());
    if (r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "this machine allows no tracing: " << r.err;
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("Datei existiert bereits"), std::string::npos) << r.err;
    EXPECT_EQ(versionFileBytes(target), "vorher");
    EXPECT_FALSE(std::filesystem::exists(dir.path("neu.tkl")));
}

// A version without a whole hero is refused, and nothing is written.
TEST_F(VersionsCommand, AVersionWithoutAWholeHeroIsRefused)
{
    const kld::VersionStore store(dir.path("data/kld-zurez"));
    const std::string shortHero = dir.write("Kurz.kld", first.substr(0, 100));
    ASSERT_TRUE(store.keep(kld::heroFiles(shortHero)));
    dir.write("Kurz.kld", first);
    const auto r = runKldsheet({"fassungen", shortHero, "--nr", "1", "-o", dir.path("neu.kld")});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "kldsheet: " + shortHero + ": die Fassung Nr. 1 enthält keinen Helden\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path("neu.kld")));
}

// A PDF's versions are compared as files: "wie jetzt" when the bytes are.
TEST_F(VersionsCommand, APdfIsComparedAsAFile)
{
    const std::string pdf = dir.write("bogen.pdf", "%PDF-1.4 alt\n" + std::string(200, 'x'));
    const kld::VersionStore store(dir.path("data/kld-zurez"));
    ASSERT_TRUE(store.keep({pdf}));
    const auto r = runKldsheet({"fassungen", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto list = lines(r.out);
    ASSERT_EQ(list.size(), 1u) << r.out;
    EXPECT_NE(list[0].find("  PDF-Datei, 213 Bytes  wie jetzt  (ersetzt "), std::string::npos) << list[0];
}

// kldsheet pdf keeps the PDF it replaces; when the store cannot keep it, nothing
// is written.
struct PdfVersionRow {
    const char* name;
    bool storeBroken;
    int code;
    bool replaced;
};

// The hero has no class: its calculation stops (exit code 1), the sheet is written all the same.
const PdfVersionRow kPdfVersionRows[] = {
    {"keptThenReplaced", false, 1, true},
    {"storeBrokenWritesNothing", true, 3, false},
};

class PdfVersions : public VersionsCommand, public ::testing::WithParamInterface<PdfVersionRow> {};

TEST_P(PdfVersions, KeepTheReplacedPdfOrWriteNothing)
{
    const std::string old = "%PDF-1.4 alt\n";
    const std::string pdf = dir.write("bogen.pdf", old);
    if (GetParam().storeBroken) ::setenv("XDG_DATA_HOME", dir.write("kaputt", "kein Ordner").c_str(), 1);
    const auto r = runKldsheet({"pdf", hero(), pdf});
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    EXPECT_EQ(versionFileBytes(pdf) != old, GetParam().replaced);
    if (GetParam().storeBroken) {
        EXPECT_NE(r.err.find("Die bisherige Fassung kann nicht aufbewahrt werden"), std::string::npos) << r.err;
        return;
    }
    // The old PDF comes back as a PDF, never as a hero.
    auto back = runKldsheet({"fassungen", pdf, "--nr", "1", "-o", dir.path("alt.kld")});
    EXPECT_EQ(back.code, 2) << back.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("alt.kld")));
    back = runKldsheet({"fassungen", pdf, "--nr", "1", "-o", dir.path("alt.pdf")});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(versionFileBytes(dir.path("alt.pdf")), old);
}

INSTANTIATE_TEST_SUITE_P(Table, PdfVersions, ::testing::ValuesIn(kPdfVersionRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
