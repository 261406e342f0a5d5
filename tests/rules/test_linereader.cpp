#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/linereader.h"
#include "../param_print.h"

namespace {

struct LineRow {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines; // the first lines read, then the reader is at its end
};

const LineRow kLineRows[] = {
    {"carriageReturn", "a\rb\r", {"a", "b"}},
    {"crlf", "a\r\nb\r\n", {"a", "b"}},
    {"lastLineWithoutEnd", "a\r\nb", {"a", "b"}},
    {"lineFeedsOnly", "a\nb\n", {"a\nb\n"}},
    {"lineFeedThenCr", "a\n\rb\r", {"a\n", "b"}},
    {"emptyLines", "\r\n\r\nx\r\n", {"", "", "x"}},
    {"ctrlZEndsFile", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
    {"ctrlZAtStart", "\x1A" "a\r\n", {}},
    {"cutAt255", std::string(300, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
    {"exactly255", std::string(255, 'y') + "\r\n", {std::string(255, 'y')}},
    {"empty", "", {}},
};

class LineReaderRows : public ::testing::TestWithParam<LineRow> {};

TEST_P(LineReaderRows, SplitsLikeTheProgramsDataFiles)
{
    const LineRow& row = GetParam();
    kld::MemorySource src(row.bytes);
    // A small buffer, so that line ends and long lines span several fills.
    kld::LineReader in(src, 7);
    for (const std::string& expected : row.lines) EXPECT_EQ(in.readLine(), expected);
    EXPECT_TRUE(in.atEnd());
    // Past the end every line is empty.
    EXPECT_EQ(in.readLine(), "");
    EXPECT_EQ(in.readLine(), "");
}

void PrintTo(const LineRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Lines, LineReaderRows, ::testing::ValuesIn(kLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
