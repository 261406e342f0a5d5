// The fault table of a save: each step of writeFileAtomically fails as a full
// disk (ENOSPC) or a broken one (EIO) would, or the process is killed just
// before it; file systems of sticks and shares keep no modes and lack
// RENAME_NOREPLACE and hard links. Each row states what must be on disk
// afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "tests/rules/scratch_dir.h"

namespace {

using kld::SaveStep;

// A fault: the errno a step fails with, or (0) the process killed there.
constexpr int kKill = 0;

// The real device, except that one step fails or kills the process when it is
// reached for the `at`-th time.
class FaultDevice : public kld::SaveDevice {
public:
    FaultDevice(SaveStep step, int fault, int at = 1) : m_step(step), m_fault(fault), m_at(at) {}

    int open(const char* p, int flags, mode_t mode) override
    {
        return hit(SaveStep::Open) ? -1 : SaveDevice::open(p, flags, mode);
    }
    int changeMode(int fd, mode_t mode) override { return hit(SaveStep::Mode) ? -1 : SaveDevice::changeMode(fd, mode); }
    ssize_t write(int fd, const void* data, size_t n) override
    {
        return hit(SaveStep::Write) ? -1 : SaveDevice::write(fd, data, n);
    }
    int flush(int fd) override { return hit(SaveStep::Flush) ? -1 : SaveDevice::flush(fd); }
    int close(int fd) override
    {
        // A failing close still gives the descriptor back, as on Linux.
        if (hit(SaveStep::Close)) {
            ::close(fd);
            return -1;
        }
        return SaveDevice::close(fd);
    }
    int rename(const char* from, const char* to) override
    {
        return hit(SaveStep::Rename) ? -1 : SaveDevice::rename(from, to);
    }
    int renameNoReplace(const char* from, const char* to) override
    {
        return hit(SaveStep::Rename) ? -1 : SaveDevice::renameNoReplace(from, to);
    }
    int flushFolder(const char* folder) override
    {
        return hit(SaveStep::FlushFolder) ? -1 : SaveDevice::flushFolder(folder);
    }

private:
    bool hit(SaveStep step)
    {
        if (step != m_step || ++m_seen != m_at) return false;
        if (m_fault == kKill) ::raise(SIGKILL);
        errno = m_fault;
        return true;
    }
    SaveStep m_step;
    int m_fault;
    int m_at;
    int m_seen = 0;
};

enum class Left { Old, New };

struct FaultRow {
    SaveStep step;
    int fault;  // errno, or kKill
    int code;   // the error a failing step throws (0: the save succeeds, or a kill)
    Left left;  // what the target holds afterwards
};

constexpr int kEio = kld::kSystemErrorBase + EIO; // shown as "E/A-Fehler 5"

// The table as it runs: every step with a full disk, a broken disk and a kill,
// and the errors that name something else. The write fails at the second
// record, so that part of the new file is already written.
const FaultRow kFaults[] = {
    {SaveStep::Open, ENOSPC, 101, Left::Old},
    {SaveStep::Open, EIO, kEio, Left::Old},
    {SaveStep::Open, EACCES, 5, Left::Old},
    {SaveStep::Open, kKill, 0, Left::Old},
    // A file system without modes (FAT answers ENOSYS, others EPERM or
    // ENOTSUP): the save goes on without the old file's mode.
    {SaveStep::Mode, ENOSYS, 0, Left::New},
    {SaveStep::Mode, EPERM, 0, Left::New},
    {SaveStep::Mode, ENOTSUP, 0, Left::New},
    {SaveStep::Mode, EIO, kEio, Left::Old},
    {SaveStep::Mode, kKill, 0, Left::Old},
    {SaveStep::Write, ENOSPC, 101, Left::Old},
    {SaveStep::Write, EDQUOT, 101, Left::Old},
    {SaveStep::Write, EIO, kEio, Left::Old},
    {SaveStep::Write, kKill, 0, Left::Old},
    {SaveStep::Flush, ENOSPC, 101, Left::Old},
    {SaveStep::Flush, EIO, kEio, Left::Old},
    {SaveStep::Flush, kKill, 0, Left::Old},
    {SaveStep::Close, ENOSPC, 101, Left::Old},
    {SaveStep::Close, EIO, kEio, Left::Old},
    {SaveStep::Close, kKill, 0, Left::Old},
    {SaveStep::Rename, ENOSPC, 101, Left::Old},
    {SaveStep::Rename, EIO, kEio, Left::Old},
    {SaveStep::Rename, EPERM, 5, Left::Old},
    {SaveStep::Rename, kKill, 0, Left::Old},
    {SaveStep::FlushFolder, ENOSPC, 101, Left::New},
    {SaveStep::FlushFolder, EIO, kEio, Left::New},
    // A folder the program may not flush: the save is on disk and succeeds.
    {SaveStep::FlushFolder, EACCES, 0, Left::New},
    {SaveStep::FlushFolder, EPERM, 0, Left::New},
    {SaveStep::FlushFolder, EINVAL, 0, Left::New},
    {SaveStep::FlushFolder, ENOTSUP, 0, Left::New},
    {SaveStep::FlushFolder, kKill, 0, Left::New},
};

std::string faultName(int fault)
{
    if (fault == kKill) return "kill";
    const char* name = ::strerrorname_np(fault);
    return name ? name : std::to_string(fault);
}

void PrintTo(const FaultRow& row, std::ostream* os)
{
    *os << "{" << kld::saveStepName(row.step) << ", " << faultName(row.fault) << ", " << row.code << ", "
        << (row.left == Left::Old ? "old" : "new") << "}";
}

std::string patternBytes(size_t n, char first)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + static_cast<char>(i % 50));
    return s;
}

const std::string kOldBytes = patternBytes(148, ' ');
const std::string kNewBytes = patternBytes(148, 'A');

std::string content(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    if (d) ::closedir(d);
    return names;
}

class SaveFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(SaveFaults, OldOrNewFileWholeAndNoTemporaryFile)
{
    const FaultRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string target = dir.write("Held.kld", kOldBytes);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    kld::SaveOptions options;
    options.recordSize = 4;

    if (row.fault == kKill) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultDevice device(row.step, row.fault, row.step == SaveStep::Write ? 2 : 1);
            options.device = &device;
            try {
                kld::writeFileAtomically(target, kNewBytes, options);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0); // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ran past the step";
        EXPECT_EQ(content(target), row.left == Left::Old ? kOldBytes : kNewBytes);
        // What the killed save left is cleared by the next save of that file.
        kld::writeFileAtomically(target, kNewBytes, options);
        EXPECT_EQ(content(target), kNewBytes);
    } else {
        FaultDevice device(row.step, row.fault, row.step == SaveStep::Write ? 2 : 1);
        options.device = &device;
        try {
            kld::writeFileAtomically(target, kNewBytes, options);
            EXPECT_EQ(row.code, 0) << "the failure was not reported";
        } catch (const kld::InOutError& e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(std::string(e.what()), kld::ioErrorText(row.code));
        }
        EXPECT_EQ(content(target), row.left == Left::Old ? kOldBytes : kNewBytes);
    }
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"Held.kld"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    const bool modeRefused = row.step == SaveStep::Mode && row.fault != kKill && row.code == 0;
    if (!modeRefused) {
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's mode is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFaults, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name = std::string(kld::saveStepName(info.param.step)) + "_" + faultName(info.param.fault);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
});

// A hero and its talent values are saved as one: a failure before the renames
// keeps both old files; only a failure between the two renames parts them.
struct PairRow {
    SaveStep step;
    int at;       // which file's step fails (1: the hero, 2: the talent values)
    Left hero, talents;
};

const PairRow kPairs[] = {
    {SaveStep::Open, 2, Left::Old, Left::Old},   {SaveStep::Write, 2, Left::Old, Left::Old},
    {SaveStep::Flush, 2, Left::Old, Left::Old},  {SaveStep::Close, 2, Left::Old, Left::Old},
    {SaveStep::Rename, 1, Left::Old, Left::Old}, {SaveStep::Rename, 2, Left::New, Left::Old},
    {SaveStep::FlushFolder, 1, Left::New, Left::Old},
};

class SavePairFaults : public ::testing::TestWithParam<PairRow> {};

TEST_P(SavePairFaults, BothOldUntilTheRenames)
{
    const PairRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string kld = dir.write("Held.kld", kOldBytes);
    const std::string tkl = dir.write("Held.tkl", "alte Talente");
    FaultDevice device(row.step, EIO, row.at);
    std::vector<kld::FileToSave> files{{kld, kNewBytes, {}}, {tkl, "neue Talente", {}}};
    for (auto& f : files) f.options.device = &device;
    EXPECT_THROW(kld::writeFilesAtomically(files), kld::InOutError);
    EXPECT_EQ(content(kld), row.hero == Left::Old ? kOldBytes : kNewBytes);
    EXPECT_EQ(content(tkl), row.talents == Left::Old ? "alte Talente" : "neue Talente");
    EXPECT_EQ(entries(dir.path("")), (std::set<std::string>{"Held.kld", "Held.tkl"}));
}

INSTANTIATE_TEST_SUITE_P(Table, SavePairFaults, ::testing::ValuesIn(kPairs), [](const auto& info) {
    std::string name = std::string(kld::saveStepName(info.param.step)) + "_" + std::to_string(info.param.at);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
});

// A new private file is the owner's alone, whatever the umask; without the
// option the umask decides.
TEST(SaveFileModes, PrivateFilesAreTheOwnersAlone)
{
    kldtest::ScratchDir dir;
    const mode_t oldMask = ::umask(022);
    kld::SaveOptions priv;
    priv.privateFile = true;
    kld::writeFileAtomically(dir.path("liste.txt"), kNewBytes, priv);
    kld::writeFileAtomically(dir.path("Held.kld"), kNewBytes, 4);
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("liste.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.path("Held.kld").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A hero and its talent values under long names, up to the system's limit of
// 255 bytes: both are saved whole as one pair, and their temporary files never
// share a name (once they did past 200 bytes, and the hero became the 50
// talent bytes).
struct LongNameRow {
    const char* name;
    std::string stem; // the name without ".kld" / ".tkl"
};

std::string repeated(std::string_view part, size_t bytes)
{
    std::string s;
    while (s.size() + part.size() <= bytes) s += part;
    return s;
}

const LongNameRow kLongNames[] = {
    {"short", "Alrik"},
    {"keptWhole", std::string(232, 'h')},      // 236 bytes with ".kld": the longest kept whole
    {"firstCut", std::string(233, 'h')},       // one more: cut and numbered
    {"over200", std::string(206, 'h')},        // the length that broke before
    {"atTheLimit", std::string(251, 'h')},     // 255 bytes
    {"umlautsAtTheLimit", repeated("\xc3\xa4", 250) + "x"}, // "ä" x 125, cut inside none
};

class SaveLongNames : public ::testing::TestWithParam<LongNameRow> {};

TEST_P(SaveLongNames, PairSavedWholeWithTwoTemporaryNames)
{
    const LongNameRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string kld = dir.path(row.stem + ".kld");
    const std::string tkl = dir.path(row.stem + ".tkl");
    ASSERT_LE(kld::baseName(kld).size(), 255u);
    const std::string talents = patternBytes(50, 'a');
    // Saved twice: the second save replaces the pair of the first.
    for (int round = 0; round < 2; ++round) {
        kld::writeFilesAtomically({{kld, kNewBytes, {4, false, nullptr}}, {tkl, talents, {1, false, nullptr}}});
        EXPECT_EQ(content(kld), kNewBytes);
        EXPECT_EQ(content(tkl), talents);
    }
    EXPECT_EQ(entries(dir.path("")), (std::set<std::string>{kld::baseName(kld), kld::baseName(tkl)}));
    // The temporary names, with the longest process number there is.
    const std::string tempKld = kld::baseName(kld::temporarySaveName(kld, 2147483647));
    const std::string tempTkl = kld::baseName(kld::temporarySaveName(tkl, 2147483647));
    EXPECT_NE(tempKld, tempTkl);
    EXPECT_LE(tempKld.size(), 255u);
    EXPECT_LE(tempTkl.size(), 255u);
    // A cut name is cut at the start of a character.
    for (const std::string& t : {tempKld, tempTkl})
        EXPECT_EQ(t.find("\xc3~"), std::string::npos) << t;
}

void PrintTo(const LongNameRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, SaveLongNames, ::testing::ValuesIn(kLongNames),
                         [](const auto& info) { return std::string(info.param.name); });

// A killed save of a long name leaves a temporary file that the next save of
// that name removes, as for short names.
TEST(SaveLongNames, LeftoverOfAKilledSaveIsRemoved)
{
    kldtest::ScratchDir dir;
    const std::string target = dir.path(std::string(251, 'h') + ".kld");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FaultDevice device(SaveStep::Rename, kKill);
        kld::SaveOptions options;
        options.device = &device;
        try {
            kld::writeFileAtomically(target, kOldBytes, options);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(entries(dir.path("")).size(), 1u) << "the killed save left its temporary file";
    kld::writeFileAtomically(target, kNewBytes, 4);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{kld::baseName(target)});
}

// A short write goes on where it stopped, and an interrupted one is made again.
class ShortDevice : public kld::SaveDevice {
public:
    ShortDevice(size_t most, int interruptEvery) : m_most(most), m_every(interruptEvery) {}
    ssize_t write(int fd, const void* data, size_t n) override
    {
        ++calls;
        if (m_every > 0 && (calls - 1) % m_every == 0) {
            errno = EINTR;
            return -1;
        }
        return SaveDevice::write(fd, data, std::min(n, m_most));
    }
    int calls = 0;

private:
    size_t m_most;
    int m_every;
};

struct ShortRow {
    const char* name;
    size_t most;       // bytes a call takes at most
    int interruptEvery; // the first call and every n-th after it is interrupted (0: none)
    size_t record;
    int calls;         // write calls for the 148 bytes
};

const ShortRow kShorts[] = {
    {"whole", 148, 0, 0, 1},
    {"oneByteACall", 1, 0, 0, 148},
    {"threeOfEachRecord", 3, 0, 4, 74},
    {"interrupted", 148, 2, 0, 2},
    {"shortAndInterrupted", 50, 2, 0, 6},
};

class SaveShortWrites : public ::testing::TestWithParam<ShortRow> {};

TEST_P(SaveShortWrites, TheRestIsWritten)
{
    const ShortRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string target = dir.write("Held.kld", kOldBytes);
    ShortDevice device(row.most, row.interruptEvery);
    kld::SaveOptions options;
    options.recordSize = row.record;
    options.device = &device;
    kld::writeFileAtomically(target, kNewBytes, options);
    EXPECT_EQ(content(target), kNewBytes);
    EXPECT_EQ(device.calls, row.calls);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"Held.kld"});
}

void PrintTo(const ShortRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, SaveShortWrites, ::testing::ValuesIn(kShorts),
                         [](const auto& info) { return std::string(info.param.name); });

// A save through a symbolic link writes the file at the end of the link chain,
// with its temporary file in that file's folder, and keeps every link.
struct LinkRow {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // link -> what it holds, in order of making
    const char* saved;    // the name saved to
    const char* written;  // the file that takes the bytes ("" when refused)
    int code;             // the error of a refused save (0: saved)
};

const LinkRow kLinks[] = {
    {"absolute", {{"held.kld", "@/sync/Alrik.kld"}}, "held.kld", "sync/Alrik.kld", 0},
    {"relative", {{"held.kld", "sync/Alrik.kld"}}, "held.kld", "sync/Alrik.kld", 0},
    {"relativeFromALinkInAFolder", {{"sync/held.kld", "../sync/Alrik.kld"}}, "sync/held.kld", "sync/Alrik.kld", 0},
    {"chain", {{"b.kld", "sync/Alrik.kld"}, {"held.kld", "b.kld"}}, "held.kld", "sync/Alrik.kld", 0},
    {"danglingMakesItsFile", {{"held.kld", "sync/Neu.kld"}}, "held.kld", "sync/Neu.kld", 0},
    {"danglingIntoAMissingFolder", {{"held.kld", "fehlt/Neu.kld"}}, "held.kld", "", 3},
    {"loop", {{"a.kld", "held.kld"}, {"held.kld", "a.kld"}}, "held.kld", "", kld::kSystemErrorBase + ELOOP},
};

class SaveThroughLinks : public ::testing::TestWithParam<LinkRow> {};

TEST_P(SaveThroughLinks, TheLinkedFileIsWrittenAndTheLinksStay)
{
    const LinkRow& row = GetParam();
    kldtest::ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.path("sync").c_str(), 0755), 0);
    const std::string old = dir.write("sync/Alrik.kld", kOldBytes);
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    for (const auto& [link, to] : row.links) {
        const std::string target = to[0] == '@' ? dir.path(to + 2) : to;
        ASSERT_EQ(::symlink(target.c_str(), dir.path(link).c_str()), 0);
    }
    const auto before = std::make_pair(entries(dir.path("")), entries(dir.path("sync")));
    try {
        kld::writeFilesAtomically({{dir.path(row.saved), kNewBytes, {4, false, nullptr}}});
        EXPECT_EQ(row.code, 0) << "saved";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), row.code) << e.what();
    }
    if (*row.written) {
        EXPECT_EQ(content(dir.path(row.written)), kNewBytes);
        struct stat st {};
        ASSERT_EQ(::stat(dir.path(row.written).c_str(), &st), 0);
        if (std::string(row.written) == "sync/Alrik.kld") {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    } else {
        EXPECT_EQ(content(old), kOldBytes);
    }
    if (std::string(row.written) != "sync/Alrik.kld") {
        EXPECT_EQ(content(old), kOldBytes);
    }
    // Every link is still the link it was; no temporary file anywhere.
    for (const auto& [link, to] : row.links) {
        char held[4096];
        const ssize_t n = ::readlink(dir.path(link).c_str(), held, sizeof held);
        ASSERT_GT(n, 0) << link << " is no link any more";
        const std::string target = to[0] == '@' ? dir.path(to + 2) : to;
        EXPECT_EQ(std::string(held, static_cast<size_t>(n)), target);
    }
    auto afterSync = entries(dir.path("sync"));
    if (std::string(row.written) == "sync/Neu.kld") afterSync.erase("Neu.kld");
    EXPECT_EQ(entries(dir.path("")), before.first);
    EXPECT_EQ(afterSync, before.second);
}

void PrintTo(const LinkRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, SaveThroughLinks, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A new file takes only a free name: any file, link or folder of that name
// (a dangling link too) leaves the name taken and the folder unchanged.
struct ClaimRow {
    const char* name;
    const char* there; // "file", "link", "dangling", "folder" or "" (free)
    bool written;
};

const ClaimRow kClaims[] = {
    {"free", "", true},
    {"file", "file", false},
    {"linkToAFile", "link", false},
    {"danglingLink", "dangling", false},
    {"folder", "folder", false},
};

class SaveNewFile : public ::testing::TestWithParam<ClaimRow> {};

TEST_P(SaveNewFile, OnlyAFreeNameIsTaken)
{
    const ClaimRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string target = dir.path("held-001.kld");
    const std::string there = row.there;
    const std::string other = dir.write("anderer.kld", kOldBytes);
    if (there == "file") dir.write("held-001.kld", kOldBytes);
    if (there == "link") {
        ASSERT_EQ(::symlink(other.c_str(), target.c_str()), 0);
    }
    if (there == "dangling") {
        ASSERT_EQ(::symlink(dir.path("fehlt.kld").c_str(), target.c_str()), 0);
    }
    if (there == "folder") {
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    }
    const auto before = entries(dir.path(""));
    EXPECT_EQ(kld::writeNewFileAtomically(target, kNewBytes, {4, false, nullptr}), row.written);
    if (row.written) {
        EXPECT_EQ(content(target), kNewBytes);
        EXPECT_EQ(entries(dir.path("")), (std::set<std::string>{"anderer.kld", "held-001.kld"}));
    } else {
        EXPECT_EQ(entries(dir.path("")), before);
        EXPECT_EQ(content(other), kOldBytes);
        if (there == "file") {
            EXPECT_EQ(content(target), kOldBytes);
        }
    }
}

void PrintTo(const ClaimRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, SaveNewFile, ::testing::ValuesIn(kClaims),
                         [](const auto& info) { return std::string(info.param.name); });

// A file system without RENAME_NOREPLACE (renameat2 answers EINVAL or ENOSYS)
// and, on FAT and exFAT, without hard links (link answers EPERM, ENOSYS or
// ENOTSUP): the new name is claimed by creating it exclusively, and the whole
// file is renamed over that claim.
class NoNoReplaceDevice : public FaultDevice {
public:
    NoNoReplaceDevice(int renameErr, int linkErr, SaveStep step = SaveStep::Open, int fault = EIO, int at = 1000)
        : FaultDevice(step, fault, at), m_renameErr(renameErr), m_linkErr(linkErr)
    {
    }
    int renameNoReplace(const char*, const char*) override
    {
        ++renameCalls;
        errno = m_renameErr;
        return -1;
    }
    int link(const char* from, const char* to) override
    {
        ++linkCalls;
        if (m_linkErr == 0) return SaveDevice::link(from, to);
        errno = m_linkErr;
        return -1;
    }
    int renameCalls = 0;
    int linkCalls = 0;

private:
    int m_renameErr;
    int m_linkErr;
};

constexpr int kNoFault = 1000; // a step reached never: no fault

struct ClaimFallbackRow {
    const char* name;
    int renameErr; // what renameat2(RENAME_NOREPLACE) answers
    int linkErr;   // what link answers (0: the real link)
    SaveStep step; // a fault on the way: the step,
    int at;        // its how-many-th call (kNoFault: none; the claim is the second open, write, close)
    int fault;     // and its errno
    int links;     // link calls made
    int code;      // the error thrown (0: none)
    bool written;  // the new file is in its place
};

const ClaimFallbackRow kClaimFallbacks[] = {
    {"fatNoRenameNoLink", EINVAL, EPERM, SaveStep::Open, kNoFault, 0, 1, 0, true},
    {"noRenameCallNoLinkCall", ENOSYS, ENOSYS, SaveStep::Open, kNoFault, 0, 1, 0, true},
    {"noRenameLinkNotSupported", EINVAL, ENOTSUP, SaveStep::Open, kNoFault, 0, 1, 0, true},
    {"noRenameButALink", EINVAL, 0, SaveStep::Open, kNoFault, 0, 1, 0, true},
    // The name taken between the look and the claim, by another writer or in
    // another case on a file system that does not tell the cases apart.
    {"claimFindsTheNameTaken", EINVAL, EPERM, SaveStep::Open, 2, EEXIST, 1, 0, false},
    {"claimOnAFullDisk", EINVAL, EPERM, SaveStep::Open, 2, ENOSPC, 1, 101, false},
    {"claimNotWritten", EINVAL, EPERM, SaveStep::Write, 2, ENOSPC, 1, 101, false},
    {"claimNotClosed", EINVAL, EPERM, SaveStep::Close, 2, EIO, 1, kEio, false},
    {"renameOverTheClaimFails", EINVAL, EPERM, SaveStep::Rename, 1, EIO, 1, kEio, false},
    // Errors that name a fault, not a missing call, are reported as they are.
    {"renameBrokenDisk", EIO, EPERM, SaveStep::Open, kNoFault, 0, 0, kEio, false},
    {"linkFullDisk", EINVAL, ENOSPC, SaveStep::Open, kNoFault, 0, 1, 101, false},
};

class SaveNewFileWithoutNoReplace : public ::testing::TestWithParam<ClaimFallbackRow> {};

TEST_P(SaveNewFileWithoutNoReplace, TheNameIsClaimedAndNothingIsLeft)
{
    const ClaimFallbackRow& row = GetParam();
    kldtest::ScratchDir dir;
    const std::string target = dir.path("held-001.kld");
    dir.write("anderer.kld", kOldBytes);
    NoNoReplaceDevice device(row.renameErr, row.linkErr, row.step, row.fault, row.at);
    bool written = false;
    try {
        written = kld::writeNewFileAtomically(target, kNewBytes, {0, false, &device});
        EXPECT_EQ(row.code, 0) << "the failure was not reported";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), row.code) << e.what();
    }
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(device.renameCalls, 1);
    EXPECT_EQ(device.linkCalls, row.links);
    EXPECT_EQ(content(dir.path("anderer.kld")), kOldBytes);
    if (row.written) {
        EXPECT_EQ(content(target), kNewBytes);
        EXPECT_EQ(entries(dir.path("")), (std::set<std::string>{"anderer.kld", "held-001.kld"}));
    } else {
        EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"anderer.kld"}) << "a claim or temporary file is left";
    }
}

void PrintTo(const ClaimFallbackRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, SaveNewFileWithoutNoReplace, ::testing::ValuesIn(kClaimFallbacks),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that exists is never claimed nor replaced, whatever its case rules.
TEST(SaveNewFileWithoutNoReplace, AnExistingFileIsNeverReplaced)
{
    kldtest::ScratchDir dir;
    const std::string target = dir.write("held-001.kld", kOldBytes);
    NoNoReplaceDevice device(EINVAL, EPERM);
    EXPECT_FALSE(kld::writeNewFileAtomically(target, kNewBytes, {4, false, &device}));
    EXPECT_EQ(content(target), kOldBytes);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"held-001.kld"});
}

// A program killed after its claim leaves the claim and its whole temporary
// file; the next new file in that folder puts the file in the claim's place,
// and the name stays taken.
TEST(SaveNewFileWithoutNoReplace, AClaimOfAKilledProgramIsFinished)
{
    kldtest::ScratchDir dir;
    const std::string first = dir.path("held-001.kld");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NoNoReplaceDevice device(EINVAL, EPERM, SaveStep::Rename, kKill, 1);
        try {
            kld::writeNewFileAtomically(first, kOldBytes, {4, false, &device});
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ran past the rename";
    ASSERT_EQ(content(first), kld::claimText(child)) << "the claim is not there";
    ASSERT_EQ(entries(dir.path("")).size(), 2u);

    NoNoReplaceDevice device(EINVAL, EPERM);
    // The name is still taken; the killed program's file takes its claim's place.
    EXPECT_FALSE(kld::writeNewFileAtomically(first, kNewBytes, {4, false, &device}));
    EXPECT_EQ(content(first), kOldBytes);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"held-001.kld"});
}

// A claim whose program still runs, or one made on another computer (a shared
// folder), is another writer's and stays as it is, with its temporary file.
TEST(SaveNewFileWithoutNoReplace, AClaimInUseStays)
{
    kldtest::ScratchDir dir;
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const long running = static_cast<long>(::getppid());
    struct Claim {
        const char* name;
        long pid;
        std::string text;
    };
    const Claim claims[] = {
        {"held-001.kld", running, kld::claimText(running)},
        {"held-002.kld", ended, "kld-zurez-claim anderer-rechner " + std::to_string(ended) + "\n"},
    };
    std::set<std::string> before;
    for (const Claim& c : claims) {
        dir.write(c.name, c.text);
        const std::string temp = kld::temporarySaveName(dir.path(c.name), c.pid);
        dir.write(kld::baseName(temp), kNewBytes);
        before.insert(c.name);
        before.insert(kld::baseName(temp));
    }
    NoNoReplaceDevice device(EINVAL, EPERM);
    EXPECT_TRUE(kld::writeNewFileAtomically(dir.path("held-003.kld"), kNewBytes, {4, false, &device}));
    for (const Claim& c : claims) EXPECT_EQ(content(dir.path(c.name)), c.text) << c.name;
    before.insert("held-003.kld");
    EXPECT_EQ(entries(dir.path("")), before);
}

// Two writers that want the same new name at once: exactly one gets it, the
// other is told the name is taken, and the file is one writer's whole; with the
// system's rename, and by claims where the file system has neither that rename
// nor hard links.
class SaveNewFileAtOnce : public ::testing::TestWithParam<bool> {};

TEST_P(SaveNewFileAtOnce, TwoWritersOneWins)
{
    const bool claims = GetParam();
    kldtest::ScratchDir dir;
    const std::string target = dir.path("held-001.kld");
    // Both temporary files are written before either takes the name.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    class GatedDevice : public kld::SaveDevice {
    public:
        GatedDevice(int fd, bool claims) : m_fd(fd), m_claims(claims) {}
        int renameNoReplace(const char* from, const char* to) override
        {
            char c;
            if (::read(m_fd, &c, 1) != 1) return -1;
            if (m_claims) {
                errno = EINVAL;
                return -1;
            }
            return SaveDevice::renameNoReplace(from, to);
        }
        int link(const char* from, const char* to) override
        {
            if (m_claims) {
                errno = EPERM;
                return -1;
            }
            return SaveDevice::link(from, to);
        }
    private:
        int m_fd;
        bool m_claims;
    };
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GatedDevice device(gate[0], claims);
        const bool won = kld::writeNewFileAtomically(target, kOldBytes, {4, false, &device});
        ::_exit(won ? 10 : 11);
    }
    GatedDevice device(gate[0], claims);
    ASSERT_EQ(::write(gate[1], "xx", 2), 2);
    const bool won = kld::writeNewFileAtomically(target, kNewBytes, {4, false, &device});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(gate[0]);
    ::close(gate[1]);
    ASSERT_TRUE(WIFEXITED(status));
    const bool childWon = WEXITSTATUS(status) == 10;
    EXPECT_NE(won, childWon) << "exactly one writer takes the name";
    EXPECT_EQ(content(target), won ? kNewBytes : kOldBytes);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"held-001.kld"});
}

INSTANTIATE_TEST_SUITE_P(Table, SaveNewFileAtOnce, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "byClaims" : "byRename"); });

// Temporary files of a save that is still running in another program are
// left alone; those of an ended one go.
TEST(SaveFileLeftovers, OnlyThoseOfEndedProgramsAreRemoved)
{
    kldtest::ScratchDir dir;
    const std::string target = dir.path("Held.kld");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = kld::temporarySaveName(target, child);
    const std::string running = kld::temporarySaveName(target, static_cast<long>(::getppid()));
    const std::string other = kld::temporarySaveName(dir.path("Andere.kld"), child);
    for (const std::string& p : {ended, running, other}) dir.write(p.substr(p.rfind('/') + 1), "x");
    kld::writeFileAtomically(target, kNewBytes, 4);
    EXPECT_EQ(entries(dir.path("")),
              (std::set<std::string>{"Held.kld", running.substr(running.rfind('/') + 1),
                                     other.substr(other.rfind('/') + 1)}));
}

} // namespace
