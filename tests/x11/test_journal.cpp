// The sheet's journal, the question after a crash, the desktop's recent files
// and where the windows open, with the real program on a real X server: each program runs as a child process with its own state, data
// and home folders in a scratch folder, and is driven by real input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/sheethistory.h"
#include "sheet/sheetstate.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

class Journal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        for (auto& p : m_programs) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QString dir(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString stateDir() const { return dir("state/kld-zurez"); }

    // Starts the program; returns its main window's id once it is mapped and active.
    QString startProgram(const QStringList& args = {}, const QStringList& extraEnv = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& e : extraEnv) env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir("state"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir("share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir("config"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_dir.path());
        p->start(QStringLiteral(KLD_PROGRAM), args);
        EXPECT_TRUE(p->waitForStarted(5000));
        const QString pid = QString::number(p->processId());
        m_programs.push_back(std::move(p));
        QString id;
        waitFor(
            [&] {
                QProcess search;
                // --all: by default xdotool lists the windows that meet any
                // one of the conditions, which names another program's window too.
                search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                         QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                                                         QStringLiteral("--name"), QStringLiteral("Vuravurivuvuv")});
                search.waitForFinished(5000);
                id = QString::fromLocal8Bit(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
                return !id.isEmpty();
            },
            20000);
        EXPECT_FALSE(id.isEmpty()) << "the program's window did not appear";
        // Wanted only for typing; a window manager may keep the keyboard with
        // another program's window, which the typing notices and retries.
        if (!id.isEmpty()) focus(id);
        return id;
    }
    // Activates a window and waits until it has the keyboard: the window
    // manager's activation and the X server's input focus follow each other.
    static bool focus(const QString& id)
    {
        activateWindowId(id);
        return waitFor([&] { return inputFocusOnServer() == id; }, 3000);
    }
    QProcess& program(size_t i) { return *m_programs.at(i); }

    // The running or left-behind journals and what each holds.
    std::vector<std::pair<QString, std::optional<kld::JournalRecord>>> journals() const
    {
        std::vector<std::pair<QString, std::optional<kld::JournalRecord>>> all;
        for (const QFileInfo& f : QDir(stateDir()).entryInfoList({QStringLiteral("journal-*.kldj")}, QDir::Files))
            all.emplace_back(f.absoluteFilePath(), kld::SheetHistory::readJournal(f.absoluteFilePath()));
        return all;
    }
    // Whether some journal holds this first base value.
    bool someJournalHolds(const std::string& auss) const
    {
        for (const auto& [path, record] : journals())
            if (record && record->state.controls[kld::Edit::aussk] == auss) return true;
        return false;
    }
    // Types a first base value into the active program (the field has the focus
    // at start), its old text taken out first, and waits until a journal holds
    // it. A program that has just got the keyboard may not see the first keys
    // yet, so the typing is repeated until it shows.
    bool typeBaseValue(const char* value) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            keyElsewhere(QStringLiteral("End BackSpace BackSpace BackSpace BackSpace"));
            typeElsewhere(QString::fromLatin1(value));
            if (waitFor([&] { return someJournalHolds(value); }, 3000)) return true;
        }
        return false;
    }
    // Datei → "Zuletzt bearbeitet" → its first entry, by keyboard, in the
    // program started last: the submenu is the last entry of "&Datei" but one
    // ("Frühere Fassungen..." follows it). Each key goes once the menu it is
    // meant for is open (a menu counts as one of the program's windows), not
    // after a while: on a busy machine a menu may take longer to open.
    // "&Talente" and the talents window's "&Exit" in the first program, by keyboard:
    // the talents window shown once, so that a save writes the talent values too.
    ::testing::AssertionResult showTalentsWindowOnce(const QString& window) const
    {
        keyElsewhere(QStringLiteral("alt+t"));
        if (!waitFor(
                [&] {
                    const QString focused = inputFocusOnServer();
                    return focused != window && windowsOf(0).contains(focused);
                },
                10000))
            return ::testing::AssertionFailure() << "the talents window did not come";
        keyElsewhere(QStringLiteral("alt+e"));
        if (!waitFor([&] { return windowsOf(0).size() == 1; }, 10000))
            return ::testing::AssertionFailure() << "the talents window stayed";
        return ::testing::AssertionSuccess();
    }

    // "Datei überschreiben?" of the first program, answered with its default
    // button "&Ja" once the question has the keyboard.
    ::testing::AssertionResult answerOverwriteQuestionYes(const QString& window) const
    {
        if (!waitFor(
                [&] {
                    const QString focused = inputFocusOnServer();
                    return focused != window && windowsOf(0).contains(focused) &&
                           run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), focused})
                               .contains(QStringLiteral("Warnung"));
                },
                10000))
            return ::testing::AssertionFailure() << "no overwrite question";
        keyElsewhere(QStringLiteral("Return"));
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult chooseFirstLeftBehind() const
    {
        const size_t last = m_programs.size() - 1;
        keyElsewhere(QStringLiteral("alt+d"));
        if (!waitFor([&] { return windowsOf(last).size() >= 2; }, 10000))
            return ::testing::AssertionFailure() << "the menu did not open";
        keyElsewhere(QStringLiteral("Up"));
        keyElsewhere(QStringLiteral("Up"));
        keyElsewhere(QStringLiteral("Right"));
        if (!waitFor([&] { return windowsOf(last).size() >= 3; }, 10000))
            return ::testing::AssertionFailure() << "the submenu did not open";
        keyElsewhere(QStringLiteral("Return"));
        return ::testing::AssertionSuccess();
    }

    // The program's visible windows: the main window, an open menu, a dialog.
    QStringList windowsOf(size_t i) const
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(m_programs.at(i)->processId())});
        search.waitForFinished(5000);
        return QString::fromLocal8Bit(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // A window of program i with this title, once it is there (empty when it did not come).
    QString windowTitled(size_t i, const QString& title, int milliseconds = 10000) const
    {
        QString found;
        waitFor(
            [&] {
                for (const QString& id : windowsOf(i))
                    if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed() == title) {
                        found = id;
                        return true;
                    }
                return false;
            },
            milliseconds);
        return found;
    }
    // How many journals hold this first base value.
    int journalsHolding(const std::string& auss) const
    {
        int n = 0;
        for (const auto& [path, record] : journals()) n += record && record->state.controls[kld::Edit::aussk] == auss;
        return n;
    }

    // Datei → "&Speichern" by keyboard, up to the save dialog having the keyboard.
    ::testing::AssertionResult openSaveDialog(const QString& window) const
    {
        if (!focus(window)) return ::testing::AssertionFailure() << "the program's window did not get the keyboard";
        keyElsewhere(QStringLiteral("alt+d"));
        if (!waitFor([&] { return windowsOf(0).size() >= 2; }, 10000))
            return ::testing::AssertionFailure() << "the menu did not open";
        keyElsewhere(QStringLiteral("Return")); // "&Speichern"
        // The menu counts as a window too, but never has the keyboard: the dialog
        // is there once another window of the program has it.
        if (!waitFor(
                [&] {
                    const QString focused = inputFocusOnServer();
                    return focused != window && windowsOf(0).contains(focused);
                },
                10000))
            return ::testing::AssertionFailure() << "the save dialog did not open or did not get the keyboard";
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

// The question that a run which ended without closing leaves for the next start.
const QString kKeptSheetQuestion = QStringLiteral("Bogen wiederherstellen?");

// Killed without a chance to close, the program has left its typing in its
// journal; the next run asks whether to bring it back. "Nein" (Esc) leaves it
// under "Zuletzt bearbeitet", from where it comes back.
TEST_F(Journal, SheetComesBackAfterKill)
{
    startProgram();
    ASSERT_TRUE(typeBaseValue("17")) << "no journal within a moment of the typing";
    program(0).kill(); // SIGKILL
    ASSERT_TRUE(program(0).waitForFinished(5000));

    const QString window = startProgram();
    const QString question = windowTitled(1, kKeptSheetQuestion);
    ASSERT_FALSE(question.isEmpty()) << "no question after the kill";
    ASSERT_TRUE(focus(question));
    keyElsewhere(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return windowsOf(1).size() == 1; }, 10000)) << "the question stayed";
    EXPECT_EQ(journalsHolding("17"), 1) << "\"Nein\" brought the sheet back";
    ASSERT_TRUE(focus(window));
    ASSERT_TRUE(chooseFirstLeftBehind());
    // The second run's own journal now holds the sheet brought back.
    EXPECT_TRUE(waitFor([&] { return journals().size() == 2 && journalsHolding("17") == 2; }, 5000))
        << "the sheet was not brought back";
}

// "Ja" (Enter) brings the sheet back as one step, which one Strg+Z takes back.
// The question comes once: a run that then closes normally leaves none behind,
// and the killed run's journal is not asked about again.
TEST_F(Journal, KeptSheetIsOfferedOnceAndComesBackAsOneStep)
{
    startProgram();
    ASSERT_TRUE(typeBaseValue("17"));
    program(0).kill();
    ASSERT_TRUE(program(0).waitForFinished(5000));

    const QString window = startProgram();
    const QString question = windowTitled(1, kKeptSheetQuestion);
    ASSERT_FALSE(question.isEmpty()) << "no question after the kill";
    ASSERT_TRUE(focus(question));
    keyElsewhere(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return journals().size() == 2 && journalsHolding("17") == 2; }, 10000))
        << "\"Ja\" did not bring the sheet back";
    ASSERT_TRUE(focus(window));
    keyElsewhere(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return journalsHolding("17") == 1; }, 5000)) << "one undo did not take it back";

    // A run closed normally leaves its sheet, and no question, behind.
    ASSERT_TRUE(typeBaseValue("19"));
    closeWindowId(window);
    ASSERT_TRUE(waitFor([&] { return program(1).state() == QProcess::NotRunning; }, 10000));
    startProgram();
    // With a question open the typing would go to it, never into the sheet.
    EXPECT_TRUE(typeBaseValue("20")) << "the third run asked";
    EXPECT_EQ(windowsOf(2).size(), 1);
    EXPECT_TRUE(windowTitled(2, kKeptSheetQuestion, 0).isEmpty());
}

// Started with a hero after a kill: the hero loads, then the question comes; "Nein"
// keeps the hero that was asked for.
TEST_F(Journal, HeroOnTheCommandLineLoadsBeforeTheQuestion)
{
    startProgram();
    ASSERT_TRUE(typeBaseValue("17"));
    program(0).kill();
    ASSERT_TRUE(program(0).waitForFinished(5000));
    ASSERT_TRUE(QDir().mkpath(dir("kld")));
    {
        QFile hero(dir("kld/Null.kld"));
        ASSERT_TRUE(hero.open(QIODevice::WriteOnly));
        hero.write(QByteArray(148, '\0'));
    }
    startProgram({dir("kld/Null.kld")});
    const QString question = windowTitled(1, kKeptSheetQuestion);
    ASSERT_FALSE(question.isEmpty());
    // The hero is loaded already: the new run's journal holds it.
    EXPECT_TRUE(waitFor([&] { return journalsHolding("0") == 1; }, 5000));
    ASSERT_TRUE(focus(question));
    keyElsewhere(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return windowsOf(1).size() == 1; }, 10000));
    EXPECT_EQ(journalsHolding("0"), 1);
    EXPECT_EQ(journalsHolding("17"), 1);
}

// At 200 % (QT_SCALE_FACTOR=2) on the 1280 x 1024 screen, the designed places of
// the talents, help and about windows lie partly off the screen: each window
// lies within the available area. The main window, wider than the screen at
// that scale, starts at the area's left and top edge.
class Placement : public Journal {};

TEST_F(Placement, EveryWindowLiesOnTheScreenAtDoubleScale)
{
    const QString main = startProgram({}, {QStringLiteral("QT_SCALE_FACTOR=2")});
    ASSERT_FALSE(main.isEmpty());
    for (const auto& [keys, count] : {std::pair{QStringLiteral("alt+t"), 2}, std::pair{QStringLiteral("alt+h i"), 3},
                                      std::pair{QStringLiteral("alt+h b"), 4}}) {
        ASSERT_TRUE(focus(main));
        // Each key goes once the menu that the key before it opened is there
        // (a menu counts as one of the program's windows).
        const QStringList sequence = keys.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < sequence.size(); ++i) {
            const qsizetype open = windowsOf(0).size();
            keyElsewhere(sequence[i]);
            if (i + 1 < sequence.size())
                ASSERT_TRUE(waitFor([&] { return windowsOf(0).size() > open; }, 10000))
                    << sequence[i].toStdString() << " opened no menu";
        }
        const qsizetype windows = count; // a copy: clang 14 lets no lambda capture a structured binding
        ASSERT_TRUE(waitFor([&] { return windowsOf(0).size() == windows; }, 10000))
            << keys.toStdString() << " did not open a window";
    }
    const auto numbers = [](const QString& text) {
        std::vector<int> n;
        for (const QString& w : QString(text).replace(QLatin1Char(','), QLatin1Char(' ')).split(QLatin1Char(' ')))
            if (bool ok = false; w.toInt(&ok), ok) n.push_back(w.toInt());
        return n;
    };
    const std::vector<int> work = numbers(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    ASSERT_GE(work.size(), 4u);
    const QRect area(work[0], work[1], work[2], work[3]);
    for (const QString& id : windowsOf(0)) {
        // The window with its frame, as the X server has it now.
        const auto frameOf = [&] {
            const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            const auto field = [&](const char* name) {
                const qsizetype at = info.indexOf(QLatin1String(name));
                return at < 0 ? -1 : numbers(info.mid(at + qsizetype(std::strlen(name)), 12)).at(0);
            };
            std::vector<int> f =
                numbers(run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
            if (f.size() != 4u) f.assign(4, 0);
            return QRect(field("Absolute upper-left X:") - f[0], field("Absolute upper-left Y:") - f[2],
                         field("Width:") + f[0] + f[1], field("Height:") + f[2] + f[3]);
        };
        ASSERT_TRUE(waitFor([&] { return !run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                                               .contains(QLatin1String("not found")); }, 10000))
            << id.toStdString();
        QRect frame = frameOf();
        const std::string what = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed().toStdString();
        if (frame.width() <= area.width() && frame.height() <= area.height()) {
            // The program looks at the place again once the window manager has
            // framed the window: waited for, as that may come a moment later.
            waitFor([&] { frame = frameOf(); return area.contains(frame); }, 5000);
            EXPECT_TRUE(area.contains(frame)) << what << " at " << frame.x() << "," << frame.y() << " " << frame.width()
                                              << "x" << frame.height();
        } else {
            // A device pixel of the scaled frame may round to the next one.
            EXPECT_LE(std::abs(frame.left() - area.left()), 2) << what;
            EXPECT_LE(std::abs(frame.top() - area.top()), 2) << what;
        }
    }
}

// Two programs at once keep two journals; one whose window is closed leaves its
// journal behind and gives up its lock.
TEST_F(Journal, TwoProgramsKeepSeparateJournals)
{
    startProgram();
    ASSERT_TRUE(typeBaseValue("21"));
    // The second one loads a hero given on its command line: a step, written at once.
    ASSERT_TRUE(QDir().mkpath(dir("kld")));
    {
        QFile hero(dir("kld/Null.kld"));
        ASSERT_TRUE(hero.open(QIODevice::WriteOnly));
        hero.write(QByteArray(148, '\0'));
    }
    const QString second = startProgram({dir("kld/Null.kld")});
    ASSERT_TRUE(waitFor([&] { return someJournalHolds("21") && someJournalHolds("0"); }, 5000)) << [&] {
        std::string held;
        for (const auto& [path, record] : journals())
            held += path.toStdString() + ": " + (record ? record->state.controls[kld::Edit::aussk] : "-") + "\n";
        return held;
    }();
    EXPECT_EQ(journals().size(), 2u);
    EXPECT_EQ(QDir(stateDir()).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 2);

    // The window manager closes the second window, as its close button does;
    // asked directly, not by a key that would go to whichever window has the
    // keyboard at that moment.
    ASSERT_FALSE(second.isEmpty());
    closeWindowId(second);
    ASSERT_TRUE(waitFor([&] { return program(1).state() == QProcess::NotRunning; }, 10000))
        << "the second program still runs; the first one " << (program(0).state() == QProcess::NotRunning ? "ended" : "runs");
    EXPECT_EQ(program(1).exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program(1).exitCode(), 0);
    EXPECT_EQ(QDir(stateDir()).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 1);
    EXPECT_TRUE(someJournalHolds("0"));
    EXPECT_TRUE(someJournalHolds("21"));
}

// A damaged journal beside a good one neither stops the start nor is offered:
// the first entry is the good sheet.
TEST_F(Journal, DamagedJournalIsSkipped)
{
    ASSERT_TRUE(QDir().mkpath(stateDir()));
    kld::SheetState good;
    good.controls = kld::startSheet();
    good.controls[kld::Edit::aussk] = "19";
    good.talentBoxes.fill("0");
    std::string damaged = kld::journalBytes({1700009999, good});
    damaged[damaged.size() - 3] ^= 0x01;
    for (const auto& [name, bytes] : {std::pair{"journal-1-1.kldj", kld::journalBytes({1700000000, good})},
                                      std::pair{"journal-2-2.kldj", damaged}}) {
        QFile f(QDir(stateDir()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    startProgram();
    ASSERT_TRUE(chooseFirstLeftBehind());
    EXPECT_TRUE(waitFor(
        [&] {
            int holding = 0;
            for (const auto& [path, record] : journals()) holding += record && record->state.controls[kld::Edit::aussk] == "19";
            return holding == 2;
        },
        5000));
}

// A save enters the hero in the desktop's recent files.
TEST_F(Journal, SaveEntersTheHeroInTheRecentFiles)
{
    ASSERT_TRUE(QDir().mkpath(dir("kld")));
    // A loaded hero may be saved at once.
    {
        QFile hero(dir("kld/Alt.kld"));
        ASSERT_TRUE(hero.open(QIODevice::WriteOnly));
        hero.write(QByteArray(148, '\0'));
    }
    const QString window = startProgram({dir("kld/Alt.kld")});
    ASSERT_TRUE(openSaveDialog(window));
    // The dialog starts in the hero's folder; the whole name is typed.
    keyElsewhere(QStringLiteral("ctrl+a"));
    typeElsewhere(dir("kld/Held.kld"));
    keyElsewhere(QStringLiteral("Return"));
    const QString xbel = dir("share/recently-used.xbel");
    const QByteArray entry = ("file://" + dir("kld/Held.kld")).toUtf8();
    QByteArray text;
    EXPECT_TRUE(waitFor(
        [&] {
            QFile f(xbel);
            text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return text.contains(entry);
        },
        10000))
        << text.toStdString();
    EXPECT_TRUE(text.contains("application/x-kelderon-held"));
    EXPECT_TRUE(QFile::exists(dir("kld/Held.kld")));
}

// A hero saved over itself by the program with its talent values, under a name
// at the system's limit and through a symbolic link: the file (the link's file)
// and its talent values beside it are replaced whole (once the two temporary files of such
// a pair shared a name and the hero became the 50 talent bytes), the link stays a
// link, and no temporary file is left in either folder.
struct OwnSaveRow {
    const char* name;
    bool link; // kld/<stem>.kld is a link to sync/Alrik.kld
    int stemBytes;
};

class OwnSave : public Journal, public ::testing::WithParamInterface<OwnSaveRow> {};

TEST_P(OwnSave, ReplacesTheFileWholeAndKeepsTheLink)
{
    const OwnSaveRow& row = GetParam();
    ASSERT_TRUE(QDir().mkpath(dir("kld")));
    ASSERT_TRUE(QDir().mkpath(dir("sync")));
    const QString stem = QString(row.stemBytes, QLatin1Char('h'));
    const QString hero = dir("kld") + "/" + stem + ".kld";
    const QString file = row.link ? dir("sync/Alrik.kld") : hero;
    // The talent values lie beside the hero's file, at the end of the link.
    const QString talents = row.link ? dir("sync/Alrik.tkl") : dir("kld") + "/" + stem + ".tkl";
    const QByteArray talentBytes(50, '\x03');
    for (const auto& [name, bytes] : {std::pair{file, QByteArray(148, '\0')}, std::pair{talents, talentBytes}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    if (row.link) {
        ASSERT_TRUE(QFile::link(file, hero));
    }
    struct stat before {}, talentsBefore {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    ASSERT_EQ(::stat(QFile::encodeName(talents).constData(), &talentsBefore), 0);

    const QString window = startProgram({hero});
    // The talents window shown once: the save writes the talent values too, so
    // hero and talent values are saved as one pair.
    ASSERT_TRUE(focus(window));
    ASSERT_TRUE(showTalentsWindowOnce(window));
    ASSERT_TRUE(openSaveDialog(window));
    // The dialog starts in the hero's folder: its first letter, the completion
    // the dialog offers, and the name is taken.
    // The completion comes once the dialog has read the folder, which it
    // does on a thread of its own: the keys go once its list is open (one
    // more window of the program beside the main window and the dialog).
    typeElsewhere(QStringLiteral("h"));
    ASSERT_TRUE(waitFor([&] { return windowsOf(0).size() >= 3; }, 10000)) << "no completion offered";
    keyElsewhere(QStringLiteral("Down"));
    keyElsewhere(QStringLiteral("Return"));
    ASSERT_TRUE(answerOverwriteQuestionYes(window));
    // The save replaces the hero file and then the talent values file, each
    // by a rename from a temporary file: it is done once both have a new
    // inode and their new bytes and no temporary file is left. Waited for as
    // a whole, as the second rename may come a while after the first on a
    // busy machine.
    const auto temporaryFiles = [&] {
        QStringList left;
        for (const QString& folder : {dir("kld"), dir("sync")})
            left += QDir(folder).entryList({QStringLiteral(".*kldneu")}, QDir::Files | QDir::Hidden);
        return left;
    };
    const auto saved = [&] {
        struct stat heroNow {}, talentsNow {};
        if (::stat(QFile::encodeName(file).constData(), &heroNow) != 0 || heroNow.st_ino == before.st_ino ||
            heroNow.st_size != 148)
            return false;
        if (::stat(QFile::encodeName(talents).constData(), &talentsNow) != 0 ||
            talentsNow.st_ino == talentsBefore.st_ino)
            return false;
        QFile t(talents);
        return t.open(QIODevice::ReadOnly) && t.readAll() == talentBytes && temporaryFiles().isEmpty();
    };
    EXPECT_TRUE(waitFor(saved, 30000)) << "the save did not end with both files replaced whole; left: "
                                       << temporaryFiles().join(' ').toStdString();
    // Replaced by a rename: the file has a new inode.
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(after.st_size, 148);
    EXPECT_EQ(QFileInfo(hero).isSymLink(), row.link);
    if (row.link) {
        EXPECT_EQ(QFileInfo(hero).symLinkTarget(), file);
    }
    // The talent values were written in the same save (a new file), unchanged;
    // the pair's second file is renamed once the first one's folder is flushed.
    struct stat talentsAfter {};
    EXPECT_TRUE(waitFor(
        [&] {
            return ::stat(QFile::encodeName(talents).constData(), &talentsAfter) == 0 &&
                   talentsAfter.st_ino != talentsBefore.st_ino;
        },
        10000))
        << "the talent values were not replaced";
    QFile t(talents);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), talentBytes);
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
    // No message box: the main window has the keyboard again.
    EXPECT_TRUE(waitFor([&] { return inputFocusOnServer() == window; }, 5000)) << "a box is open";
}

const OwnSaveRow kOwnSaves[] = {
    {"longestName", false, 251},
    {"throughALink", true, 4},
};

void PrintTo(const OwnSaveRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, OwnSave, ::testing::ValuesIn(kOwnSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// "&Speichern" with real input over a hero on the folder that KLD_SAVE_FOLDER
// names (a FAT stick mounted by tests/fs/run_filesystems.sh), else on a folder
// of the test's own: the value typed reaches the file byte for byte, the talent
// values are saved with it, the old pair is kept as a version that kldsheet
// brings back, and no temporary file is left.
class StickSave : public Journal {};

TEST_F(StickSave, TheTypedValueReachesTheHeroAndTheOldOneIsKept)
{
    const QByteArray given = qgetenv("KLD_SAVE_FOLDER");
    const QString folder = given.isEmpty() ? dir("stick") : QString::fromLocal8Bit(given);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"Alrik.kld", "Alrik.tkl", "Zurueck.kld", "Zurueck.tkl"})
        QFile::remove(folder + "/" + QLatin1String(name));
    const QString hero = folder + "/Alrik.kld";
    const QString talents = folder + "/Alrik.tkl";
    QByteArray talentBytes(50, '\0');
    for (int i = 0; i < 50; ++i) talentBytes[i] = static_cast<char>(i + 1);
    const QByteArray oldHero(148, '\0');
    for (const auto& [name, bytes] : {std::pair{hero, oldHero}, std::pair{talents, talentBytes}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString window = startProgram({hero});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(typeBaseValue("17"));
    // The talents window shown once, so the pair is saved as one.
    ASSERT_TRUE(focus(window));
    ASSERT_TRUE(showTalentsWindowOnce(window));
    ASSERT_TRUE(openSaveDialog(window));
    keyElsewhere(QStringLiteral("ctrl+a"));
    typeElsewhere(hero);
    keyElsewhere(QStringLiteral("Return"));
    ASSERT_TRUE(answerOverwriteQuestionYes(window));
    QByteArray expected = oldHero;
    expected[0] = 17;
    QByteArray now;
    EXPECT_TRUE(waitFor(
        [&] {
            QFile f(hero);
            now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return now == expected;
        },
        10000))
        << now.toHex().toStdString();
    // No message box: the main window has the keyboard again.
    EXPECT_TRUE(waitFor([&] { return inputFocusOnServer() == window; }, 5000)) << "a box is open";
    {
        QFile t(talents);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), talentBytes);
    }
    // The old pair comes back through kldsheet, byte for byte.
    QProcess sheet;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir("share"));
    sheet.setProcessEnvironment(env);
    sheet.start(QStringLiteral(KLDSHEET_PATH), {QStringLiteral("fassungen"), hero, QStringLiteral("--nr"),
                                                QStringLiteral("1"), QStringLiteral("-o"), folder + "/Zurueck.kld"});
    ASSERT_TRUE(sheet.waitForFinished(30000));
    EXPECT_EQ(sheet.exitCode(), 0) << sheet.readAllStandardError().toStdString();
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("Zurueck.kld"), oldHero}, std::pair{QStringLiteral("Zurueck.tkl"), talentBytes}}) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Alrik.kld"), QStringLiteral("Alrik.tkl"), QStringLiteral("Zurueck.kld"),
                           QStringLiteral("Zurueck.tkl")}));
}

} // namespace
} // namespace kldtest
