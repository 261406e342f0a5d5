// The fault table of a save: each step of writeFileAtomically fails as a full
// disk (ENOSPC) or a broken one (EIO) would, or the process is killed just
// before it. Each row states what must be on disk afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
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
#include "platform/rtl/savefile.h"
#include "tests/rules/scratch_dir.h"

namespace {

using kld::SaveStep;

enum class Fault { Enospc, Eio, Kill };

// The real device, except that one step fails or kills the process when it is
// reached for the `at`-th time.
class FaultDevice : public kld::SaveDevice {
public:
    FaultDevice(SaveStep step, Fault fault, int at = 1) : m_step(step), m_fault(fault), m_at(at) {}

    int open(const char* p, int flags, mode_t mode) override
    {
        return hit(SaveStep::Open) ? -1 : SaveDevice::open(p, flags, mode);
    }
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
    int flushFolder(const char* folder) override
    {
        return hit(SaveStep::FlushFolder) ? -1 : SaveDevice::flushFolder(folder);
    }

private:
    bool hit(SaveStep step)
    {
        if (step != m_step || ++m_seen != m_at) return false;
        if (m_fault == Fault::Kill) ::raise(SIGKILL);
        errno = m_fault == Fault::Enospc ? ENOSPC : EIO;
        return true;
    }
    SaveStep m_step;
    Fault m_fault;
    int m_at;
    int m_seen = 0;
};

enum class Left { Old, New };

struct FaultRow {
    SaveStep step;
    Fault fault;
    int code;   // the error a failing step throws (none for a kill)
    Left left;  // what the target holds afterwards
};

// The table as it runs: every step with both errors and a kill. The write fails
// at the second record, so that part of the new file is already written.
const FaultRow kFaults[] = {
    {SaveStep::Open, Fault::Enospc, 101, Left::Old},
    {SaveStep::Open, Fault::Eio, 5, Left::Old},
    {SaveStep::Open, Fault::Kill, 0, Left::Old},
    {SaveStep::Write, Fault::Enospc, 101, Left::Old},
    {SaveStep::Write, Fault::Eio, 101, Left::Old},
    {SaveStep::Write, Fault::Kill, 0, Left::Old},
    {SaveStep::Flush, Fault::Enospc, 101, Left::Old},
    {SaveStep::Flush, Fault::Eio, 101, Left::Old},
    {SaveStep::Flush, Fault::Kill, 0, Left::Old},
    {SaveStep::Close, Fault::Enospc, 101, Left::Old},
    {SaveStep::Close, Fault::Eio, 101, Left::Old},
    {SaveStep::Close, Fault::Kill, 0, Left::Old},
    {SaveStep::Rename, Fault::Enospc, 101, Left::Old},
    {SaveStep::Rename, Fault::Eio, 101, Left::Old},
    {SaveStep::Rename, Fault::Kill, 0, Left::Old},
    {SaveStep::FlushFolder, Fault::Enospc, 101, Left::New},
    {SaveStep::FlushFolder, Fault::Eio, 101, Left::New},
    {SaveStep::FlushFolder, Fault::Kill, 0, Left::New},
};

const char* faultName(Fault f)
{
    return f == Fault::Enospc ? "ENOSPC" : f == Fault::Eio ? "EIO" : "kill";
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

    if (row.fault == Fault::Kill) {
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
            ADD_FAILURE() << "the failure was not reported";
        } catch (const kld::InOutError& e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(std::string(e.what()), kld::ioErrorText(row.code));
        }
        EXPECT_EQ(content(target), row.left == Left::Old ? kOldBytes : kNewBytes);
    }
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{"Held.kld"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's mode is kept";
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
    FaultDevice device(row.step, Fault::Eio, row.at);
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

// A name at the system's limit (255 bytes) is saved like any other.
TEST(SaveFileNames, LongestNameIsSaved)
{
    kldtest::ScratchDir dir;
    const std::string name = std::string(251, 'h') + ".kld";
    kld::writeFileAtomically(dir.path(name), kNewBytes, 4);
    EXPECT_EQ(content(dir.path(name)), kNewBytes);
    EXPECT_EQ(entries(dir.path("")), std::set<std::string>{name});
}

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
