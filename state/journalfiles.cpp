#include "state/journalfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kld {
namespace {

const QString kJournalPattern = QStringLiteral("journal-*.kldj");

std::unique_ptr<StateLock> lockFor(const QString& journal)
{
    return std::make_unique<StateLock>((journal + QStringLiteral(".lock")).toStdString());
}

} // namespace

JournalFiles::JournalFiles(const std::string& folder, size_t keep)
{
    // An unwritable folder costs only the journal.
    if (folder.empty() || !makePrivateFolder(folder)) return;
    m_folder = folder;
    findCrashed();
    prune(keep);
    const QString name = QStringLiteral("journal-%1-%2.kldj")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QCoreApplication::applicationPid());
    const QString path = QDir(QString::fromStdString(folder)).filePath(name);
    auto lock = lockFor(path);
    if (!lock->tryLock(0)) return;
    m_lock = std::move(lock);
    m_path = path.toStdString();
}

// The journal stays behind for the next run; only the lock goes.
JournalFiles::~JournalFiles() = default;

bool JournalFiles::write(const JournalRecord& record) const
{
    return !m_path.empty() && writePrivateFile(m_path, journalBytes(record));
}

std::vector<std::string> JournalFiles::ended() const
{
    std::vector<std::string> ended;
    if (m_folder.empty()) return ended;
    const QFileInfoList files =
        QDir(QString::fromStdString(m_folder)).entryInfoList({kJournalPattern}, QDir::Files, QDir::Time);
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        if (path.toStdString() == m_path) continue;
        // A journal whose lock another running program holds is that program's.
        auto lock = lockFor(path);
        if (!lock->tryLock(0)) continue;
        lock->unlock();
        ended.push_back(path.toStdString());
    }
    return ended;
}

void JournalFiles::findCrashed()
{
    // A program that closes gives up its lock, which removes the lock file; one
    // that ends without closing leaves it behind. Such a lock is stale and is
    // taken here and given up, which removes it: the next run does not see it.
    const QFileInfoList files =
        QDir(QString::fromStdString(m_folder)).entryInfoList({kJournalPattern}, QDir::Files, QDir::Time);
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        if (!QFileInfo::exists(path + QStringLiteral(".lock"))) continue;
        auto lock = lockFor(path);
        // Held by a running program: that program's journal.
        if (!lock->tryLock(0)) continue;
        lock->unlock();
        m_crashed.push_back(path.toStdString());
    }
}

void JournalFiles::prune(size_t keep) const
{
    const std::vector<std::string> old = ended();
    for (size_t i = keep; i < old.size(); ++i) QFile::remove(QString::fromStdString(old[i]));
    // A program killed before its first journal write left only its lock. A lock
    // whose program has ended is taken and given up, which removes it; a running
    // program's lock cannot be taken and stays.
    const QDir dir(QString::fromStdString(m_folder));
    const QString lockEnd = QStringLiteral(".lock");
    for (const QString& name : dir.entryList({kJournalPattern + lockEnd}, QDir::Files | QDir::Hidden)) {
        const QString journal = dir.filePath(name.left(name.size() - lockEnd.size()));
        if (QFileInfo::exists(journal)) continue;
        auto lock = lockFor(journal);
        if (lock->tryLock(0)) lock->unlock();
    }
}

std::optional<JournalRecord> JournalFiles::read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxJournalBytes)) return std::nullopt;
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxJournalBytes) + 1);
    return parseJournal(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace kld
