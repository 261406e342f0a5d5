/*
 * Exercises kld::writeFileAtomically against a real temporary folder, through both its successes
 * and its refusals. The cases compare file contents and mostly the folder listing too, so a save
 * must either replace the target whole or leave the folder as it was. Failures in the middle of a
 * write come from SaveDevice subclasses handed over in SaveOptions::device, which record, cut
 * short or redirect the bytes. Parameter tables pair each bad target or full device with what is
 * expected, and errors arrive as kld::InOutError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/errors.h"
#include "platform/rtl/savefile.h"
#include "../param_print.h"

namespace {

// Neighbouring bytes differ, so a lost or swapped record changes the result. The pattern repeats
// after 64 bytes: from ' ' it runs up to '_' (32 + 63 = 95) and starts again.
std::string bytesOf(size_t n, char first)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + static_cast<char>(i % 64));
    return s;
}

const std::string kNew = bytesOf(148, 'A');
const std::string kOld = bytesOf(200, ' ');

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }

    std::string put(const char* name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(path(name)));
        // An ASSERT macro returns without a value and would not compile in a function returning a
        // string, hence EXPECT.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path(name);
    }

    // A file that cannot be opened yields a marker string, so absence can be compared like any
    // other content.
    static std::string content(const std::string& p)
    {
        QFile f(QString::fromStdString(p));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }

    // Every entry of the folder, hidden ones included: a failed save must leave
    // no temporary file behind.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(SaveFileTest, WritesANewFile)
{
    kld::writeFileAtomically(path("Held.kld"), kNew, 4);
    EXPECT_EQ(content(path("Held.kld")), kNew);
    EXPECT_EQ(entries(), QStringList{"Held.kld"});
}

TEST_F(SaveFileTest, ReplacesAnExistingLongerFileAndKeepsItsPermissions)
{
    // The old file has 200 bytes and the new one 148, so overwriting in place without truncating
    // would leave 52 old bytes at the end.
    const std::string p = put("Held.kld", kOld);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    kld::writeFileAtomically(p, kNew, 4);
    EXPECT_EQ(content(p), kNew);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits that stat also puts in st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{"Held.kld"});
}

// The real device, with every write's length noted.
class RecordingDevice : public kld::SaveDevice {
public:
    std::vector<size_t> writes;
    ssize_t write(int fd, const void* data, size_t n) override
    {
        // Notes the length asked for, before the real write can take fewer bytes.
        writes.push_back(n);
        return SaveDevice::write(fd, data, n);
    }
};

TEST_F(SaveFileTest, WritesOneRecordAtATime)
{
    RecordingDevice device;
    kld::SaveOptions options;
    options.recordSize = 1;
    options.device = &device;
    kld::writeFileAtomically(path("Held.tkl"), bytesOf(50, 'a'), options);
    // Parentheses matter here: fifty elements of value 1, where braces would make the two elements
    // 50 and 1.
    EXPECT_EQ(device.writes, std::vector<size_t>(50, 1));
    EXPECT_EQ(content(path("Held.tkl")), bytesOf(50, 'a'));
}

// Targets refused before anything is written.
struct RefusedRow {
    const char* name;
    const char* target; // relative to the scratch folder
    int code;
    const char* text;
};

// The test creates alt.kld as a read-only file and ordner as a folder; fehlt is never made. A
// rename over a read-only file needs write permission only on its folder, so the first row
// requires looking at the target itself.
const RefusedRow kRefused[] = {
    {"readOnlyFile", "alt.kld", 5, "Dateizugriff verweigert"},
    {"missingFolder", "fehlt/Held.kld", 3, "Ungültiger Dateiname"},
    {"folderOfThatName", "ordner", 5, "Dateizugriff verweigert"},
    {"fileAsFolder", "alt.kld/Held.kld", 3, "Ungültiger Dateiname"},
};

class SaveFileRefused : public SaveFileTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(SaveFileRefused, ReportsTheErrorAndChangesNothing)
{
    const RefusedRow& row = GetParam();
    const std::string old = put("alt.kld", kOld);
    ASSERT_EQ(::chmod(old.c_str(), 0444), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("ordner"));
    // Taken once the setup is complete, so a leftover temporary file shows up as a difference.
    const QStringList before = entries();

    try {
        kld::writeFileAtomically(path(row.target), kNew, 4);
        // FAIL() returns from the test instead of throwing, so the checks below the try block run
        // only after an InOutError.
        FAIL() << "written";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), row.code);
        EXPECT_STREQ(e.what(), row.text);
    }
    EXPECT_EQ(content(old), kOld);
    EXPECT_EQ(entries(), before);
}

// Must stay in the namespace of RefusedRow, where GoogleTest finds it by argument-dependent
// lookup; otherwise it would print the struct's raw bytes.
void PrintTo(const RefusedRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Targets, SaveFileRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFileEmptyName, IsAnInvalidName)
{
    try {
        kld::writeFileAtomically("", kNew, 4);
        FAIL() << "written";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), 3);
    }
}

// A device that takes only `limit` bytes, as a full disk does: then it writes
// nothing (0) or fails (-1 with ENOSPC).
class FullDevice : public kld::SaveDevice {
public:
    FullDevice(size_t limit, bool hardError) : m_limit(limit), m_hardError(hardError) {}
    ssize_t write(int fd, const void* data, size_t n) override
    {
        // This check comes first so that the subtraction below cannot wrap around. With limit 6
        // and writes of 4 bytes, the first takes 4, the second 2, and the next gets 0 or -1.
        if (m_written >= m_limit) {
            if (!m_hardError) return 0;
            errno = ENOSPC;
            return -1;
        }
        const ssize_t k = SaveDevice::write(fd, data, std::min(n, m_limit - m_written));
        // Counts what was really written; a failed write leaves the total alone.
        if (k > 0) m_written += static_cast<size_t>(k);
        return k;
    }

private:
    size_t m_limit;
    bool m_hardError;
    size_t m_written = 0;
};

struct FailRow {
    const char* name;
    size_t limit;
    bool hardError;
    bool existing;
};

// With 4-byte records, limit 4 fails at the second record and limit 40 after ten. Limit 147 lets
// 36 records through (144 bytes) and takes 3 bytes of the last.
const FailRow kFails[] = {
    {"nothingFitsOverOldFile", 0, true, true},
    {"failsAfterOneRecord", 4, true, true},
    {"shortWriteInsideARecord", 6, false, true},
    {"lastByteMissing", 147, false, true},
    {"failsOnNewFile", 40, true, false},
};

class SaveFileWriteFails : public SaveFileTest, public ::testing::WithParamInterface<FailRow> {};

TEST_P(SaveFileWriteFails, DiskFullAndTheOldFileStays)
{
    const FailRow& row = GetParam();
    // Without an existing file only the path is built, so the failed save must leave the folder
    // empty.
    const std::string p = row.existing ? put("Held.kld", kOld) : path("Held.kld");
    try {
        FullDevice device(row.limit, row.hardError);
        kld::SaveOptions options;
        options.recordSize = 4;
        options.device = &device;
        kld::writeFileAtomically(p, kNew, options);
        FAIL() << "written";
    } catch (const kld::InOutError& e) {
        // A write that returns 0 sets no errno, yet must end in the same error as ENOSPC.
        EXPECT_EQ(e.code(), 101);
        EXPECT_STREQ(e.what(), "Zu wenig Speicherplatz");
    }
    EXPECT_EQ(content(p), row.existing ? kOld : "<missing>");
    EXPECT_EQ(entries(), row.existing ? QStringList{"Held.kld"} : QStringList{});
}

void PrintTo(const FailRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Devices, SaveFileWriteFails, ::testing::ValuesIn(kFails),
                         [](const auto& info) { return std::string(info.param.name); });

// A device whose bytes go to /dev/full, where the system itself refuses them.
class DevFullDevice : public kld::SaveDevice {
public:
    DevFullDevice() : m_full(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
    ~DevFullDevice() override
    {
        if (m_full >= 0) ::close(m_full);
    }
    bool ready() const { return m_full >= 0; }
    // Ignores the save's own descriptor, so the error comes from the kernel rather than from an
    // errno set by the test.
    ssize_t write(int, const void* data, size_t n) override { return SaveDevice::write(m_full, data, n); }

private:
    int m_full;
};

TEST_F(SaveFileTest, SystemRefusingTheBytesKeepsTheOldFile)
{
    DevFullDevice device;
    if (!device.ready()) GTEST_SKIP() << "no /dev/full on this system";
    const std::string p = put("Held.kld", kOld);
    try {
        kld::SaveOptions options;
        options.recordSize = 4;
        options.device = &device;
        kld::writeFileAtomically(p, kNew, options);
        FAIL() << "written";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), 101);
    }
    EXPECT_EQ(content(p), kOld);
    EXPECT_EQ(entries(), QStringList{"Held.kld"});
}

} // namespace
