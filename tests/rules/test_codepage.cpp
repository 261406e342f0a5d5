#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
#include "../param_print.h"

namespace {

struct LineCase {
    const char* name;
    std::string bytes;
    bool wasCut;
    std::string text;
};

class DecodeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLine, Utf8WhenValidOtherwiseWindows1252)
{
    EXPECT_EQ(kld::decodeLine(GetParam().bytes, GetParam().wasCut), GetParam().text);
}

void PrintTo(const LineCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeLine,
    ::testing::Values(LineCase{"ascii", "Kampf", false, "Kampf"},
                      LineCase{"utf8", "K\xC3\xA4mpfen", false, "K\xC3\xA4mpfen"},
                      LineCase{"cp1252", "K\xE4mpfen", false, "K\xC3\xA4mpfen"},
                      LineCase{"cp1252EuroSign", "\x80", false, "\xE2\x82\xAC"},
                      // A Windows-1252 umlaut at the end of a whole line is an umlaut ...
                      LineCase{"cp1252UmlautAtEnd", "Bl\xE4", false, "Bl\xC3\xA4"},
                      // ... but at the end of a line cut at its limit it is the start
                      // of a UTF-8 character that was cut off.
                      LineCase{"utf8CutInCharacter", "Bl\xC3", true, "Bl"},
                      LineCase{"utf8CutInThreeByteCharacter", "x\xE2\x82", true, "x"},
                      LineCase{"cp1252CutLine", "\xE4\xF6\xFC", true, "\xC3\xA4\xC3\xB6\xC3\xBC"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
