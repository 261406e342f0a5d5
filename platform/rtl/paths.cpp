/*
 * Rewrites path names as plain text and asks the system about folders and links. The name helpers
 * (folderOf, baseName, hasExtension, programTitle) work on the string alone, while the others
 * consult the environment, the user database or the file system. Failures come back as return
 * values: false, a fallback path or an error number in LinkEnd.
 */
#include "platform/rtl/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kld {

std::string nativePath(std::string_view windowsPath)
{
#ifdef _WIN32
    return std::string(windowsPath);
#else
    std::string rest(windowsPath);
    std::string out;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
        const char* home = std::getenv("HOME");
        out = (home && *home) ? home : "";
        rest = rest.substr(2);
        // With HOME "/home/u", both "c:\kld" and "c:kld" become "/home/u/kld"; only the second
        // needs this separator.
        if (rest.empty() || rest[0] != '\\') out += '/';
    }
    for (char c : rest) out += (c == '\\') ? '/' : c;
    return out;
#endif
}

std::string currentDir()
{
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // The buffer doubles after each failure, whatever its cause, so this bound ends the loop
        // when the folder cannot be determined at all.
        if (buf.size() > (1u << 20)) return ".";
        buf.resize(buf.size() * 2);
    }
}

std::string absolutePath(const std::string& path)
{
    // An empty name stays empty and does not turn into the working folder.
    if (path.empty() || path.front() == kPathSep) return path;
    const std::string here = currentDir();
    return here.back() == kPathSep ? here + path : here + kPathSep + path;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a file counts and a dangling one does not. Devices
    // and pipes count as files here too.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool dirExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

LinkEnd followLinks(const std::string& path)
{
    LinkEnd end{path};
    std::string& p = end.path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // lstat looks at the link itself. A name that does not exist also ends the chain here,
        // without an error.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return end;
        // Checked only when p is still a link, so a chain of exactly 40 links succeeds and the
        // 41st link gives ELOOP.
        if (hops == 40) {
            end.error = ELOOP;
            return end;
        }
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete and is refused.
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
            end.error = n < 0 ? errno : ENAMETOOLONG;
            return end;
        }
        to.resize(static_cast<size_t>(n));
        const std::string folder = folderOf(p);
        // A relative target counts from the link's own folder: "/a/b" pointing to "c" leads to
        // "/a/c".
        if (to[0] == '/' || folder.empty()) p = to;
        else p = folder.back() == '/' ? folder + to : folder + "/" + to;
    }
}

std::string endOfLinks(const std::string& path)
{
    return followLinks(path).path;
}

std::string folderOf(const std::string& path)
{
    // Both separators are recognised on every system, so names still written the Windows way split
    // as well.
    const auto pos = path.find_last_of("/\\");
    if (pos == std::string::npos) return {};
    // Keeps the root: the folder of "/x" is "/", not "".
    if (pos == 0) return path.substr(0, 1);
    return path.substr(0, pos);
}

std::string baseName(const std::string& path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool hasExtension(std::string_view name, std::string_view extension)
{
    if (name.size() < extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    for (size_t i = 0; i < end.size(); ++i) {
        char ch = end[i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        // Only the name is folded to lower case, so an extension passed with capitals would never
        // match.
        if (ch != extension[i]) return false;
    }
    return true;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // The database entry may be missing, for instance for a user id without an account; the root
    // then stands in.
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/";
}

std::string xdgBaseFolder(const char* variable, std::string_view belowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    std::string home = homeFolder();
    if (home.empty() || home.back() != '/') home += '/';
    return home + std::string(belowHome);
}

bool makePrivateFolders(const std::string& path)
{
    if (path.empty()) return false;
    // Each folder from the top down: what is missing is made, for the owner alone.
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        // At the last round pos is npos and part is the whole path. "/a/b" is handled as "/a",
        // then "/a/b"; the search starts at 1 to pass over the root.
        const std::string part = path.substr(0, pos);
        // A part ending in '/' comes from a doubled or trailing separator, and its folder was
        // dealt with a round earlier.
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos) break;
    }
    // EEXIST also arises when a plain file has the name, so the result is checked here.
    return dirExists(path);
}

} // namespace kld

namespace kld {

std::string programTitle(const std::string& programPath)
{
    std::string name = baseName(programPath);
    const auto dot = name.find('.');
    // Cuts at the first dot: "KldZurez.bin.old" gives "Kldzurez", and a name starting with a dot
    // gives "".
    if (dot != std::string::npos) name.resize(dot);
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

} // namespace kld
