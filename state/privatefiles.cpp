#include "state/privatefiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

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

// A lock file that names no owner, older than a live program's is while it
// writes its owner: left by a power cut or a full disk, never by a running program.
bool ownerless(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return false;
    qint64 pid = 0;
    QString host, app;
    if (QLockFile(file).getLockInfo(&pid, &host, &app) && pid > 0) return false;
    const QDateTime modified = info.lastModified();
    return !modified.isValid() ||
           qAbs(modified.msecsTo(QDateTime::currentDateTime())) > StateLock::kUnreadableLockMs;
}

} // namespace

StateLock::StateLock(const std::string& lockFile)
    : m_lock(std::make_unique<QLockFile>(QString::fromStdString(lockFile))), m_file(lockFile)
{
    m_lock->setStaleLockTime(0);
}

StateLock::~StateLock() = default;

bool StateLock::tryLock(int waitMs)
{
    // Qt takes a lock file without an owner for a live one for ever; here it is
    // as stale as the lock of a program that has ended.
    const QString file = QString::fromStdString(m_file);
    if (ownerless(file)) QFile::remove(file);
    return m_lock->tryLock(waitMs);
}

void StateLock::unlock() { m_lock->unlock(); }

} // namespace kld
