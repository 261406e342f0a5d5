#pragma once
// The talent list "dats\talente.txt": group headings and talent names.
#include <array>
#include <optional>
#include <string>

#include "platform/rtl/linereader.h"

namespace kld {

inline constexpr int kTalentCount = 50;
inline constexpr int kGroupCount = 6;
// How many talents each group holds, in talent order (the talents window's layout).
inline constexpr std::array<int, kGroupCount> kTalentGroupSizes = {7, 8, 9, 9, 8, 9};

// Captions read from the list (UTF-8); an empty optional leaves the start caption.
struct TalentCaptions {
    std::array<std::optional<std::string>, kGroupCount> groups;   // Panel1..Panel6
    std::array<std::optional<std::string>, kTalentCount> talents; // Label1..Label50
};

// Reads the list. Line 1: one character, then the count N (strict conversion,
// ConvertError on failure). Then N lines: "*heading" or a talent name. Lines are
// decoded as UTF-8 when valid, otherwise Windows-1252. Once the file is at its
// end every further line is empty, so the remaining labels get empty captions
// and reading stops: a huge N with a short file does not loop.
TalentCaptions readTalentList(LineReader& in);

} // namespace kld
