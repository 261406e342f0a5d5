#pragma once
// File names written the Windows way ("dats\talente.txt", "c:\kld") and the
// few questions the program asks the file system.
#include <string>
#include <string_view>

namespace kld {

// The path separator of this system as text.
#ifdef _WIN32
inline constexpr char kPathSep = '\\';
#else
inline constexpr char kPathSep = '/';
#endif

// On Windows the name as it stands; elsewhere "\" becomes "/" and a drive
// ("c:\kld") becomes a folder of that name in the user's home folder (~/kld).
std::string nativePath(std::string_view windowsPath);

// The process's working folder, without a trailing separator except for the root.
std::string currentDir();

// The name with the working folder before it when it is relative; its bytes
// stay as they are, whatever their encoding.
std::string absolutePath(const std::string& path);

// True when a file (not a folder) of that name exists.
bool fileExists(const std::string& path);

// True when a folder of that name exists.
bool dirExists(const std::string& path);

// Where a chain of symbolic links ends: the name itself, or the file at the end
// of its chain (a relative link read from the link's folder); the end need not
// exist. A chain that cannot be followed ends where the following stopped, with
// the system's error: ELOOP after 40 links (a loop), or why a link could not be
// read. 0 when the chain was followed to its end.
struct LinkEnd {
    std::string path;
    int error = 0;
};
LinkEnd followLinks(const std::string& path);

// The file a name stands for, as followLinks finds it, wherever it stopped.
std::string endOfLinks(const std::string& path);

// The folder part of a file name ("" when there is none).
std::string folderOf(const std::string& path);

// The name without its folder.
std::string baseName(const std::string& path);

// Whether a name ends in an extension given in lower case with its dot
// (".kld"), the name's ASCII letters in any case ("Alrik.KLD" ends in ".kld").
bool hasExtension(std::string_view name, std::string_view extension);

// The user's home folder: $HOME, else the one the user database names.
std::string homeFolder();

// A base folder of the desktop ($XDG_STATE_HOME, $XDG_DATA_HOME, ...): the
// variable's value when it is an absolute path (anything else counts as unset),
// else `belowHome` in the home folder (".local/state").
std::string xdgBaseFolder(const char* variable, std::string_view belowHome);

// Makes a folder and every missing folder above it, each new one for its owner
// alone (0700); folders that are there keep their mode. Returns whether the
// path is a folder now.
bool makePrivateFolders(const std::string& path);

} // namespace kld

namespace kld {

// The application title from the program file's name: without its folder and
// without everything from the first "." on, the first character unchanged and
// all further characters in lower case ("/usr/bin/KldZurez" gives "Kldzurez").
std::string programTitle(const std::string& programPath);

} // namespace kld
