#include "files/talentfile.h"

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"

namespace kld {
namespace {

// Byte offset where the last `count` characters of `s` begin, counting UTF-8
// characters when the text is UTF-8 (so a name is never cut inside a letter)
// and bytes otherwise. Returns npos when `s` has `count` characters or fewer.
size_t startOfLastChars(std::string_view s, size_t count)
{
    const bool utf8 = isValidUtf8(s);
    size_t pos = s.size();
    size_t seen = 0;
    while (pos > 0) {
        --pos;
        const auto b = static_cast<unsigned char>(s[pos]);
        if (utf8 && (b & 0xC0) == 0x80) continue; // continuation byte
        if (++seen == count) return pos > 0 ? pos : std::string_view::npos;
    }
    return std::string_view::npos;
}

// The next character of a name and its length in bytes: a UTF-8 sequence as
// its code point when `utf8`, else one byte.
char32_t nextChar(std::string_view s, size_t i, bool utf8, size_t& len)
{
    const auto b = static_cast<unsigned char>(s[i]);
    len = 1;
    if (!utf8 || b < 0x80) return b;
    len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = b & (0x3F >> (len - 1));
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Upper case as Windows compares names, for the alphabets of European names.
char32_t upper(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;             // Latin-1: à..þ
    if (c == 0xFF) return 0x178;                                            // ÿ
    if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;                  // Latin Extended-A
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c >= 0x179 && c <= 0x17E && !(c & 1)) return c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;             // Greek
    if (c == 0x3C2) return 0x3A3;                                           // final sigma
    if (c >= 0x430 && c <= 0x44F) return c - 32;                            // Cyrillic а..я
    if (c >= 0x450 && c <= 0x45F) return c - 80;                            // ѐ..џ
    return c;
}

// Entries of a folder; none when it cannot be listed.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// The name without the four characters the naming rule cuts off.
std::string_view stemOf(std::string_view name)
{
    const size_t cut = startOfLastChars(name, 4);
    return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut);
}

} // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    const bool utf8 = isValidUtf8(a) && isValidUtf8(b);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t la = 0, lb = 0;
        if (upper(nextChar(a, i, utf8, la)) != upper(nextChar(b, j, utf8, lb))) return false;
        i += la;
        j += lb;
    }
    return i == a.size() && j == b.size();
}

std::string talentFileFor(const std::string& heroPath)
{
    const std::string hero = endOfLinks(heroPath);
    const std::string exact = talentFileName(hero);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return exact;

    const std::string folder = folderOf(exact);
    const std::string wanted = baseName(exact);
    const std::string heroName = baseName(hero);
    const std::vector<std::string> names = folderEntries(folder);
    // A talent values file whose stem a character file of the folder has exactly
    // belongs to that one.
    const auto ownedByAnother = [&](std::string_view candidate) {
        const std::string_view stem = stemOf(candidate);
        for (const std::string& other : names)
            if (other != heroName && hasExtension(other, ".kld") && !stemOf(other).empty() && stemOf(other) == stem)
                return true;
        return false;
    };
    std::string found;
    for (const std::string& name : names) {
        if (name == heroName || !sameNameIgnoringCase(name, wanted) || ownedByAnother(name)) continue;
        const std::string path = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
        struct stat entry {};
        if (::stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) continue;
        // Of several, the one spelt as the hero is, else the first by its bytes.
        const bool spelt = stemOf(name) == stemOf(heroName);
        if (found.empty() || spelt || (!(stemOf(baseName(found)) == stemOf(heroName)) && path < found)) found = path;
        if (spelt) break;
    }
    return found.empty() ? exact : found;
}

std::string talentFileName(const std::string& charFile)
{
    // The file's own name starts after the last separator of either kind: names
    // typed the Windows way ("c:\kld\Ritter.kld") keep working here.
    const size_t sep = charFile.find_last_of("/\\");
    const size_t ownStart = sep == std::string::npos ? 0 : sep + 1;
    const std::string_view own = std::string_view(charFile).substr(ownStart);
    const size_t cut = startOfLastChars(own, 4);
    if (cut == std::string_view::npos) return charFile + ".tkl";
    return charFile.substr(0, ownStart + cut) + ".tkl";
}

std::string talentBytesToSave(const TalentValues& t)
{
    std::string out(kTalentFileSize, '\0');
    if (t.talgesetzt) {
        for (size_t i = 0; i < kTalentFileSize; ++i) out[i] = static_cast<char>(t.talwerte[i]);
    }
    return out;
}

void loadTalentFile(const std::string& talentPath, TalentValues& t)
{
    if (!fileExists(talentPath)) {
        t.talgesetzt = false;
        return;
    }
    // Read everything first: a short file changes nothing.
    applyTalentBytes(readFilePrefix(talentPath, kTalentFileSize), t);
}

void applyTalentBytes(std::string_view bytes, TalentValues& t)
{
    if (bytes.size() < kTalentFileSize) throw InOutError(100);
    for (size_t i = 0; i < kTalentFileSize; ++i)
        t.talwerte[i] = static_cast<uint8_t>(static_cast<unsigned char>(bytes[i]));
    t.talgesetzt = true;
}

} // namespace kld
