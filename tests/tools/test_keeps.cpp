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

#include <QThread>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tools/kldsheet_run.h"
#include "../param_print.h"

namespace {

using kldtest::heroRecords;
using kldtest::lines;
using kldtest::parseJson;
using kldtest::recordBytes;
using kldtest::runKldsheet;
using kldtest::RunResult;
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
    // On a file system that does not tell the cases apart these are the same names.
    {"upperCaseName", {"HELD-050.KLD"}, {"held-051.kld", "held-052.kld"}},
    {"mixedCaseTalentValues", {"Held-007.Tkl"}, {"held-008.kld", "held-009.kld"}},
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

// A name taken by anything (here a folder) is passed over.
TEST(RollSaveFolder, ANameTakenByAFolderIsPassedOver)
{
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directories(folder + "/held-002.kld");
    const auto r = runKldsheet({"roll", "--count", "2", "--seed", "7", "--save", folder});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(entries(folder), (std::set<std::string>{"held-001.kld", "held-002.kld", "held-003.kld"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/held-002.kld"));
}

// A save that fails ends the run with exit code 3, after the heroes rolled and
// saved before it have been printed. The second save's rename fails (strace).
TEST(RollSaveFails, TheHeroesBeforeArePrintedAndKept)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/deps.sh test)";
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directories(folder);
    const auto r = runKldsheet({"-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
                                "inject=renameat2:error=EACCES:when=2", KLDSHEET_PATH, "roll", "--count", "3",
                                "--seed", "7", "--save", folder},
                               {}, false, strace.toStdString());
    if (r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "this machine allows no tracing: " << r.err;
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find(folder + "/held-002.kld: Dateizugriff verweigert"), std::string::npos) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_NE(out[0].find("→ gespeichert: " + folder + "/held-001.kld"), std::string::npos) << out[0];
    EXPECT_EQ(entries(folder), (std::set<std::string>{"held-001.kld"}));
}

// A file that another program puts in place at this moment, by a rename
// that is no single step (fusefat), is there for stat and gone for access an
// instant later: the save looks again, a few times, and only a file that
// stays away from access is refused. strace makes access fail.
struct VanishRow {
    const char* name;
    const char* inject;
    int code;
};
class TargetVanishes : public ::testing::TestWithParam<VanishRow> {};
const VanishRow kVanish[] = {
    {"onceThenThere", "access:error=ENOENT:when=1", 0},
    {"twiceThenThere", "access:error=ENOENT:when=1..2", 0},
    {"everyTime", "access:error=ENOENT", 3},
};

TEST_P(TargetVanishes, SaveLooksAgain)
{
    const VanishRow& row = GetParam();
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/deps.sh test)";
    ScratchDir dir;
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const std::string target = dir.write("bogen.pdf", "%PDF-1.4 alt");
    // Only the calls on the PDF's path are traced, and so fail.
    const auto r = runKldsheet({"-f", "-qq", "-o", "/dev/null", "-P", target, "-e", "trace=access", "-e",
                                std::string("inject=") + row.inject, KLDSHEET_PATH, "pdf", hero, target},
                               {}, false, strace.toStdString());
    if (r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "this machine allows no tracing: " << r.err;
    EXPECT_EQ(r.code, row.code) << r.err;
    if (row.code == 0) {
        EXPECT_EQ(content(target).substr(0, 5), "%PDF-");
        EXPECT_NE(content(target), "%PDF-1.4 alt");
    } else {
        EXPECT_NE(r.err.find(target + ": Dateizugriff verweigert"), std::string::npos) << r.err;
        EXPECT_EQ(content(target), "%PDF-1.4 alt");
    }
}

INSTANTIATE_TEST_SUITE_P(Access, TargetVanishes, testing::ValuesIn(kVanish),
                         [](const auto& info) { return std::string(info.param.name); });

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
    {"emptyFileBecomesThePdf", "leer.pdf", "", false, 0, nullptr},
    {"emptyHeroFileStaysRefused", "leer.kld", "", false, 2, "endet auf .kld"},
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
    const char* text = "Zu wenig Speicherplatz"; // the error named after the file
    bool whileKeeping = false;                   // the failure hits the keeping of the old PDF
};

constexpr const char* kEio = "E/A-Fehler 5";

const StraceRow kStrace[] = {
    {"rollWriteEnospc", "roll", "write:error=ENOSPC:when=1", 3, false},
    {"rollWriteEdquot", "roll", "write:error=EDQUOT:when=1", 3, false},
    {"rollWriteEio", "roll", "write:error=EIO:when=1", 3, false, kEio},
    {"rollFsyncEio", "roll", "fsync:error=EIO:when=1", 3, false, kEio},
    // A rolled hero takes its name by a rename that never replaces.
    {"rollRenameEio", "roll", "renameat2:error=EIO", 3, false, kEio},
    {"rollRenameEacces", "roll", "renameat2:error=EACCES", 3, false, "Dateizugriff verweigert"},
    {"rollFolderFsyncEio", "roll", "fsync:error=EIO:when=2", 3, true, kEio},
    {"rollFolderFsyncEacces", "roll", "fsync:error=EACCES:when=2", 0, true, nullptr},
    {"rollKilledAtRename", "roll", "renameat2:signal=KILL", -1, false},
    {"pdfKeepingWriteEnospc", "pdf", "write:error=ENOSPC:when=2", 3, false, "Zu wenig Speicherplatz", true},
    {"pdfKeepingFsyncEio", "pdf", "fsync:error=EIO:when=1", 3, false, kEio, true},
    {"pdfKilledWhileKeeping", "pdf", "fsync:signal=KILL:when=1", -1, false, nullptr, true},
    {"pdfWriteEnospc", "pdf", "write:error=ENOSPC:when=3", 3, false},
    {"pdfWriteEio", "pdf", "write:error=EIO:when=3", 3, false, kEio},
    {"pdfFsyncEio", "pdf", "fsync:error=EIO:when=3", 3, false, kEio},
    {"pdfFsyncEnospc", "pdf", "fsync:error=ENOSPC:when=3", 3, false},
    {"pdfRenameEio", "pdf", "rename:error=EIO:when=2", 3, false, kEio},
    {"pdfFolderFsyncEio", "pdf", "fsync:error=EIO:when=4", 3, true, kEio},
    {"pdfFolderFsyncEinval", "pdf", "fsync:error=EINVAL:when=4", 0, true, nullptr},
    {"pdfKilledAtFsync", "pdf", "fsync:signal=KILL:when=3", -1, false},
    {"pdfKilledAtFolderFsync", "pdf", "fsync:signal=KILL:when=4", -1, true},
    {"groupWriteEnospc", "group", "write:error=ENOSPC:when=3", 3, false},
    {"groupFsyncEio", "group", "fsync:error=EIO:when=3", 3, false, kEio},
    {"groupRenameEio", "group", "rename:error=EIO:when=2", 3, false, kEio},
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
        if (row.text) {
            const std::string keeping = row.whileKeeping ? "Die bisherige Fassung kann nicht aufbewahrt werden: " : "";
            EXPECT_NE(err.find(target + ": " + keeping + row.text), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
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

// Two rolls into one folder at once: every hero of both is there, none replaced.
TEST(RollTogether, TwoRollsAtOnceKeepEveryHero)
{
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directory(folder);
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProgram(QStringLiteral(KLDSHEET_PATH));
        p->setArguments({"roll", "--count", "40", "--json", "--save", QString::fromStdString(folder)});
    }
    a.start();
    b.start();
    std::set<std::string> saved;
    size_t lineCount = 0;
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const std::string& line : lines(p->readAllStandardOutput().toStdString())) {
            ++lineCount;
            saved.insert(parseJson(line)["saved"].toString().toStdString());
        }
    }
    EXPECT_EQ(lineCount, 80u);
    EXPECT_EQ(saved.size(), 80u) << "two heroes were saved under one name";
    const auto names = entries(folder);
    EXPECT_EQ(names.size(), 80u);
    for (const std::string& name : names) EXPECT_EQ(content(folder + "/" + name).size(), 148u) << name;
}

// Runs kldsheet as a user whom the folder's permissions bind: an administrator
// is run without the rights that pass over them.
RunResult runBoundByPermissions(const std::vector<std::string>& args)
{
    if (::geteuid() != 0) return runKldsheet(args);
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) return {};
    std::vector<std::string> wrapped = {"--bounding-set=-dac_override,-dac_read_search", KLDSHEET_PATH};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return runKldsheet(wrapped, {}, false, setpriv.toStdString());
}

// A folder that can be written but not listed (0300): rolls number on from what
// they can see, pass over every name that is taken, and report no failure.
TEST(RollSaveFolder, WritableButNotListable)
{
    ScratchDir dir;
    const std::string folder = dir.path("briefkasten");
    std::filesystem::create_directory(folder);
    const std::string first = dir.write("briefkasten/held-001.kld", "alt");
    // Talent values without their hero: the number is another hero's all the same.
    const std::string talents = dir.write("briefkasten/held-002.tkl", "talente");
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const auto one = runBoundByPermissions({"roll", "--count", "2", "--seed", "1", "--json", "--save", folder});
    const auto two = runBoundByPermissions({"roll", "--count", "2", "--seed", "2", "--json", "--save", folder});
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_NE(one.code, -1) << "setpriv is needed (util-linux)";
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(two.code, 0) << two.err;
    std::vector<std::string> saved;
    for (const auto* r : {&one, &two})
        for (const std::string& line : lines(r->out)) saved.push_back(parseJson(line)["saved"].toString().toStdString());
    EXPECT_EQ(saved, (std::vector<std::string>{folder + "/held-003.kld", folder + "/held-004.kld",
                                               folder + "/held-005.kld", folder + "/held-006.kld"}));
    EXPECT_EQ(content(first), "alt");
    EXPECT_EQ(content(talents), "talente");
    EXPECT_EQ(entries(folder).size(), 6u);
}

// A PDF to standard output, a pipe or a device is written straight, never read
// first; a pipe nobody reads fails at once; a link keeps pointing to the PDF.
TEST(PdfStreams, StandardOutputAndDevice)
{
    ScratchDir dir;
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    for (const char* out : {"-", "/dev/stdout"}) {
        const auto r = runKldsheet({"pdf", hero, out});
        EXPECT_EQ(r.code, 0) << out << r.err;
        EXPECT_EQ(r.out.substr(0, 5), "%PDF-") << out;
        EXPECT_NE(r.out.find("%%EOF"), std::string::npos) << out;
    }
    const auto group = runKldsheet({"pdf", hero, hero, "-o", "-"});
    EXPECT_EQ(group.code, 0) << group.err;
    EXPECT_EQ(group.out.substr(0, 5), "%PDF-");
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"held.kld"}) << "no file named '-'";
    const auto devNull = runKldsheet({"pdf", hero, "/dev/null"});
    EXPECT_EQ(devNull.code, 0) << devNull.err;
    EXPECT_EQ(devNull.out, "");
}

TEST(PdfStreams, NamedPipe)
{
    ScratchDir dir;
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const std::string pipe = dir.path("rohr");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Nobody reads: an error at once, not a wait.
    const auto alone = runKldsheet({"pdf", hero, pipe});
    EXPECT_EQ(alone.code, 3);
    EXPECT_NE(alone.err.find(pipe + ": E/A-Fehler " + std::to_string(ENXIO)), std::string::npos) << alone.err;
    // With a reader the PDF goes through the pipe; the pipe stays a pipe. The
    // reader holds the pipe open before kldsheet starts and reads until the
    // writer has come and gone.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    std::string got;
    std::thread reader([&] {
        for (int idle = 0; idle < 12000;) {
            char buf[4096];
            const ssize_t n = ::read(readEnd, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, static_cast<size_t>(n));
            } else if (n == 0 && !got.empty()) {
                return;
            } else {
                ++idle;
                QThread::msleep(5);
            }
        }
    });
    const auto r = runKldsheet({"pdf", hero, pipe});
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(got.substr(0, 5), "%PDF-");
    EXPECT_NE(got.find("%%EOF"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(PdfStreams, ThroughALinkTheLinkedPdfIsReplaced)
{
    ScratchDir dir;
    const std::string hero = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    std::filesystem::create_directory(dir.path("sync"));
    const std::string real = dir.write("sync/bogen.pdf", "%PDF-1.4 alt");
    ASSERT_EQ(::symlink("sync/bogen.pdf", dir.path("bogen.pdf").c_str()), 0);
    const auto r = runKldsheet({"pdf", hero, dir.path("bogen.pdf")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("bogen.pdf")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.path("bogen.pdf")).string(), "sync/bogen.pdf");
    EXPECT_NE(content(real).find("%%EOF"), std::string::npos);
    EXPECT_EQ(entries(dir.path("sync")), std::set<std::string>{"bogen.pdf"});
}

} // namespace
