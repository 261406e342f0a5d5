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
    EXPECT_TRUE(endsWith(list[0], "  keine Klasse  anders: AUSS")) << list[0];
    EXPECT_TRUE(endsWith(list[1], "  keine Klasse  anders: AUSS, Talentwerte")) << list[1];
    // Date and time: "  1  dd.mm.yyyy hh:mm:ss  ".
    EXPECT_EQ(list[0].size(), 5u + 19u + std::string("  keine Klasse  anders: AUSS").size()) << list[0];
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

TEST_F(VersionsCommand, AFileWithoutVersionsListsNothing)
{
    const auto r = runKldsheet({"fassungen", dir.path("Bruni.kld")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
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
    for (const char* name : {"neu.kld", "neu.tkl", "neu.txt"})
        EXPECT_EQ(std::filesystem::exists(dir.path(name)), std::string(GetParam().existing) == name) << name;
    if (*GetParam().existing) EXPECT_EQ(versionFileBytes(dir.path(GetParam().existing)), "vorher");
}

INSTANTIATE_TEST_SUITE_P(Table, VersionsRefused, ::testing::ValuesIn(kVersionsRefusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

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
