#pragma once
// The program's private state on disk: its two folders, the lock that keeps two
// running programs from changing one file at once, and the write of a file that
// is the player's alone. The list of heroes, the journals and the earlier
// versions of saved files all stand on these.
#include <QLockFile>

#include <memory>
#include <string>

namespace kld {

// $XDG_STATE_HOME/kld-zurez (by default ~/.local/state/kld-zurez): the journals
// and the list of heroes.
std::string stateFolder();
// $XDG_DATA_HOME/kld-zurez (by default ~/.local/share/kld-zurez): the earlier
// versions of saved files.
std::string dataFolder();

// Makes a private folder and whatever is missing above it for the owner alone
// (0700), and takes away what others may do in a folder of that name that is
// already there. False when it cannot be made.
bool makePrivateFolder(const std::string& folder);

// The outcome of writing a private file: written, or the reason it was not, as
// the program names input/output errors ("Zu wenig Speicherplatz").
struct PrivateWrite {
    bool written = false;
    std::string reason;
    explicit operator bool() const { return written; }
};

// Writes one of the program's own files whole or not at all (a new one 0600,
// the owner's alone). A failure is reported, never thrown.
PrivateWrite writePrivateFile(const std::string& path, const std::string& bytes);

// A lock file that only a running program holds. The lock of a program that has
// ended is stale at once, however old or new it is; so is a lock file that holds
// no owner at all (empty or unreadable, as a power cut leaves it) once it is
// older than kUnreadableLockMs, the moment a live program needs between making
// its lock file and writing its owner into it; and so is a lock that another
// computer made (another host name in it, a home folder shared over the
// network), whose program this one cannot ask, once it is older than
// kForeignLockMs.
class StateLock {
public:
    explicit StateLock(const std::string& lockFile);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Takes the lock, waiting up to waitMs for another program's.
    bool tryLock(int waitMs);
    void unlock();
    // After a tryLock that failed: whether a running program holds the lock
    // (rather than the lock file could not be made).
    bool heldByAnother() const;

    // Whether a lock file is stale without asking its program: it names no
    // owner and is older than kUnreadableLockMs, or it was made on another
    // computer and is older than kForeignLockMs.
    static bool leftBehind(const std::string& lockFile);

    static constexpr int kUnreadableLockMs = 5000;
    static constexpr qint64 kForeignLockMs = 24LL * 60 * 60 * 1000;

private:
    std::unique_ptr<QLockFile> m_lock;
    std::string m_file;
};

} // namespace kld
