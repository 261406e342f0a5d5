#include "app/sheethistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"

namespace kld {
namespace {

const QString kJournalPattern = QStringLiteral("journal-*.kldj");

// A lock that only a running program holds: a lock of a program that has ended
// is stale at once, however old or new it is.
std::unique_ptr<QLockFile> lockFor(const QString& journal)
{
    auto lock = std::make_unique<QLockFile>(journal + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString SheetHistory::defaultStateFolder()
{
    return QString::fromStdString(xdgBaseFolder("XDG_STATE_HOME", ".local/state")) + QStringLiteral("/kld-zurez");
}

bool SheetHistory::makeStateFolder(const QString& folder)
{
    // The journals and the list of heroes are the player's own: the folder and
    // any folder made above it are for the owner alone.
    const std::string path = folder.toStdString();
    if (!makePrivateFolders(path)) return false;
    ::chmod(path.c_str(), 0700);
    return true;
}

SheetHistory::SheetHistory(QObject* parent, Capture capture, Restore restore, const QString& stateFolder)
    : QObject(parent), m_capture(std::move(capture)), m_restore(std::move(restore))
{
    m_written = m_capture();
    m_timer.setSingleShot(true);
    m_timer.setInterval(kJournalDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeJournal(); });
    if (!stateFolder.isEmpty()) openJournal(stateFolder);
    vcl::setStepObserver(this);
    vcl::setEditListener([this] { scheduleJournal(); });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { writeJournal(); });
}

SheetHistory::~SheetHistory()
{
    if (vcl::stepObserver() == this) {
        vcl::setStepObserver(nullptr);
        vcl::setEditListener({});
    }
    // The journal stays behind for the next run; only the lock goes.
}

void SheetHistory::openJournal(const QString& folder)
{
    // An unwritable folder costs only the journal.
    if (!makeStateFolder(folder)) return;
    m_folder = folder;
    prune();
    const QString name = QStringLiteral("journal-%1-%2.kldj")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QCoreApplication::applicationPid());
    const QString path = QDir(folder).filePath(name);
    auto lock = lockFor(path);
    if (!lock->tryLock(0)) return;
    m_lock = std::move(lock);
    m_journalPath = path;
}

void SheetHistory::beforeStep() { m_before = m_capture(); }

void SheetHistory::afterStep(const std::string& step)
{
    if (!m_before) return;
    SheetState before = std::move(*m_before);
    m_before.reset();
    if (m_capture() == before) return;
    m_undo.push_back({step.empty() ? std::string("Änderung") : step, std::move(before)});
    if (m_undo.size() > kMaxSteps) m_undo.pop_front();
    m_redo.clear();
    changed();
}

void SheetHistory::undo() { travel(m_undo, m_redo); }

void SheetHistory::redo() { travel(m_redo, m_undo); }

void SheetHistory::travel(std::deque<Step>& from, std::deque<Step>& to)
{
    if (from.empty()) return;
    Step step = std::move(from.back());
    from.pop_back();
    // The sheet as it is now, typing since the step included, is what the
    // opposite command brings back.
    to.push_back({step.name, m_capture()});
    m_restore(step.state);
    // The handler that undoes or redoes is no step of its own.
    m_before = m_capture();
    changed();
}

void SheetHistory::changed()
{
    scheduleJournal();
    if (OnChanged) OnChanged();
}

void SheetHistory::scheduleJournal()
{
    // Started once and not pushed back, so that steady typing is written too.
    if (!m_journalPath.isEmpty() && !m_timer.isActive()) m_timer.start();
}

void SheetHistory::writeJournal()
{
    m_timer.stop();
    if (m_journalPath.isEmpty()) return;
    SheetState now = m_capture();
    if (now == m_written) return;
    const JournalRecord record{QDateTime::currentSecsSinceEpoch(), now};
    try {
        SaveOptions options;
        options.privateFile = true;
        writeFileAtomically(m_journalPath.toStdString(), journalBytes(record), options);
        m_written = std::move(now);
    } catch (const std::exception&) {
        // The journal is a help, never a hindrance: a failed write shows nothing
        // and is tried again with the next change.
    }
}

std::vector<QString> SheetHistory::endedJournals() const
{
    std::vector<QString> ended;
    if (m_folder.isEmpty()) return ended;
    const QFileInfoList files = QDir(m_folder).entryInfoList({kJournalPattern}, QDir::Files, QDir::Time);
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        if (path == m_journalPath) continue;
        // A journal whose lock another running program holds is that program's.
        auto lock = lockFor(path);
        if (!lock->tryLock(0)) continue;
        lock->unlock();
        ended.push_back(path);
    }
    return ended;
}

void SheetHistory::prune() const
{
    const std::vector<QString> ended = endedJournals();
    for (size_t i = kLeftBehind; i < ended.size(); ++i) QFile::remove(ended[i]);
    // A program killed before its first journal write left only its lock. A lock
    // whose program has ended is taken and given up, which removes it; a running
    // program's lock cannot be taken and stays.
    const QString lockEnd = QStringLiteral(".lock");
    const QStringList locks = QDir(m_folder).entryList({kJournalPattern + lockEnd}, QDir::Files | QDir::Hidden);
    for (const QString& name : locks) {
        const QString journal = QDir(m_folder).filePath(name.left(name.size() - lockEnd.size()));
        if (QFileInfo::exists(journal)) continue;
        auto lock = lockFor(journal);
        if (lock->tryLock(0)) lock->unlock();
    }
}

std::optional<JournalRecord> SheetHistory::readJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxJournalBytes)) return std::nullopt;
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxJournalBytes) + 1);
    return parseJournal(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::vector<SheetHistory::LeftBehind> SheetHistory::leftBehind() const
{
    std::vector<LeftBehind> sheets;
    const std::vector<QString> ended = endedJournals();
    for (size_t i = 0; i < ended.size() && i < kLeftBehind; ++i)
        if (std::optional<JournalRecord> record = readJournal(ended[i])) sheets.push_back({ended[i], std::move(*record)});
    return sheets;
}

} // namespace kld
