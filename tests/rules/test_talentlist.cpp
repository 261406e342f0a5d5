/*
 * Checks how the talent list is turned into captions: the shipped talente.txt, odd counts and
 * headings, files that end early, overlong lines and text encodings. Bytes come from a ByteSource
 * (a file, memory or a generated stream), pass through LineReader and reach readTalentList, which
 * fills up to six group headings and fifty talent names. A caption without a value means the list
 * did not get to that label, whereas an empty one means the label was reached with an empty text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/linereader.h"
#include "platform/rtl/rawfile.h"
#include "talents/talentlist.h"
#include "../param_print.h"

namespace {

using Caption = std::optional<std::string>;

kld::TalentCaptions readList(std::string_view bytes)
{
    kld::MemorySource src(bytes);
    kld::LineReader in(src);
    return kld::readTalentList(in);
}

// Number of characters of a UTF-8 text.
size_t charCount(const std::string& s)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so "ä" (C3 A4) counts
    // once.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(ShippedTalentList, FillsAllPanelsAndLabels)
{
    kld::FileSource src(KLD_SOURCE_DIR "/data/dats/talente.txt");
    kld::LineReader in(src);
    const kld::TalentCaptions tc = kld::readTalentList(in);
    for (size_t i = 0; i < tc.groups.size(); ++i) {
        SCOPED_TRACE("Panel" + std::to_string(i + 1));
        ASSERT_TRUE(tc.groups[i].has_value());
        EXPECT_FALSE(tc.groups[i]->empty());
        EXPECT_LE(charCount(*tc.groups[i]), 20u);
    }
    for (size_t i = 0; i < tc.talents.size(); ++i) {
        SCOPED_TRACE("Label" + std::to_string(i + 1));
        ASSERT_TRUE(tc.talents[i].has_value());
        EXPECT_FALSE(tc.talents[i]->empty());
        EXPECT_NE((*tc.talents[i])[0], '*');
        EXPECT_LE(charCount(*tc.talents[i]), 20u);
    }
    EXPECT_EQ(tc.groups[0], Caption("Kampftalente"));
}

TEST(ShippedTalentList, EachGroupStandsOverItsTalents)
{
    // The window places talents 1-7 under Panel1, 8-15 under Panel2 and so on: the
    // file has to list each heading followed by exactly its group's talents.
    kld::FileSource src(KLD_SOURCE_DIR "/data/dats/talente.txt");
    kld::LineReader in(src);
    EXPECT_EQ(in.readLine(), "#56");
    std::vector<int> groupSizes;
    for (int i = 0; i < 56; ++i) {
        const std::string line = in.readLine();
        ASSERT_TRUE(kld::isValidUtf8(line));
        if (!line.empty() && line[0] == '*') groupSizes.push_back(0);
        else if (!groupSizes.empty()) ++groupSizes.back();
    }
    // Six headings and 7+8+9+9+8+9 = 50 talents make the 56 lines. A name before the first heading
    // is counted in no group, so it would leave the sum short.
    EXPECT_EQ(groupSizes, (std::vector<int>{7, 8, 9, 9, 8, 9}));
    EXPECT_TRUE(in.atEnd());
}

// Line 1 in various forms, followed by the lines "A", "B" and "C".
struct CountRow {
    const char* name;
    const char* firstLine;
    int labels;            // labels filled from "A", "B", "C"
    const char* refused;   // text named by the conversion error, or null
};

// The first character is dropped whatever it is, be it one byte or two, and the rest must be a
// 32-bit number: "#$3" gives hexadecimal 3, while "2" leaves nothing and is refused. A blank may
// stand before the number but not after it. Zero or less fills no label, and 2147483648 is one
// above the largest value.
const CountRow kCounts[] = {
    {"hashTwo", "#2", 2, nullptr},
    {"anyFirstCharacter", "x2", 2, nullptr},
    {"utf8FirstCharacter", "\xC3\xA4" "2", 2, nullptr},
    {"windows1252FirstCharacter", "\xE4" "2", 2, nullptr},
    {"leadingBlank", "# 3", 3, nullptr},
    {"hexCount", "#$3", 3, nullptr},
    {"zero", "#0", 0, nullptr},
    {"negative", "#-5", 0, nullptr},
    {"minimum", "#-2147483648", 0, nullptr},
    {"trailingBlank", "#2 ", 0, "2 "},
    {"countOnly", "2", 0, ""},
    {"emptyLine", "", 0, ""},
    {"word", "#zwei", 0, "zwei"},
    {"tooLarge", "#2147483648", 0, "2147483648"},
};

class TalentListCount : public ::testing::TestWithParam<CountRow> {};

TEST_P(TalentListCount, FirstLineGivesTheCount)
{
    const CountRow& row = GetParam();
    const std::string file = std::string(row.firstLine) + "\r\nA\r\nB\r\nC\r\n";
    // Tests the pointer, not the text: the empty string of countOnly and emptyLine is a refusal
    // too.
    if (row.refused) {
        try {
            readList(file);
            FAIL() << "accepted";
        } catch (const kld::ConvertError& e) {
            EXPECT_EQ(e.text(), row.refused);
            EXPECT_EQ(std::string(e.what()), "'" + std::string(row.refused) + "' ist kein gültiger Integerwert");
        }
        return;
    }
    const kld::TalentCaptions tc = readList(file);
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        // names[i] is evaluated only for i below row.labels, so a row may ask for 3 labels at
        // most.
        EXPECT_EQ(tc.talents[static_cast<size_t>(i)], i < row.labels ? Caption(names[i]) : std::nullopt);
    }
    for (const Caption& g : tc.groups) EXPECT_EQ(g, std::nullopt);
}

void PrintTo(const CountRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(FirstLine, TalentListCount, ::testing::ValuesIn(kCounts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TalentList, SeventhHeadingIsDroppedAndTakesNoLabel)
{
    // The count takes in headings as well: 7 headings and 2 talents make 9. "G7" uses up a line
    // but no label, so T1 still lands in the first one.
    std::string file = "#9\r\n";
    for (int g = 1; g <= 7; ++g) file += "*G" + std::to_string(g) + "\r\n";
    file += "T1\r\nT2\r\n";
    const kld::TalentCaptions tc = readList(file);
    for (int g = 0; g < 6; ++g) EXPECT_EQ(tc.groups[static_cast<size_t>(g)], Caption("G" + std::to_string(g + 1)));
    EXPECT_EQ(tc.talents[0], Caption("T1"));
    EXPECT_EQ(tc.talents[1], Caption("T2"));
    EXPECT_EQ(tc.talents[2], std::nullopt);
}

TEST(TalentList, NamesBeforeHeadingsAndHeadingsCountApart)
{
    // T3 follows a heading and still takes the third label, as its position among the names alone
    // decides that.
    const kld::TalentCaptions tc = readList("#6\r\nT1\r\nT2\r\n*Erste\r\nT3\r\n*\r\n\r\n");
    EXPECT_EQ(tc.talents[0], Caption("T1"));
    EXPECT_EQ(tc.talents[1], Caption("T2"));
    EXPECT_EQ(tc.talents[2], Caption("T3"));
    EXPECT_EQ(tc.talents[3], Caption(""));      // the empty line is a talent name
    EXPECT_EQ(tc.groups[0], Caption("Erste"));
    EXPECT_EQ(tc.groups[1], Caption(""));       // "*" alone
    EXPECT_EQ(tc.groups[2], std::nullopt);
}

TEST(TalentList, MoreThanFiftyNamesAreDropped)
{
    // 51 names and one heading make 52. T51 finds no label, yet reading has to go on or "Spät"
    // would be missed.
    std::string file = "#52\r\n";
    for (int t = 1; t <= 51; ++t) file += "T" + std::to_string(t) + "\r\n";
    file += "*Spät\r\n";
    const kld::TalentCaptions tc = readList(file);
    EXPECT_EQ(tc.talents[49], Caption("T50"));
    EXPECT_EQ(tc.groups[0], Caption("Spät"));
}

TEST(TalentList, LineFeedsOnlyMakeLineOneTheWholeFile)
{
    // A line feed without a carriage return does not end a line, so the first line runs to the end
    // of the file and, less its "#", is refused as a number.
    try {
        readList("#3\n*Kampf\nSchwert\n");
        FAIL() << "accepted";
    } catch (const kld::ConvertError& e) {
        EXPECT_EQ(e.text(), "3\n*Kampf\nSchwert\n");
        EXPECT_EQ(std::string(e.what()), "'3\n*Kampf\nSchwert\n' ist kein gültiger Integerwert");
    }
}

TEST(TalentList, FewerLinesThanCountBlankTheLabelsTheyReach)
{
    // "B" counts as a line although no line end follows it. The heading takes one of the 10 lines,
    // so nine labels, 0 to 8, are reached.
    const kld::TalentCaptions tc = readList("#10\r\n*Gruppe\r\nA\r\nB");
    EXPECT_EQ(tc.groups[0], Caption("Gruppe"));
    EXPECT_EQ(tc.talents[0], Caption("A"));
    EXPECT_EQ(tc.talents[1], Caption("B"));
    // 7 reads past the end: 7 more empty names.
    for (size_t i = 2; i < 9; ++i) EXPECT_EQ(tc.talents[i], Caption("")) << i;
    for (size_t i = 9; i < 50; ++i) EXPECT_EQ(tc.talents[i], std::nullopt) << i;
    for (size_t g = 1; g < 6; ++g) EXPECT_EQ(tc.groups[g], std::nullopt) << g;
}

TEST(TalentList, CtrlZEndsTheList)
{
    // The literal is split after \x1A because the B would otherwise be read as another hex digit.
    // Ctrl-Z ends the input, so the two reads still due give empty names.
    const kld::TalentCaptions tc = readList("#3\r\nA\r\n\x1A" "B\r\nC\r\n");
    EXPECT_EQ(tc.talents[0], Caption("A"));
    EXPECT_EQ(tc.talents[1], Caption(""));
    EXPECT_EQ(tc.talents[2], Caption(""));
    EXPECT_EQ(tc.talents[3], std::nullopt);
}

TEST(TalentList, LargestCountWithShortFileReturnsAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    // Once the file has ended and all 50 labels are set, further empty lines change nothing, so
    // the rest of the count can be skipped.
    const kld::TalentCaptions tc = readList("#2147483647\r\n*Gruppe\r\nA\r\n");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(tc.groups[0], Caption("Gruppe"));
    EXPECT_EQ(tc.talents[0], Caption("A"));
    for (size_t i = 1; i < 50; ++i) EXPECT_EQ(tc.talents[i], Caption("")) << i;
    // Two billion reads of empty lines would take minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// Produces "#3", a line of 100 MB of "x", "*Gruppe" and "Z" on the fly.
class HugeLineSource : public kld::ByteSource {
public:
    static constexpr size_t kLineBytes = 100u * 1024u * 1024u;
    // Serves the bytes from m_pos on and crosses from one part to the next within a call: a first
    // request for 8 bytes gets the four of head and four "x". Fewer than n bytes come back only
    // when the end is reached, and 0 after it.
    size_t read(char* buf, size_t n) override
    {
        static const std::string head = "#3\r\n";
        static const std::string tail = "\r\n*Gruppe\r\nZ\r\n";
        size_t done = 0;
        while (done < n) {
            if (m_pos < head.size()) {
                done += copy(buf + done, n - done, head, m_pos);
            } else if (m_pos < head.size() + kLineBytes) {
                const size_t k = std::min(n - done, head.size() + kLineBytes - m_pos);
                std::memset(buf + done, 'x', k);
                done += k;
                // copy does this itself for head and tail; without it here the run of "x" would
                // not end.
                m_pos += k;
            } else if (m_pos < head.size() + kLineBytes + tail.size()) {
                done += copy(buf + done, n - done, tail, m_pos - head.size() - kLineBytes);
            } else {
                break;
            }
        }
        // Records the size asked for, not the size delivered, since the request shows how large a
        // buffer the reader uses.
        m_largestRequest = std::max(m_largestRequest, n);
        return done;
    }
    size_t largestRequest() const { return m_largestRequest; }

private:
    size_t copy(char* out, size_t room, const std::string& part, size_t offset)
    {
        // Needs an offset within part, which the branches in read ensure; a larger one would make
        // the subtraction wrap.
        const size_t k = std::min(room, part.size() - offset);
        std::memcpy(out, part.data() + offset, k);
        m_pos += k;
        return k;
    }
    size_t m_pos = 0;
    size_t m_largestRequest = 0;
};

TEST(TalentList, HundredMegabyteLineIsCutAt255Bytes)
{
    HugeLineSource src;
    kld::LineReader in(src);
    const kld::TalentCaptions tc = kld::readTalentList(in);
    // The rest of the long line is skipped, not split into further lines, so the next two reads
    // give the heading and "Z".
    EXPECT_EQ(tc.talents[0], Caption(std::string(255, 'x')));
    EXPECT_EQ(tc.groups[0], Caption("Gruppe"));
    EXPECT_EQ(tc.talents[1], Caption("Z"));
    // The reader asks for one buffer at a time, never for the whole line.
    EXPECT_LE(src.largestRequest(), 1024u * 1024u);
}

struct DecodeRow {
    const char* name;
    std::string line;
    std::string caption;
};

// A line that is not valid UTF-8 is taken as Windows-1252, so E4 becomes "ä". With 254 "a" and a
// two-byte "ä" the line has 256 bytes; the cut at 255 leaves a lone C3, which is dropped. With 253
// "a" the "ä" ends exactly at byte 255 and stays, and only the "b" is lost.
const DecodeRow kDecodes[] = {
    {"windows1252", "K\xE4mpfen", "Kämpfen"},
    {"windows1252Sharp", "Gr\xFC\xDF" "e", "Grüße"},
    {"utf8", "Schlösser öffnen", "Schlösser öffnen"},
    {"utf8CutInsideCharacter", std::string(254, 'a') + "\xC3\xA4", std::string(254, 'a')},
    {"utf8WholeAtLimit", std::string(253, 'a') + "\xC3\xA4" + "b", std::string(253, 'a') + "ä"},
};

class TalentListDecode : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(TalentListDecode, CaptionIsUtf8)
{
    const kld::TalentCaptions tc = readList("#1\r\n" + GetParam().line + "\r\n");
    EXPECT_EQ(tc.talents[0], Caption(GetParam().caption));
}

void PrintTo(const DecodeRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Lines, TalentListDecode, ::testing::ValuesIn(kDecodes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
