// The store of earlier versions and the lock of the program's private files:
// what a save replaces is kept whole, once per content, at most 100 per file,
// and a store that cannot keep it says why; a kill between keeping and replacing
// leaves the old file and its version.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "files/charfile.h"
#include "platform/rtl/savefile.h"
#include "state/privatefiles.h"
#include "state/versions.h"
#include "tests/rules/scratch_dir.h"

namespace {

using kldtest::ScratchDir;

std::string versionHeroBytes(int n) { return std::string(148, static_cast<char>(n)); }

size_t versionFileCount(const kld::VersionStore& store, const std::string& hero)
{
    const std::string folder = store.folderFor(hero);
    if (!std::filesystem::is_directory(folder)) return 0;
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".kldf") ++n;
    return n;
}

mode_t storeModeOf(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// One keep after another, each after the hero's file took the given contents.
struct VersionKeepRow {
    const char* name;
    std::vector<int> contents; // the hero's bytes before each keep; -1: no file
    size_t kept;               // versions in the store afterwards
    int newest;                // the newest version's bytes
};

const VersionKeepRow kVersionKeepRows[] = {
    {"nothingThereNothingKept", {-1}, 0, 0},
    {"oneFile", {1}, 1, 1},
    {"identicalContentsOnce", {1, 1, 1}, 1, 1},
    {"identicalAfterAnotherStillOnce", {1, 2, 1}, 2, 2},
    {"eachChangeKept", {1, 2, 3}, 3, 3},
};

class VersionKeeping : public ::testing::TestWithParam<VersionKeepRow> {};

TEST_P(VersionKeeping, KeepsWhatDiffers)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.path("Alrik.kld");
    for (int c : GetParam().contents) {
        std::filesystem::remove(hero);
        if (c >= 0) dir.write("Alrik.kld", versionHeroBytes(c));
        const kld::PrivateWrite kept = store.keep(kld::heroFiles(hero));
        ASSERT_TRUE(kept) << kept.reason;
    }
    EXPECT_EQ(versionFileCount(store, hero), GetParam().kept);
    const auto list = store.list(hero);
    ASSERT_EQ(list.size(), GetParam().kept);
    if (!list.empty()) {
        ASSERT_EQ(list[0].record.files.size(), 2u);
        EXPECT_EQ(list[0].record.files[0].bytes, versionHeroBytes(GetParam().newest));
        EXPECT_EQ(list[0].record.files[0].path, hero);
        EXPECT_FALSE(list[0].record.files[1].bytes); // no talent values beside it
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VersionKeeping, ::testing::ValuesIn(kVersionKeepRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The real device without the flushes to the disk, which cost time and change
// no count: for the test that keeps 101 versions.
class UnflushedDevice : public kld::SaveDevice {
public:
    int flush(int) override { return 0; }
    int flushFolder(const char*) override { return 0; }
};

TEST(VersionStore, TheHundredAndFirstVersionDropsTheOldest)
{
    UnflushedDevice unflushed;
    kld::setSaveDevice(&unflushed);
    struct Restore {
        ~Restore() { kld::setSaveDevice(nullptr); }
    } restore;
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.path("Alrik.kld");
    for (int i = 0; i <= static_cast<int>(kld::kMaxVersions); ++i) {
        dir.write("Alrik.kld", versionHeroBytes(i));
        dir.write("Alrik.tkl", std::string(50, static_cast<char>(i)));
        ASSERT_TRUE(store.keep(kld::heroFiles(hero)));
    }
    EXPECT_EQ(versionFileCount(store, hero), kld::kMaxVersions);
    const auto list = store.list(hero);
    ASSERT_EQ(list.size(), kld::kMaxVersions);
    // Newest first; the first one kept (contents 0) is gone, the second is last.
    EXPECT_EQ(list.front().record.files[0].bytes, versionHeroBytes(static_cast<int>(kld::kMaxVersions)));
    EXPECT_EQ(list.back().record.files[0].bytes, versionHeroBytes(1));
    EXPECT_EQ(list.back().record.files[1].bytes, std::string(50, '\1'));
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].record.savedAtMs, list[i].record.savedAtMs);
}

// A save that leaves every file as it is replaces nothing and keeps nothing.
struct AfterSaveRow {
    const char* name;
    std::optional<std::string> hero, talents; // what the save leaves in each file
    size_t kept;
};

const AfterSaveRow kAfterSaveRows[] = {
    {"unchanged", std::string(148, '\1'), std::nullopt, 0},
    {"heroChanged", std::string(148, '\2'), std::nullopt, 1},
    {"talentValuesAdded", std::string(148, '\1'), std::string(50, '\0'), 1},
    {"heroRemoved", std::nullopt, std::nullopt, 1},
};

class VersionAfterSave : public ::testing::TestWithParam<AfterSaveRow> {};

TEST_P(VersionAfterSave, KeepsOnlyWhatTheSaveChanges)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    ASSERT_TRUE(store.keep(kld::heroFiles(hero), {GetParam().hero, GetParam().talents}));
    EXPECT_EQ(store.list(hero).size(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionAfterSave, ::testing::ValuesIn(kAfterSaveRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionStore, FoldersAndVersionsAreTheOwnersAlone)
{
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.path("data").c_str(), 0755), 0);
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    ASSERT_TRUE(store.keep(kld::heroFiles(hero)));
    EXPECT_EQ(storeModeOf(dir.path("data")), 0700u);
    EXPECT_EQ(storeModeOf(dir.path("data/fassungen")), 0700u);
    EXPECT_EQ(storeModeOf(store.folderFor(hero)), 0700u);
    const auto list = store.list(hero);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(storeModeOf(list[0].file), 0600u);
}

TEST(VersionStore, AHeroThroughALinkSharesItsVersions)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    std::filesystem::create_directory(dir.path("echt"));
    const std::string hero = dir.write("echt/Alrik.kld", versionHeroBytes(1));
    std::filesystem::create_directory_symlink(dir.path("echt"), dir.path("link"));
    ASSERT_TRUE(store.keep(kld::heroFiles(dir.path("link/Alrik.kld"))));
    EXPECT_EQ(store.folderFor(hero), store.folderFor(dir.path("link/Alrik.kld")));
    EXPECT_EQ(store.list(hero).size(), 1u);
    // Another file has versions of its own.
    EXPECT_NE(store.folderFor(hero), store.folderFor(dir.path("echt/Bruni.kld")));
    EXPECT_TRUE(store.list(dir.path("echt/Bruni.kld")).empty());
}

// A save as the program makes it: the version first, then the pair.
void saveHero(const kld::VersionStore& store, const std::string& hero, int n)
{
    const std::vector<std::string> files = kld::heroFiles(hero);
    const std::string kld = versionHeroBytes(n), tkl(50, static_cast<char>(n));
    std::string history;
    ASSERT_TRUE(store.keep(files, {kld, tkl}, &history));
    kld::writeFilesAtomically({{files[0], kld, {}}, {files[1], tkl, {}}});
    store.noteWritten(history, {kld, tkl});
}

// The history follows the hero: Alrik is saved three times in "a" (versions 1
// and 2 kept), then his files are moved, renamed or reached by another name.
struct FollowRow {
    const char* name;
    std::function<void(const ScratchDir&)> change;
    const char* listed;     // the name the hero is listed by afterwards
    size_t found;           // versions found there
};

const FollowRow kFollowRows[] = {
    {"sameName", [](const ScratchDir&) {}, "a/Alrik.kld", 2},
    {"folderRenamed", [](const ScratchDir& d) { std::filesystem::rename(d.path("a"), d.path("b")); }, "b/Alrik.kld", 2},
    {"fileRenamedWithItsTalentValues",
     [](const ScratchDir& d) {
         std::filesystem::rename(d.path("a/Alrik.kld"), d.path("a/Bork.kld"));
         std::filesystem::rename(d.path("a/Alrik.tkl"), d.path("a/Bork.tkl"));
     },
     "a/Bork.kld", 2},
    {"fileRenamedTalentValuesLeftBehind",
     [](const ScratchDir& d) { std::filesystem::rename(d.path("a/Alrik.kld"), d.path("a/Bork.kld")); }, "a/Bork.kld", 2},
    {"anotherNameOfTheSameFile",
     [](const ScratchDir& d) {
         std::filesystem::create_directory(d.path("b"));
         std::filesystem::create_hard_link(d.path("a/Alrik.kld"), d.path("b/Alrik.kld"));
         std::filesystem::create_hard_link(d.path("a/Alrik.tkl"), d.path("b/Alrik.tkl"));
     },
     "b/Alrik.kld", 2},
    {"copiedElsewhere",
     [](const ScratchDir& d) {
         std::filesystem::create_directory(d.path("b"));
         std::filesystem::copy_file(d.path("a/Alrik.kld"), d.path("b/Alrik.kld"));
     },
     "b/Alrik.kld", 2},
    {"changedByAnotherProgram",
     [](const ScratchDir& d) {
         std::filesystem::rename(d.path("a"), d.path("b"));
         d.write("b/Alrik.kld", versionHeroBytes(9));
     },
     "b/Alrik.kld", 0},
    {"anotherHero", [](const ScratchDir& d) { d.write("a/Bork.kld", versionHeroBytes(7)); }, "a/Bork.kld", 0},
};

class HistoryFollowsTheHero : public ::testing::TestWithParam<FollowRow> {};

TEST_P(HistoryFollowsTheHero, FindsItsVersions)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    std::filesystem::create_directory(dir.path("a"));
    for (int n = 1; n <= 3; ++n) saveHero(store, dir.path("a/Alrik.kld"), n);
    GetParam().change(dir);
    const std::string listed = dir.path(GetParam().listed);
    const auto list = store.list(listed);
    ASSERT_EQ(list.size(), GetParam().found);
    if (list.empty()) return;
    EXPECT_EQ(list[0].record.files[0].bytes, versionHeroBytes(2));
    EXPECT_EQ(list[1].record.files[0].bytes, versionHeroBytes(1));
    // Saved under the name it has now, the version joins the same history, and
    // both names list all three.
    saveHero(store, listed, 4);
    const auto after = store.list(listed);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].record.files[0].bytes, versionHeroBytes(3));
    EXPECT_EQ(after[0].record.files[0].path, listed);
    EXPECT_EQ(after[2].record.files[0].path, dir.path("a/Alrik.kld"));
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryFollowsTheHero, ::testing::ValuesIn(kFollowRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A hero saved through two places of one folder (a bind mount, as root) has one
// history: each name lists the versions kept through either.
TEST(VersionStore, AHeroThroughABindMountHasOneHistory)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    std::filesystem::create_directory(dir.path("a"));
    std::filesystem::create_directory(dir.path("m"));
    ASSERT_EQ(::mount(dir.path("a").c_str(), dir.path("m").c_str(), nullptr, MS_BIND, nullptr), 0)
        << "a bind mount needs root: " << std::strerror(errno);
    struct Unmount {
        std::string where;
        ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
    } unmount{dir.path("m")};
    saveHero(store, dir.path("a/Alrik.kld"), 1);
    saveHero(store, dir.path("a/Alrik.kld"), 2);
    saveHero(store, dir.path("m/Alrik.kld"), 3);
    saveHero(store, dir.path("a/Alrik.kld"), 4);
    for (const char* name : {"a/Alrik.kld", "m/Alrik.kld"}) {
        const auto list = store.list(dir.path(name));
        ASSERT_EQ(list.size(), 3u) << name;
        EXPECT_EQ(list[0].record.files[0].bytes, versionHeroBytes(3)) << name;
        EXPECT_EQ(list[0].record.files[0].path, dir.path("a/Alrik.kld"));
        EXPECT_EQ(list[1].record.files[0].bytes, versionHeroBytes(2)) << name;
        EXPECT_EQ(list[1].record.files[0].path, dir.path("m/Alrik.kld"));
        EXPECT_EQ(list[2].record.files[0].bytes, versionHeroBytes(1)) << name;
    }
}

// Each history notes a bounded number of written contents: a hero saved many
// times leaves as many notes as the last saves wrote, not one a save.
TEST(VersionStore, NotesOfWrittenContentsStayFew)
{
    UnflushedDevice unflushed;
    kld::setSaveDevice(&unflushed);
    struct Restore {
        ~Restore() { kld::setSaveDevice(nullptr); }
    } restore;
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    for (int n = 1; n <= 30; ++n) saveHero(store, dir.path("Alrik.kld"), n);
    size_t notes = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("data/fassungen/inhalt"))) notes += e.is_regular_file();
    EXPECT_EQ(notes, kld::kMaxWrittenNotes);
    // The newest still lead to the history.
    std::filesystem::rename(dir.path("Alrik.kld"), dir.path("Bork.kld"));
    EXPECT_EQ(store.list(dir.path("Bork.kld")).size(), 29u);
}

// Each file is read with a buffer of its own size (a budget of 16 MiB per file
// must not cost 16 MiB per read), whole, with the time it was saved.
TEST(VersionStore, ReadsEachFileWithABufferOfItsOwnSize)
{
    ScratchDir dir;
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(3));
    const std::string big = dir.write("gross.pdf", std::string(3 * 1024 * 1024 + 5, 'x'));
    const time_t then = 1781700000;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(hero.c_str(), &times), 0);
    const kld::VersionRecord now = kld::currentFiles({hero, big, dir.path("fehlt.tkl")}, 7);
    ASSERT_EQ(now.files.size(), 3u);
    EXPECT_EQ(now.files[0].bytes, versionHeroBytes(3));
    EXPECT_LT(now.files[0].bytes->capacity(), 1024u);
    EXPECT_EQ(now.files[1].bytes->size(), 3u * 1024 * 1024 + 5);
    EXPECT_LT(now.files[1].bytes->capacity(), 4u * 1024 * 1024);
    EXPECT_FALSE(now.files[2].bytes);
    EXPECT_EQ(now.writtenAtMs, int64_t{1781700000} * 1000);
    EXPECT_EQ(now.savedAtMs, 7);
}

// A version without a whole hero (its .kld missing or short) holds no hero; a
// file kept alone (a PDF) is no hero either, however long.
TEST(VersionStore, AWholeHeroIsAPairWithAFullCharacterFile)
{
    const kld::VersionRecord whole{1, {{"a.kld", versionHeroBytes(1)}, {"a.tkl", std::nullopt}}};
    const kld::VersionRecord shortHero{1, {{"a.kld", std::string(147, '\1')}, {"a.tkl", std::string(50, '\1')}}};
    const kld::VersionRecord missing{1, {{"a.kld", std::nullopt}, {"a.tkl", std::string(50, '\1')}}};
    const kld::VersionRecord pdf{1, {{"a.pdf", versionHeroBytes(1)}}};
    EXPECT_TRUE(kld::holdsHero(whole));
    EXPECT_FALSE(kld::holdsHero(shortHero));
    EXPECT_FALSE(kld::holdsHero(missing));
    EXPECT_FALSE(kld::holdsHero(pdf));
}

// A lock that another program holds is named as such.
TEST(VersionStore, ALockHeldByAnotherProgramIsNamed)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    ASSERT_TRUE(kld::makePrivateFolder(store.folderFor(hero)));
    // A program that is still running holds it.
    QLockFile held(QString::fromStdString(store.folderFor(hero) + "/.lock"));
    ASSERT_TRUE(held.tryLock(0));
    const kld::PrivateWrite kept = store.keep(kld::heroFiles(hero));
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.reason, "Alrik.kld wird gerade von einem anderen Programm gespeichert");
    EXPECT_EQ(versionFileCount(store, hero), 0u);
}

TEST(VersionStore, APipeInPlaceOfTheHeroIsNeverRead)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    ASSERT_EQ(::mkfifo(dir.path("Alrik.kld").c_str(), 0600), 0);
    dir.write("Alrik.tkl", std::string(50, '\3'));
    // Opening the pipe would wait for a writer for ever; only the talent values are kept.
    ASSERT_TRUE(store.keep(kld::heroFiles(dir.path("Alrik.kld"))));
    const auto list = store.list(dir.path("Alrik.kld"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].record.files[0].bytes);
    EXPECT_EQ(list[0].record.files[1].bytes, std::string(50, '\3'));
}

// What the list says a version differs in from the files now.
struct DifferenceRow {
    const char* name;
    std::vector<std::pair<int, int32_t>> versionRecords; // records changed from a zero hero
    bool versionHero;                                    // false: the version holds no hero
    bool versionTalents;
    bool nowThere;
    const char* difference;
    const char* className;
};

const DifferenceRow kDifferenceRows[] = {
    {"same", {}, true, false, true, "wie jetzt", "Alchimist"},
    {"heroGoneSince", {}, true, false, false, "Datei jetzt nicht da", "Alchimist"},
    {"oneValue", {{0, 5}}, true, false, true, "anders: AUSS", "Alchimist"},
    {"threeValuesNamed", {{0, 5}, {1, 5}, {2, 5}}, true, false, true, "anders: AUSS, KL, WEI", "Alchimist"},
    {"moreAreCounted", {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}, true, false, true,
     "anders: AUSS, KL, WEI und 2 weitere", "Alchimist"},
    {"talentValuesAsOne", {}, true, true, true, "anders: Talentwerte", "Alchimist"},
    {"noHeroInTheVersion", {}, false, true, true, "anders", "–"},
    {"noClass", {{31, -1}}, true, false, true, "anders: Klasse", "keine Klasse"},
};

class VersionDifference : public ::testing::TestWithParam<DifferenceRow> {};

TEST_P(VersionDifference, NamesWhatDiffers)
{
    kld::CharRecords now{};
    const kld::VersionRecord current{0, {{"/h/a.kld", kld::recordsToBytes(now)}, {"/h/a.tkl", std::nullopt}}};
    kld::CharRecords then = now;
    for (const auto& [index, value] : GetParam().versionRecords) then[static_cast<size_t>(index)] = value;
    kld::VersionRecord version{1, {{"/h/a.kld", std::nullopt}, {"/h/a.tkl", std::nullopt}}};
    if (GetParam().versionHero) version.files[0].bytes = kld::recordsToBytes(then);
    if (GetParam().versionTalents) version.files[1].bytes = std::string(50, '\2');
    kld::VersionRecord gone = current;
    gone.files[0].bytes.reset();
    const kld::VersionRecord& against = GetParam().nowThere ? current : gone;
    EXPECT_EQ(kld::versionDifference(version, against), GetParam().difference);
    EXPECT_EQ(kld::versionClass(version), GetParam().className);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionDifference, ::testing::ValuesIn(kDifferenceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Versions are compared by their bytes, whatever name they were kept under; a
// file that is no hero (a PDF) is never read as one.
struct BytesDifferenceRow {
    const char* name;
    std::vector<std::optional<std::string>> version, now;
    const char* versionPath;
    const char* difference;
    const char* className;
};

const std::string kPdfBytes = "%PDF-1.4\n" + std::string(300, 'p');

const BytesDifferenceRow kBytesDifferenceRows[] = {
    {"heroKeptThroughALink", {versionHeroBytes(0), std::nullopt}, {versionHeroBytes(0), std::nullopt},
     "/h/Aktuell.kld", "wie jetzt", "Alchimist"},
    {"pdfSame", {kPdfBytes}, {kPdfBytes, std::nullopt}, "/h/bogen.pdf", "wie jetzt", "PDF-Datei, 309 Bytes"},
    {"pdfOther", {kPdfBytes}, {kPdfBytes + "x", std::nullopt}, "/h/bogen.pdf", "anders", "PDF-Datei, 309 Bytes"},
    {"pdfLikeAHeroInItsFirstBytes", {versionHeroBytes(0) + "x"}, {versionHeroBytes(0), std::nullopt},
     "/h/bogen.pdf", "anders", "Datei, 149 Bytes"},
};

class VersionBytesDifference : public ::testing::TestWithParam<BytesDifferenceRow> {};

TEST_P(VersionBytesDifference, ComparesBytes)
{
    kld::VersionRecord version{1, {}, std::nullopt};
    for (const auto& b : GetParam().version) version.files.push_back({GetParam().versionPath, b});
    kld::VersionRecord now{2, {}, std::nullopt};
    for (const auto& b : GetParam().now) now.files.push_back({"/h/a.kld", b});
    EXPECT_EQ(kld::versionDifference(version, now), GetParam().difference);
    EXPECT_EQ(kld::versionClass(version), GetParam().className);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionBytesDifference, ::testing::ValuesIn(kBytesDifferenceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The line of a version: when it was saved, then (at the end) when it was
// replaced, and the name it was kept from when that is not the one listed.
TEST(VersionLine, SavedReplacedAndWhereFrom)
{
    kld::VersionRecord v{Q_INT64_C(1781776872000),
                         {{"/h/Alrik.kld", versionHeroBytes(0)}, {"/h/Alrik.tkl", std::nullopt}},
                         Q_INT64_C(1781718005000)};
    const kld::VersionRecord now = v;
    EXPECT_EQ(kld::versionLine(v, now, "/h/Alrik.kld"),
              "17.06.2026 17:40:05  Alchimist  wie jetzt  (ersetzt 18.06.2026 10:01:12)");
    EXPECT_EQ(kld::versionLine(v, now, "/stick/Alrik.kld"),
              "17.06.2026 17:40:05  Alchimist  wie jetzt  (ersetzt 18.06.2026 10:01:12)  aus /h/Alrik.kld");
    v.writtenAtMs.reset(); // a version of the first record format
    EXPECT_EQ(kld::versionLine(v, now, "/h/Alrik.kld"), "18.06.2026 10:01:12  Alchimist  wie jetzt  (Zeit des Ersetzens)");
}

// A store that cannot keep a version says why, and keeps nothing.
class FullStoreDisk : public kld::SaveDevice {
public:
    ssize_t write(int, const void*, size_t) override
    {
        errno = ENOSPC;
        return -1;
    }
};

struct StoreFailRow {
    const char* name;
    bool dataIsAFile; // the data folder's name is taken by a file
    bool diskFull;
    const char* reason;
};

const StoreFailRow kStoreFailRows[] = {
    {"folderCannotBeMade", true, false, "Dateizugriff verweigert"},
    {"diskFull", false, true, "Zu wenig Speicherplatz"},
};

class VersionStoreFailing : public ::testing::TestWithParam<StoreFailRow> {};

TEST_P(VersionStoreFailing, NamesTheReason)
{
    ScratchDir dir;
    if (GetParam().dataIsAFile) dir.write("data", "kein Ordner");
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    FullStoreDisk full;
    if (GetParam().diskFull) kld::setSaveDevice(&full);
    const kld::PrivateWrite kept = store.keep(kld::heroFiles(hero));
    kld::setSaveDevice(nullptr);
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.reason, GetParam().reason);
    EXPECT_EQ(versionFileCount(store, hero), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionStoreFailing, ::testing::ValuesIn(kStoreFailRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Kills the process when the save renames its first file over the hero.
class KillAtRename : public kld::SaveDevice {
public:
    int rename(const char*, const char*) override
    {
        ::raise(SIGKILL);
        return -1;
    }
};

// Runs `body` in a child process and tells whether SIGKILL ended it.
bool killedInChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        body();
        ::_exit(2);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(VersionStore, AKillBetweenKeepingAndReplacingLeavesTheOldHeroAndItsVersion)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    ASSERT_TRUE(killedInChild([&] {
        if (!store.keep(kld::heroFiles(hero))) ::_exit(1);
        KillAtRename kill;
        kld::setSaveDevice(&kill);
        kld::writeFilesAtomically({{hero, versionHeroBytes(2), {}}});
    }));
    // The hero is as it was, and its version is whole.
    std::ifstream in(hero, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, versionHeroBytes(1));
    auto list = store.list(hero);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].record.files[0].bytes, versionHeroBytes(1));
    // Saved again, the same contents are not kept twice, and the save goes through.
    ASSERT_TRUE(store.keep(kld::heroFiles(hero)));
    kld::writeFilesAtomically({{hero, versionHeroBytes(2), {}}});
    EXPECT_EQ(store.list(hero).size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(hero), 148u);
}

TEST(VersionStore, WhatAKilledKeepLeftIsClearedByTheNext)
{
    ScratchDir dir;
    const kld::VersionStore store(dir.path("data"));
    const std::string hero = dir.write("Alrik.kld", versionHeroBytes(1));
    ASSERT_TRUE(killedInChild([&] {
        KillAtRename kill;
        kld::setSaveDevice(&kill);
        (void)store.keep(kld::heroFiles(hero));
    }));
    const auto hidden = [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(store.folderFor(hero)))
            if (entry.path().filename().string().front() == '.') ++n;
        return n;
    };
    EXPECT_EQ(hidden(), 2u); // the half-kept version and the killed program's lock
    EXPECT_TRUE(store.list(hero).empty());
    ASSERT_TRUE(store.keep(kld::heroFiles(hero)));
    EXPECT_EQ(hidden(), 0u);
    EXPECT_EQ(store.list(hero).size(), 1u);
}

// The lock: stale at once when its program has ended, and when it names no
// owner (empty or garbled, as a power cut leaves it) once it is older than a
// live program needs to write its owner.
struct StateLockRow {
    const char* name;
    const char* content; // nullptr: held by a live QLockFile of this process
    int ageSeconds;
    bool taken;
};

const StateLockRow kStateLockRows[] = {
    {"noLockFile", "", -1, true},
    {"emptyAfterPowerCut", "", 3600, true},
    {"garbledAfterPowerCut", "\x01\x02zz\n", 3600, true},
    {"emptyButJustMade", "", 0, false},
    {"endedProgram", "ended", 0, true},
    {"liveProgram", nullptr, 3600, false},
    {"anotherComputerADayAgo", "elsewhere", 25 * 3600, true},
    {"anotherComputerAnHourAgo", "elsewhere", 3600, false},
    {"thisComputerADayAgoStillLive", nullptr, 25 * 3600, false},
};

class StateLockTaking : public ::testing::TestWithParam<StateLockRow> {};

TEST_P(StateLockTaking, TakesOnlyWhatNoLiveProgramHolds)
{
    ScratchDir dir;
    const std::string file = dir.path("liste.lock");
    QLockFile live(QString::fromStdString(file));
    if (!GetParam().content) {
        // A live program of this computer holds its lock however old it is.
        ASSERT_TRUE(live.tryLock(0));
        const time_t then = ::time(nullptr) - GetParam().ageSeconds;
        const utimbuf times{then, then};
        ASSERT_EQ(::utime(file.c_str(), &times), 0);
    } else if (GetParam().ageSeconds >= 0) {
        std::string content = GetParam().content;
        // An ended program's lock names this machine.
        if (content == "ended") content = "999999999\nkldtest\n" + QSysInfo::machineHostName().toStdString() + "\n";
        // Another computer's program cannot be asked; its number may be any.
        if (content == "elsewhere") content = std::to_string(::getpid()) + "\nkldtest\nanderer-rechner\n";
        dir.write("liste.lock", content);
        const time_t then = ::time(nullptr) - GetParam().ageSeconds;
        const utimbuf times{then, then};
        ASSERT_EQ(::utime(file.c_str(), &times), 0);
    }
    kld::StateLock lock(file);
    EXPECT_EQ(lock.tryLock(0), GetParam().taken);
    if (GetParam().taken) {
        lock.unlock();
        EXPECT_FALSE(std::filesystem::exists(file));
    } else {
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StateLockTaking, ::testing::ValuesIn(kStateLockRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFiles, AWriteIsPrivateAndAFailureIsNamed)
{
    ScratchDir dir;
    ASSERT_TRUE(kld::makePrivateFolder(dir.path("a/b")));
    EXPECT_EQ(storeModeOf(dir.path("a")), 0700u);
    ASSERT_EQ(::chmod(dir.path("a/b").c_str(), 0755), 0);
    ASSERT_TRUE(kld::makePrivateFolder(dir.path("a/b"))); // tightened again
    EXPECT_EQ(storeModeOf(dir.path("a/b")), 0700u);
    const kld::PrivateWrite ok = kld::writePrivateFile(dir.path("a/b/liste.txt"), "x");
    EXPECT_TRUE(ok);
    EXPECT_EQ(storeModeOf(dir.path("a/b/liste.txt")), 0600u);
    const kld::PrivateWrite missing = kld::writePrivateFile(dir.path("fehlt/liste.txt"), "x");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.reason, "Ungültiger Dateiname");
}

} // namespace
