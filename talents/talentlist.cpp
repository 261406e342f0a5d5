#include "talents/talentlist.h"

#include <algorithm>
#include <cstdint>

#include "platform/rtl/codepage.h"
#include "platform/rtl/intconv.h"

namespace kld {
namespace {

// Length in bytes of the first character of a UTF-8 text (0 for an empty one).
size_t firstCharLength(std::string_view s)
{
    if (s.empty()) return 0;
    size_t len = 1;
    while (len < s.size() && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80) ++len;
    return len;
}

} // namespace

TalentCaptions readTalentList(LineReader& in)
{
    TalentCaptions out;

    // Line 1: one character of any kind, then the count. Decoding first turns that
    // character into one UTF-8 character whatever the file's encoding, and keeps the
    // text of a conversion error readable.
    const std::string rawFirst = in.readLine();
    const std::string first = decodeLine(rawFirst, rawFirst.size() >= LineReader::kMaxLine);
    const int32_t count = strictToInt(std::string_view(first).substr(firstCharLength(first)));

    int64_t heading = 1;
    int64_t talent = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (in.atEnd()) {
            // Every line past the end is empty, and an empty line is a talent name:
            // the rest of the reading would only blank the next labels.
            const int64_t remaining = static_cast<int64_t>(count) - i;
            const int64_t last = std::min<int64_t>(kTalentCount, talent + remaining - 1);
            for (; talent <= last; ++talent) out.talents[static_cast<size_t>(talent - 1)] = std::string();
            break;
        }
        const std::string raw = in.readLine();
        const std::string line = decodeLine(raw, raw.size() >= LineReader::kMaxLine);
        if (!line.empty() && line[0] == '*') {
            if (heading <= kGroupCount) out.groups[static_cast<size_t>(heading - 1)] = line.substr(1);
            ++heading;
        } else {
            if (talent <= kTalentCount) out.talents[static_cast<size_t>(talent - 1)] = line;
            ++talent;
        }
    }
    return out;
}

} // namespace kld
