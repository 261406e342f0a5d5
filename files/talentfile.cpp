#include "files/talentfile.h"

#include <algorithm>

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

} // namespace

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
