// The files the program writes besides heroes and PDFs: the journal, the list
// of heroes saved or loaded last and the desktop's recent files. Each write that
// fails keeps the old file whole; the program's own files are its owner's alone.
#include <gtest/gtest.h>

#include <fstream>

#include <QLockFile>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// GIO names a structure member "signals", which Qt defines as a word of its own.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include "state/recentheroes.h"
#include "app/sheethistory.h"
#include "platform/rtl/savefile.h"
#include "state/recentfiles.h"
#include "support/program_fixture.h"

namespace kldtest {
namespace {

mode_t modeOf(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 01000000;
}

// Names of temporary save files left in a folder.
std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".kldneu") == 0) found.push_back(name);
    }
    return found;
}

// The real device, except that one step of the saves whose target name ends in
// `suffix` fails with `err`.
class TargetFaultDevice : public kld::SaveDevice {
public:
    TargetFaultDevice(std::string suffix, kld::SaveStep step, int err) : m_suffix(std::move(suffix)), m_step(step), m_err(err) {}

    int open(const char* p, int flags, mode_t mode) override
    {
        // The temporary file is named after the target: ".NAME.PID.kldneu".
        const std::string name = p;
        const bool ours = name.find(m_suffix + ".") != std::string::npos;
        if (ours && fail(kld::SaveStep::Open)) return -1;
        const int fd = SaveDevice::open(p, flags, mode);
        if (ours) m_fd = fd;
        return fd;
    }
    ssize_t write(int fd, const void* data, size_t n) override
    {
        return fd == m_fd && fail(kld::SaveStep::Write) ? -1 : SaveDevice::write(fd, data, n);
    }
    int flush(int fd) override { return fd == m_fd && fail(kld::SaveStep::Flush) ? -1 : SaveDevice::flush(fd); }
    int close(int fd) override
    {
        // The number may come back for another file.
        if (fd == m_fd) m_fd = -2;
        return SaveDevice::close(fd);
    }
    int rename(const char* from, const char* to) override
    {
        const std::string target = to;
        const bool ours = target.size() >= m_suffix.size() &&
                          target.compare(target.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0;
        return ours && fail(kld::SaveStep::Rename) ? -1 : SaveDevice::rename(from, to);
    }
    int hits = 0;

private:
    bool fail(kld::SaveStep step)
    {
        if (step != m_step) return false;
        ++hits;
        // The save gives up its file without this device: the number may come
        // back for another file.
        m_fd = -2;
        errno = m_err;
        return true;
    }
    std::string m_suffix;
    kld::SaveStep m_step;
    int m_err;
    int m_fd = -2;
};

enum class Target { HeroFile, TalentFile, Pdf, Journal, RecentHeroes, RecentlyUsed };

struct WriteFault {
    const char* name;
    Target target;
    kld::SaveStep step;
    int err;
};

// The box a reported failure shows, named for its errno.
const char* boxText(int err) { return err == ENOSPC ? "Zu wenig Speicherplatz." : "E/A-Fehler 5."; }

const WriteFault kWriteFaults[] = {
    {"heroWriteEnospc", Target::HeroFile, kld::SaveStep::Write, ENOSPC},
    {"heroFlushEio", Target::HeroFile, kld::SaveStep::Flush, EIO},
    {"heroRenameEio", Target::HeroFile, kld::SaveStep::Rename, EIO},
    {"talentsWriteEnospc", Target::TalentFile, kld::SaveStep::Write, ENOSPC},
    {"talentsFlushEio", Target::TalentFile, kld::SaveStep::Flush, EIO},
    {"pdfWriteEnospc", Target::Pdf, kld::SaveStep::Write, ENOSPC},
    {"pdfFlushEio", Target::Pdf, kld::SaveStep::Flush, EIO},
    {"pdfRenameEio", Target::Pdf, kld::SaveStep::Rename, EIO},
    {"journalWriteEnospc", Target::Journal, kld::SaveStep::Write, ENOSPC},
    {"journalFlushEio", Target::Journal, kld::SaveStep::Flush, EIO},
    {"journalRenameEio", Target::Journal, kld::SaveStep::Rename, EIO},
    {"recentHeroesFlushEio", Target::RecentHeroes, kld::SaveStep::Flush, EIO},
    {"recentHeroesRenameEnospc", Target::RecentHeroes, kld::SaveStep::Rename, ENOSPC},
    {"recentlyUsedFlushEio", Target::RecentlyUsed, kld::SaveStep::Flush, EIO},
    {"recentlyUsedWriteEnospc", Target::RecentlyUsed, kld::SaveStep::Write, ENOSPC},
};

class ProgramWriteFaults : public SheetCommandTest, public ::testing::WithParamInterface<WriteFault> {
protected:
    void SetUp() override
    {
        SheetCommandTest::SetUp();
        std::filesystem::create_directory(path("kld"));
    }
    void TearDown() override
    {
        kld::setSaveDevice(nullptr);
        SheetCommandTest::TearDown();
    }
    void save(const std::string& name, bool overwrite)
    {
        dialogs.files.push_back(path(name));
        if (overwrite) dialogs.answers.push_back(vcl::MsgResult::Yes);
        f1->Speichern1->Click();
    }
};

// Each write of the program fails at one step: a hero or a PDF is reported with
// the I/O message and keeps its old file; the journal and the two lists fail
// silently and keep theirs. No temporary file stays behind.
TEST_P(ProgramWriteFaults, ReportedOrSilentAndTheOldFileStaysWhole)
{
    const WriteFault& row = GetParam();
    start();
    fillAndCalculate();
    KldU4::werte.talente = true;
    save("kld/a.kld", false);
    ASSERT_TRUE(dialogs.boxes.empty());
    kld::SheetHistory* history = f1->History();
    ASSERT_NE(history, nullptr);
    history->writeJournal();
    writeFile("kld/a.pdf", "%PDF-1.4 old");

    std::string file, folder, suffix;
    switch (row.target) {
    case Target::HeroFile: file = path("kld/a.kld"); suffix = "a.kld"; break;
    case Target::TalentFile: file = path("kld/a.tkl"); suffix = "a.tkl"; break;
    case Target::Pdf: file = path("kld/a.pdf"); suffix = "a.pdf"; break;
    case Target::Journal: file = history->journalPath().toStdString(); suffix = ".kldj"; break;
    case Target::RecentHeroes: file = stateDir() + "/zuletzt-geoeffnet.txt"; suffix = "zuletzt-geoeffnet.txt"; break;
    case Target::RecentlyUsed: file = recentlyUsed(); suffix = "recently-used.xbel"; break;
    }
    folder = file.substr(0, file.rfind('/'));
    const std::string old = readFile(file);
    ASSERT_FALSE(old.empty()) << file;
    const std::string oldPair = readFile("kld/a.kld") + readFile("kld/a.tkl");

    TargetFaultDevice device(suffix, row.step, row.err);
    kld::setSaveDevice(&device);
    f1->grok->SetText("181");
    f1->Button2->Click();
    dialogs.boxes.clear();
    if (row.target == Target::Pdf) {
        dialogs.files.push_back(file);
        dialogs.answers.push_back(vcl::MsgResult::Yes);
        f1->AlsPDFspeichern1->Click();
    } else if (row.target == Target::Journal) {
        history->writeJournal();
    } else {
        save("kld/a.kld", true);
    }
    kld::setSaveDevice(nullptr);

    EXPECT_EQ(device.hits, 1) << "the step was reached once";
    EXPECT_EQ(readFile(file), old);
    if (row.target == Target::TalentFile || row.target == Target::HeroFile)
        EXPECT_EQ(readFile("kld/a.kld") + readFile("kld/a.tkl"), oldPair) << "hero and talent values stay a pair";
    EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    const bool reported = row.target == Target::HeroFile || row.target == Target::TalentFile || row.target == Target::Pdf;
    std::vector<std::string> texts;
    for (const auto& box : dialogs.boxes)
        if (box.text != "Datei überschreiben?") texts.push_back(box.text);
    EXPECT_EQ(texts, reported ? std::vector<std::string>{boxText(row.err)} : std::vector<std::string>{});
}

void PrintTo(const WriteFault& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, ProgramWriteFaults, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

class StateFiles : public SheetCommandTest {
protected:
    void SetUp() override
    {
        SheetCommandTest::SetUp();
        std::filesystem::create_directory(path("kld"));
        m_oldMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_oldMask);
        SheetCommandTest::TearDown();
    }
    mode_t m_oldMask = 022;
};

// The state folder and the folder made above it, the journal and the list are
// the owner's alone, whatever the umask; an older state folder is closed too.
// The desktop's recent files are the owner's when new and keep their mode after.
TEST_F(StateFiles, TheProgramsOwnFilesArePrivate)
{
    start();
    fillAndCalculate();
    dialogs.files.push_back(path("kld/a.kld"));
    f1->Speichern1->Click();
    f1->History()->writeJournal();
    EXPECT_EQ(modeOf(path("state")), 0700u);
    EXPECT_EQ(modeOf(stateDir()), 0700u);
    EXPECT_EQ(modeOf(f1->History()->journalPath().toStdString()), 0600u);
    EXPECT_EQ(modeOf(stateDir() + "/zuletzt-geoeffnet.txt"), 0600u);
    EXPECT_EQ(modeOf(recentlyUsed()), 0600u);
    EXPECT_EQ(modeOf(path("kld/a.kld")), 0644u) << "a hero is not private";

    ASSERT_EQ(::chmod(recentlyUsed().c_str(), 0640), 0);
    ASSERT_EQ(::chmod(stateDir().c_str(), 0755), 0);
    dialogs.files.push_back(path("kld/b.kld"));
    f1->Speichern1->Click();
    EXPECT_EQ(modeOf(recentlyUsed()), 0640u);
    EXPECT_EQ(modeOf(stateDir()), 0700u);
    EXPECT_NE(readFile(recentlyUsed()).find("/kld/b.kld"), std::string::npos);
}

// Where the desktop keeps no recent files, nothing is entered and no list made.
struct SwitchRow {
    const char* name;
    const char* file;  // below the test's XDG_CONFIG_HOME
    const char* text;
    bool remembered;
};

const SwitchRow kSwitches[] = {
    {"gtk3Off", "gtk-3.0/settings.ini", "[Settings]\ngtk-recent-files-enabled=false\n", false},
    {"gtk4Off", "gtk-4.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-recent-files-enabled=0\n", false},
    {"gtk3MaxAgeZero", "gtk-3.0/settings.ini", "[Settings]\ngtk-recent-files-max-age=0\n", false},
    {"gtk3On", "gtk-3.0/settings.ini", "[Settings]\ngtk-recent-files-enabled=true\ngtk-recent-files-max-age=30\n", true},
    {"otherSection", "gtk-3.0/settings.ini", "[Andere]\ngtk-recent-files-enabled=false\n", true},
};

class RecentFilesSwitch : public StateFiles, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(RecentFilesSwitch, NothingIsEnteredWhereTheDesktopKeepsNoList)
{
    writeFile(std::string("config/") + GetParam().file, GetParam().text);
    writeFile("kld/a.kld", "x");
    EXPECT_EQ(kld::desktopRemembersRecentFiles(), GetParam().remembered);
    EXPECT_EQ(kld::addRecentlyUsed(path("kld/a.kld"), "application/x-kelderon-held"), GetParam().remembered);
    EXPECT_EQ(std::filesystem::exists(recentlyUsed()), GetParam().remembered);
}

void PrintTo(const SwitchRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, RecentFilesSwitch, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

// A recently-used.xbel that GLib cannot read is never written: the entry is
// skipped and the file keeps every byte and its mode, so the other programs'
// entries stay. A good list gets the entry, so the fixture does write lists.
struct XbelRow {
    const char* name;
    const char* text;
    bool added;
};

const char* const kGoodXbel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
    "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "<bookmark href=\"file:///andere/brief.txt\" added=\"2024-01-01T00:00:00Z\" "
    "modified=\"2024-01-01T00:00:00Z\" visited=\"2024-01-01T00:00:00Z\"></bookmark>\n</xbel>\n";

const XbelRow kXbels[] = {
    {"good", kGoodXbel, true},
    {"cutOff", "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n<bookmark href=\"file:///andere/brief.txt\"", false},
    {"unclosedElement", "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///a\"></xbel>\n", false},
    {"notXml", "kein XML\n", false},
    {"badUtf8", "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><title>\xff\xfe</title></xbel>\n", false},
};

class DamagedRecentlyUsed : public StateFiles, public ::testing::WithParamInterface<XbelRow> {};

TEST_P(DamagedRecentlyUsed, IsNeverOverwritten)
{
    const XbelRow& row = GetParam();
    writeFile("kld/a.kld", "x");
    std::filesystem::create_directories(std::filesystem::path(recentlyUsed()).parent_path());
    {
        std::ofstream out(recentlyUsed(), std::ios::binary);
        out << row.text;
    }
    ASSERT_EQ(::chmod(recentlyUsed().c_str(), 0640), 0);
    EXPECT_EQ(kld::addRecentlyUsed(path("kld/a.kld"), "application/x-kelderon-held"), row.added);
    const std::string now = readFile(recentlyUsed());
    if (row.added) {
        EXPECT_NE(now.find("/kld/a.kld"), std::string::npos);
    } else {
        EXPECT_EQ(now, row.text);
    }
    struct stat st {};
    ASSERT_EQ(::stat(recentlyUsed().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

void PrintTo(const XbelRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, DamagedRecentlyUsed, ::testing::ValuesIn(kXbels),
                         [](const auto& info) { return std::string(info.param.name); });

// GNOME's privacy switch, where its schema is installed (the settings are kept
// in memory by the tests' environment).
TEST_F(StateFiles, GnomePrivacySwitchIsHonoured)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.privacy", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "no GNOME privacy schema (gsettings-desktop-schemas) on this machine";
    g_settings_schema_unref(schema);
    // The switch is set in memory only, never in the settings of the machine.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    GSettingsBackend* backend = g_settings_backend_get_default();
    const std::string backendType = G_OBJECT_TYPE_NAME(backend);
    g_object_unref(backend);
    if (backendType != "GMemorySettingsBackend") GTEST_SKIP() << "settings not kept in memory: " << backendType;
    GSettings* settings = g_settings_new("org.gnome.desktop.privacy");
    ASSERT_TRUE(g_settings_set_boolean(settings, "remember-recent-files", FALSE));
    writeFile("kld/a.kld", "x");
    const bool added = kld::addRecentlyUsed(path("kld/a.kld"), "application/x-kelderon-held");
    g_settings_reset(settings, "remember-recent-files");
    const bool addedAfter = kld::addRecentlyUsed(path("kld/a.kld"), "application/x-kelderon-held");
    g_object_unref(settings);
    EXPECT_FALSE(added);
    EXPECT_TRUE(addedAfter);
}

// A run killed before its first journal write left only its lock: the next run
// removes it. A lock that a running program holds stays.
TEST_F(StateFiles, KilledRunsLockIsRemovedAtTheNextStart)
{
    std::filesystem::create_directories(stateDir());
    const QString live = QString::fromStdString(stateDir() + "/journal-1-1.kldj.lock");
    QLockFile liveLock(live);
    ASSERT_TRUE(liveLock.tryLock(0));
    // A lock as the program writes it, of a process that has ended.
    const std::string deadPath = stateDir() + "/journal-2-2.kldj.lock";
    {
        QLockFile probe(QString::fromStdString(deadPath));
        ASSERT_TRUE(probe.tryLock(0));
        const std::string mine = readFile(deadPath);
        probe.unlock();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(0);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        writeFile(deadPath, std::to_string(child) + mine.substr(mine.find('\n')));
    }
    start();
    EXPECT_FALSE(std::filesystem::exists(deadPath));
    EXPECT_TRUE(std::filesystem::exists(live.toStdString()));
    EXPECT_FALSE(f1->History()->journalPath().isEmpty());
}

// Two programs note a hero at the same moment: the one that waits for the
// other's lock reads the list the other wrote, so both heroes are kept.
TEST_F(StateFiles, TwoProgramsNotingHeroesLoseNone)
{
    const std::string folder = stateDir();
    ASSERT_TRUE(kld::makePrivateFolder(folder));
    QLockFile other(QString::fromStdString(kld::recentHeroesFile(folder) + ".lock"));
    ASSERT_TRUE(other.tryLock(0));
    auto second = std::async(std::launch::async, [&] { return kld::noteRecentHero(folder, "/helden/b.kld"); });
    // Meanwhile the other program reads, changes and writes the list.
    second.wait_for(std::chrono::milliseconds(300));
    std::vector<std::string> heroes = kld::readRecentHeroes(folder);
    heroes.insert(heroes.begin(), "/helden/a.kld");
    kld::writeFileAtomically(kld::recentHeroesFile(folder), kld::recentHeroesText(heroes), 0);
    other.unlock();
    EXPECT_TRUE(second.get());
    EXPECT_EQ(kld::readRecentHeroes(folder), (std::vector<std::string>{"/helden/b.kld", "/helden/a.kld"}));
    EXPECT_FALSE(std::filesystem::exists(kld::recentHeroesFile(folder) + ".lock"));
}

// The real device, with the saves counted by the files they open.
class CountingDevice : public kld::SaveDevice {
public:
    int opens = 0;
    int open(const char* p, int flags, mode_t mode) override
    {
        ++opens;
        return SaveDevice::open(p, flags, mode);
    }
};

// The journal is written only when the sheet differs from what it holds, and a
// write that failed is tried again even without a further change.
TEST_F(StateFiles, JournalIsWrittenWhenChangedAndRetriedAfterAFailure)
{
    start();
    kld::SheetHistory* history = f1->History();
    const std::string journal = history->journalPath().toStdString();
    CountingDevice counting;
    kld::setSaveDevice(&counting);
    history->writeJournal();
    EXPECT_EQ(counting.opens, 0) << "the start sheet is not written";
    f1->grok->SetText("181");
    history->writeJournal();
    history->writeJournal();
    EXPECT_EQ(counting.opens, 1);
    const std::string first = readFile(journal);

    TargetFaultDevice failing(".kldj", kld::SaveStep::Flush, EIO);
    kld::setSaveDevice(&failing);
    f1->grok->SetText("182");
    history->writeJournal();
    kld::setSaveDevice(nullptr);
    EXPECT_EQ(failing.hits, 1);
    EXPECT_EQ(readFile(journal), first);
    history->writeJournal();
    const auto now = kld::SheetHistory::readJournal(QString::fromStdString(journal));
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->state.controls[kld::Edit::grok], "182");
}

// This run's own journal is neither offered nor pruned, however many others
// there are.
TEST_F(StateFiles, OwnJournalIsNotLeftBehind)
{
    start();
    kld::SheetHistory* history = f1->History();
    f1->grok->SetText("181");
    history->writeJournal();
    ASSERT_TRUE(std::filesystem::exists(history->journalPath().toStdString()));
    for (const auto& sheet : history->leftBehind()) EXPECT_NE(sheet.path, history->journalPath());
    f1->ZuletztBearbeitet1->OnPopup();
    EXPECT_EQ(f1->ZuletztBearbeitet1->Submenu()->actions().at(0)->text().toStdString(), "(keine)");
}

// A hero saved under a name relative to the working folder is listed by its
// full name, which still finds it after the working folder has changed.
TEST_F(StateFiles, RecentHeroesAreListedByTheirFullNames)
{
    start();
    fillAndCalculate();
    dialogs.files.push_back("kld/relativ.kld");
    f1->Speichern1->Click();
    ASSERT_TRUE(std::filesystem::exists(path("kld/relativ.kld")));
    EXPECT_EQ(kld::readRecentHeroes(stateDir()), std::vector<std::string>{path("kld/relativ.kld")});
    EXPECT_NE(readFile(recentlyUsed()).find("file://" + path("kld/relativ.kld")), std::string::npos);
}

} // namespace
} // namespace kldtest
