#include "state/privatefiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QSysInfo>

#include <sys/stat.h>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"

namespace kld {

std::string stateFolder() { return xdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/kld-zurez"; }

std::string dataFolder() { return xdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/kld-zurez"; }

bool makePrivateFolder(const std::string& folder)
{
    if (!makePrivateFolders(folder)) return false;
    // A folder of that name that is already there becomes the owner's alone too.
    ::chmod(folder.c_str(), 0700);
    return true;
}

PrivateWrite writePrivateFile(const std::string& path, const std::string& bytes)
{
    SaveOptions options;
    options.privateFile = true;
    try {
        writeFileAtomically(path, bytes, options);
    } catch (const Error& e) {
        return {false, e.what()};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
    return {true, {}};
}

namespace {

// The owner a lock file names, as QLockFile writes it: the process number on
// its first line, the host name on its third. A pid of 0 when it names none.
struct LockOwner {
    qint64 pid = 0;
    QString host;
};

LockOwner lockOwner(const QString& file)
{
    LockOwner owner;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return owner;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    bool ok = false;
    owner.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok) owner.pid = 0;
    owner.host = QString::fromUtf8(lines.value(2)).trimmed();
    return owner;
}

} // namespace

bool StateLock::leftBehind(const std::string& lockFile)
{
    const QString file = QString::fromStdString(lockFile);
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return false;
    const QDateTime modified = info.lastModified();
    const qint64 age = modified.isValid() ? qAbs(modified.msecsTo(QDateTime::currentDateTime())) : -1;
    const LockOwner owner = lockOwner(file);
    // A lock file that names no owner, older than a live program's is while it
    // writes its owner: left by a power cut or a full disk, never by a running program.
    if (owner.pid <= 0) return age < 0 || age > kUnreadableLockMs;
    // Another computer's program cannot be asked whether it runs; after a day
    // it is taken for gone, so that a shared home folder does not stay locked.
    return !owner.host.isEmpty() && owner.host != QSysInfo::machineHostName() && (age < 0 || age > kForeignLockMs);
}

StateLock::StateLock(const std::string& lockFile)
    : m_lock(std::make_unique<QLockFile>(QString::fromStdString(lockFile))), m_file(lockFile)
{
    m_lock->setStaleLockTime(0);
}

StateLock::~StateLock() = default;

bool StateLock::tryLock(int waitMs)
{
    // Qt takes a lock file without an owner, or another computer's, for a live
    // one for ever; here it is as stale as the lock of a program that has ended.
    if (leftBehind(m_file)) QFile::remove(QString::fromStdString(m_file));
    return m_lock->tryLock(waitMs);
}

bool StateLock::heldByAnother() const { return m_lock->error() == QLockFile::LockFailedError; }

void StateLock::unlock() { m_lock->unlock(); }

} // namespace kld
