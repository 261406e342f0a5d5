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
                      LineCase{"cp1252CutLine", "\xE4\xF6\xFC", true, "\xC3\xA4\xC3\xB6\xC3\xBC"},
                      // Bytes that only look like UTF-8 are read as Windows-1252.
                      LineCase{"surrogateIsNoUtf8", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
                      LineCase{"overlongIsNoUtf8", "\xE0\x81\xA4", false, "\xC3\xA0\xC2\x81\xC2\xA4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text check takes well-formed UTF-8 only: no UTF-16 surrogate halves
// (U+D800 to U+DFFF), no character in more bytes than it needs (overlong), none
// beyond U+10FFFF, no cut-off or stray byte. The rows beside each edge are valid.
struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, OnlyWellFormedTextPasses)
{
    EXPECT_EQ(kld::isValidUtf8(GetParam().bytes), GetParam().valid);
    // Inside a longer text as well.
    EXPECT_EQ(kld::isValidUtf8("Held " + GetParam().bytes + " \xC3\xA4"), GetParam().valid);
}

void PrintTo(const Utf8Case& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, ValidUtf8,
    ::testing::Values(Utf8Case{"ascii", "Alrik", true},
                      Utf8Case{"umlaut", "\xC3\xA4", true},
                      Utf8Case{"lastBeforeSurrogates", "\xED\x9F\xBF", true},      // U+D7FF
                      Utf8Case{"firstSurrogate", "\xED\xA0\x80", false},           // U+D800
                      Utf8Case{"lowSurrogate", "\xED\xB0\x80", false},             // U+DC00
                      Utf8Case{"lastSurrogate", "\xED\xBF\xBF", false},            // U+DFFF
                      Utf8Case{"surrogatePair", "\xED\xA0\xBD\xED\xB8\x80", false}, // CESU-8 of U+1F600
                      Utf8Case{"firstAfterSurrogates", "\xEE\x80\x80", true},      // U+E000
                      Utf8Case{"overlongNul", "\xE0\x80\x80", false},              // U+0000 in three bytes
                      Utf8Case{"overlongUmlaut", "\xE0\x83\xA4", false},           // U+00E4 in three bytes
                      Utf8Case{"overlongLastTwoByte", "\xE0\x9F\xBF", false},      // U+07FF in three bytes
                      Utf8Case{"firstThreeByte", "\xE0\xA0\x80", true},            // U+0800
                      Utf8Case{"overlongTwoByte", "\xC1\xBF", false},               // U+007F in two bytes
                      Utf8Case{"overlongFourByte", "\xF0\x8F\xBF\xBF", false},    // U+FFFF in four bytes
                      Utf8Case{"firstFourByte", "\xF0\x90\x80\x80", true},        // U+10000
                      Utf8Case{"lastCodePoint", "\xF4\x8F\xBF\xBF", true},        // U+10FFFF
                      Utf8Case{"beyondLastCodePoint", "\xF4\x90\x80\x80", false}, // U+110000
                      Utf8Case{"cutOff", "\xE2\x82", false},
                      Utf8Case{"strayContinuation", "\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
