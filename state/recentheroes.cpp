/*
 * Keeps the list in one text file: reading it takes no lock, while noting a hero holds a lock file
 * across reading, changing and rewriting.
 */
#include "state/recentheroes.h"

#include <QFile>
#include <QString>

#include "sheet/sheetstate.h"
#include "state/privatefiles.h"

namespace kld {

std::string recentHeroesFile(const std::string& stateFolder) { return stateFolder + "/zuletzt-geoeffnet.txt"; }

std::vector<std::string> readRecentHeroes(const std::string& stateFolder)
{
    if (stateFolder.empty()) return {};
    QFile file(QString::fromStdString(recentHeroesFile(stateFolder)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A longer file is cut at kMaxRecentBytes before it is parsed.
    const QByteArray text = file.read(static_cast<qint64>(kMaxRecentBytes));
    return parseRecentHeroes(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

bool noteRecentHero(const std::string& stateFolder, const std::string& hero)
{
    if (stateFolder.empty() || !makePrivateFolder(stateFolder)) return false;
    StateLock lock(recentHeroesFile(stateFolder) + ".lock");
    if (!lock.tryLock(kRecentHeroesLockWaitMs)) return false;
    // Read only once the lock is held: a list read earlier could lack another program's new entry,
    // and the write would drop it.
    std::vector<std::string> heroes = readRecentHeroes(stateFolder);
    addRecentHero(heroes, hero);
    return static_cast<bool>(writePrivateFile(recentHeroesFile(stateFolder), recentHeroesText(heroes)));
}

} // namespace kld
