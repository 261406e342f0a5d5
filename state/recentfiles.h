#pragma once
// The desktop's list of recently used files (recently-used.xbel), which the file
// manager and the file dialogs of the desktop show.
#include <string>

namespace kld {

// Where the list lives: $XDG_DATA_HOME/recently-used.xbel, by default
// ~/.local/share/recently-used.xbel.
std::string recentlyUsedFile();

// Whether the desktop keeps a list of recent files: not when GTK's settings.ini
// (gtk-recent-files-enabled=false, or a maximum age of 0) or GNOME's privacy
// setting (remember-recent-files, where its schema is installed) switch it off.
bool desktopRemembersRecentFiles();

// Enters a file in the list under this program, with its MIME type, unless the
// desktop keeps no list. A list that cannot be read (damaged, too large) is left
// alone and nothing is entered; a failed write costs only the entry. The list is
// replaced whole and keeps its mode (a new one is the owner's alone, 0600).
// Returns whether the entry was written.
bool addRecentlyUsed(const std::string& fileName, const std::string& mimeType);

// Files larger than this are not read: the list is rewritten whole on each entry.
inline constexpr long long kMaxRecentlyUsedBytes = 16LL * 1024 * 1024;

} // namespace kld
