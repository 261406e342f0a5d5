// kldsheet never destroys what it did not make: rolled heroes are numbered on
// after those in the folder, a PDF never replaces a file that is no PDF, and a
// write that fails at any system call (injected from outside with strace) or is
// killed there keeps the old file whole.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "tests/tools/kldsheet_run.h"
#include "../param_print.h"

namespace {

using kldtest::heroRecords;
using kldtest::lines;
using kldtest::parseJson;
using kldtest::recordBytes;
using kldtest::runKldsheet;
using kldtest::ScratchDir;

std::string content(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

struct NumberingRow {
    const char* name;
    std::vector<const char*> there; // files in the folder before
    std::vector<const char*> saved; // the names roll --count 2 saves
};

const NumberingRow kNumbering[] = {
    {"emptyFolder", {}, {"held-001.kld", "held-002.kld"}},
    {"afterAnEarlierBatch", {"held-001.kld", "held-001.tkl", "held-002.kld"}, {"held-003.kld", "held-004.kld"}},
    {"afterTheHighestNotTheCount", {"held-002.kld", "held-007.kld"}, {"held-008.kld", "held-009.kld"}},
    {"talentValuesAloneCount", {"held-005.tkl", "held-002.kld"}, {"held-006.kld", "held-007.kld"}},
    {"upperCaseExtension", {"held-004.KLD"}, {"held-005.kld", "held-006.kld"}},
    {"beyondThreeDigits", {"held-999.kld"}, {"held-1000.kld", "held-1001.kld"}},
    {"otherNamesDoNotCount", {"held-abc.kld", "held-050.txt", "xheld-060.kld", "held-070.kld.bak", "held-.kld"},
     {"held-001.kld", "held-002.kld"}},
};

class RollNumbering : public ::testing::TestWithParam<NumberingRow> {};

TEST_P(RollNumbering, NumbersOnAfterTheHeroesInTheFolder)
{
    const NumberingRow& row = GetParam();
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directory(folder);
    std::map<std::string, std::string> before;
    for (const char* name : row.there) before[name] = dir.write(std::string("helden/") + name, std::string("alt ") + name);

    const auto r = runKldsheet({"roll", "--count", "2", "--seed", "7", "--json", "--save", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string expected = folder + "/" + row.saved[i];
        EXPECT_EQ(parseJson(out[i])["saved"].toString().toStdString(), expected);
        EXPECT_EQ(content(expected).size(), 148u);
    }
    for (const auto& [name, p] : before) EXPECT_EQ(content(p), "alt " + name) << name;
    EXPECT_EQ(entries(folder).size(), row.there.size() + 2);
}

void PrintTo(const NumberingRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Folders, RollNumbering, ::testing::ValuesIn(kNumbering),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that fails ends the run with exit code 3, after the heroes rolled and
// saved before it have been printed.
TEST(RollSaveFails, TheHeroesBeforeArePrintedAndKept)
{
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directories(folder + "/held-002.kld");
    const auto r = runKldsheet({"roll", "--count", "3", "--seed", "7", "--save", folder});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find(folder + "/held-002.kld: Dateizugriff verweigert"), std::string::npos) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_NE(out[0].find("→ gespeichert: " + folder + "/held-001.kld"), std::string::npos) << out[0];
    EXPECT_EQ(entries(folder), (std::set<std::string>{"held-001.kld", "held-002.kld"}));
}

struct OutputRow {
    const char* name;
    const char* out;      // the output's name
    const char* old;      // its content before (nullptr: no such file)
    bool group;           // with -o
    int code;
    const char* message;  // part of stderr for a refusal
};

const OutputRow kOutputs[] = {
    {"talentValues", "held.tkl", "\x05\x06", false, 2, "endet auf .tkl"},
    {"talentValuesUpperCaseNew", "neu.TKL", nullptr, false, 2, "endet auf .tkl"},
    {"heroOfTheGroup", "gruppe.kld", nullptr, true, 2, "endet auf .kld"},
    {"notes", "notizen.txt", "Notizen", false, 2, "keine PDF-Datei"},
    {"notesAsGroup", "notizen.txt", "Notizen", true, 2, "keine PDF-Datei"},
    {"emptyFile", "leer.pdf", "", false, 2, "keine PDF-Datei"},
    {"almostAPdf", "fast.pdf", "%PDF", false, 2, "keine PDF-Datei"},
    {"olderPdf", "alt.pdf", "%PDF-1.4 alt", false, 0, nullptr},
    {"olderGroupPdfWithOtherName", "gruppe.dat", "%PDF-1.7 alt", true, 0, nullptr},
    {"newPdf", "neu.pdf", nullptr, false, 0, nullptr},
};

class PdfOutput : public ::testing::TestWithParam<OutputRow> {};

TEST_P(PdfOutput, OnlyAPdfOrANewFileIsWritten)
{
    const OutputRow& row = GetParam();
    ScratchDir dir;
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const std::string out = dir.path(row.out);
    if (row.old) dir.write(row.out, row.old);
    const auto before = entries(dir.path(""));
    std::vector<std::string> args = {"pdf", hero};
    if (row.group) args.insert(args.end(), {"-o", out});
    else args.push_back(out);

    const auto r = runKldsheet(args);
    EXPECT_EQ(r.code, row.code) << r.err;
    if (row.message) {
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(content(out), row.old ? row.old : "<missing>");
        EXPECT_EQ(entries(dir.path("")), before);
    } else {
        EXPECT_EQ(content(out).substr(0, 5), "%PDF-");
        EXPECT_GT(content(out).size(), 1000u);
    }
}

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Outputs, PdfOutput, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// kldsheet run under strace, which makes one system call fail or kills the
// program when it makes it. The saves are the only callers of fsync and
// rename, and a hero's bytes are roll's first write. Before pdf replaces the
// old PDF it keeps it as an earlier version: the version's lock file and the
// version are its first two writes, the version's flush and its folder's flush
// its first two fsyncs, so the PDF's own come third (and fourth).
struct StraceRow {
    const char* name;
    const char* command;  // roll, pdf or group
    const char* inject;   // strace's -e inject=
    int code;             // exit code; -1 killed
    bool newWhole;        // the target holds the new file (else the old one)
    bool whileKeeping = false; // the failure hits the keeping of the old PDF
};

const StraceRow kStrace[] = {
    {"rollWriteEnospc", "roll", "write:error=ENOSPC:when=1", 3, false},
    {"rollWriteEio", "roll", "write:error=EIO:when=1", 3, false},
    {"rollFsyncEio", "roll", "fsync:error=EIO:when=1", 3, false},
    {"rollRenameEio", "roll", "rename:error=EIO", 3, false},
    {"rollFolderFsyncEio", "roll", "fsync:error=EIO:when=2", 3, true},
    {"rollKilledAtRename", "roll", "rename:signal=KILL", -1, false},
    {"pdfKeepingWriteEnospc", "pdf", "write:error=ENOSPC:when=2", 3, false, true},
    {"pdfKeepingFsyncEio", "pdf", "fsync:error=EIO:when=1", 3, false, true},
    {"pdfKilledWhileKeeping", "pdf", "fsync:signal=KILL:when=1", -1, false, true},
    {"pdfWriteEnospc", "pdf", "write:error=ENOSPC:when=3", 3, false},
    {"pdfFsyncEio", "pdf", "fsync:error=EIO:when=3", 3, false},
    {"pdfFsyncEnospc", "pdf", "fsync:error=ENOSPC:when=3", 3, false},
    {"pdfRenameEio", "pdf", "rename:error=EIO:when=2", 3, false},
    {"pdfFolderFsyncEio", "pdf", "fsync:error=EIO:when=4", 3, true},
    {"pdfKilledAtFsync", "pdf", "fsync:signal=KILL:when=3", -1, false},
    {"pdfKilledAtFolderFsync", "pdf", "fsync:signal=KILL:when=4", -1, true},
    {"groupWriteEnospc", "group", "write:error=ENOSPC:when=3", 3, false},
    {"groupFsyncEio", "group", "fsync:error=EIO:when=3", 3, false},
    {"groupRenameEio", "group", "rename:error=EIO:when=2", 3, false},
};

class StraceFaults : public ::testing::TestWithParam<StraceRow> {};

// AddressSanitizer's run-time makes write calls of its own (through a pipe, to
// probe memory) before the program's first one, and a failure injected there
// stops it in a check of its own. strace cannot tell those calls apart, so the
// write rows run in the build without sanitizers only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerWrites = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerWrites = true;
#else
constexpr bool kSanitizerWrites = false;
#endif
#else
constexpr bool kSanitizerWrites = false;
#endif

TEST_P(StraceFaults, ExitThreeOldFileWholeNoTemporaryFile)
{
    const StraceRow& row = GetParam();
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/deps.sh test)";
    ScratchDir dir;
    const std::string folder = dir.path("out");
    std::filesystem::create_directory(folder);
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const std::string command = row.command;
    std::string target;
    QStringList args;
    if (command == "roll") {
        target = folder + "/held-001.kld";
        args << "roll" << "--seed" << "3" << "--save" << QString::fromStdString(folder);
    } else {
        target = folder + "/bogen.pdf";
        dir.write("out/bogen.pdf", "%PDF-1.4 alt");
        args << "pdf" << QString::fromStdString(hero);
        if (command == "group") args << "-o";
        args << QString::fromStdString(target);
    }
    const std::string old = content(target);
    const std::string syscall = std::string(row.inject).substr(0, std::string(row.inject).find(':'));
    if (kSanitizerWrites && syscall == "write")
        GTEST_SKIP() << "the sanitizer's own write calls would take the injected failure";

    QProcess p;
    // A leak check at the end would trace the program itself, which strace
    // already does: it is left to the other tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.setProgram(strace);
    p.setArguments(QStringList{"-f", "-qq", "-o", "/dev/null", "-e", QString::fromStdString("trace=" + syscall), "-e",
                               QString::fromLatin1("inject=") + QString::fromLatin1(row.inject),
                               QStringLiteral(KLDSHEET_PATH)} +
                   args);
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string err = p.readAllStandardError().toStdString();
    if (err.find("ptrace") != std::string::npos) GTEST_SKIP() << "this machine allows no tracing: " << err;
    if (row.code < 0) {
        EXPECT_TRUE(p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9) << err;
    } else {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), row.code) << err;
        const std::string keeping = row.whileKeeping ? "Die bisherige Fassung kann nicht aufbewahrt werden: " : "";
        EXPECT_NE(err.find(target + ": " + keeping + "Zu wenig Speicherplatz"), std::string::npos) << err;
    }
    const std::string now = content(target);
    if (!row.newWhole) {
        EXPECT_EQ(now, old);
    } else if (command == "roll") {
        EXPECT_EQ(now.size(), 148u);
    } else {
        EXPECT_EQ(now.substr(0, 5), "%PDF-");
        EXPECT_NE(now.find("%%EOF"), std::string::npos) << "the whole PDF";
    }
    if (row.code < 0) {
        // What the killed run left is cleared by the next save of that file.
        std::vector<std::string> again;
        for (const QString& a : args) again.push_back(a.toStdString());
        const auto r = runKldsheet(again);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Only the target, when there is one: no temporary file.
    std::set<std::string> expected;
    if (content(target) != "<missing>") expected.insert(target.substr(folder.size() + 1));
    EXPECT_EQ(entries(folder), expected);
}

void PrintTo(const StraceRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, StraceFaults, ::testing::ValuesIn(kStrace),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
