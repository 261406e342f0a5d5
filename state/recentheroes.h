#pragma once
// The list of heroes last saved or loaded ("Zuletzt geöffnet"), a file in the
// state folder that every running program shares.
#include <string>
#include <vector>

namespace kld {

// The list's file in the state folder.
std::string recentHeroesFile(const std::string& stateFolder);

// The heroes of the list, newest first; none when there is no list.
std::vector<std::string> readRecentHeroes(const std::string& stateFolder);

// Puts a hero (an absolute name) at the top of the list. Reading, changing and
// writing happen under a lock, so that two programs noting a hero at the same
// moment both keep theirs. The folder is made for the owner alone, the list is
// written readable by the owner only. Returns whether the list was written; a
// failure costs only the entry.
bool noteRecentHero(const std::string& stateFolder, const std::string& hero);

// How long a program waits for another one's lock on the list.
inline constexpr int kRecentHeroesLockWaitMs = 5000;

} // namespace kld
