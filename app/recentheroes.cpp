/*
 * Keeps the recent heroes as one text file in the state folder; reading takes no lock, while
 * noting a hero reads, changes and replaces the whole list under a lock file.
 */
#include "app/recentheroes.h"

#include <QFile>
#include <QLockFile>
#include <QString>

#include "app/sheethistory.h"
#include "platform/rtl/savefile.h"
#include "sheet/sheetstate.h"

namespace kld {

std::string recentHeroesFile(const std::string& stateFolder) { return stateFolder + "/zuletzt-geoeffnet.txt"; }

std::vector<std::string> readRecentHeroes(const std::string& stateFolder)
{
    // Without a folder the path would point into the root directory.
    if (stateFolder.empty()) return {};
    QFile file(QString::fromStdString(recentHeroesFile(stateFolder)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.read(static_cast<qint64>(kMaxRecentBytes));
    return parseRecentHeroes(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

bool noteRecentHero(const std::string& stateFolder, const std::string& hero)
{
    if (stateFolder.empty() || !SheetHistory::makeStateFolder(QString::fromStdString(stateFolder))) return false;
    // The lock of a program that has ended is stale at once.
    QLockFile lock(QString::fromStdString(recentHeroesFile(stateFolder) + ".lock"));
    lock.setStaleLockTime(0);
    // Held from before the read until return, so two running programs cannot both start from the
    // old list and lose an entry.
    if (!lock.tryLock(kRecentHeroesLockWaitMs)) return false;
    // A list that cannot be opened counts as empty, so the write below starts it anew.
    std::vector<std::string> heroes = readRecentHeroes(stateFolder);
    addRecentHero(heroes, hero);
    SaveOptions options;
    options.privateFile = true;
    try {
        writeFileAtomically(recentHeroesFile(stateFolder), recentHeroesText(heroes), options);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace kld
