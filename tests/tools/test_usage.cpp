// kldsheet's command line: help, wrong calls, and the JSON text it writes.
#include <gtest/gtest.h>

#include "tests/tools/kldsheet_run.h"
#include "tools/json.h"
#include "../param_print.h"

namespace {

using kldtest::runKldsheet;

// Tables of command lines drive two parameterized suites: runKldsheet runs each row, and the test
// checks the exit code and which stream carries the usage text. A wrong call must end with 2 and
// leave standard output empty; a help call must end with 0 and print there. The JSON tests start
// no program: they call jsonQuote and JsonWriter directly and compare the resulting text.
struct Call {
    // Also becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits or underscores.
    const char* name;
    std::vector<std::string> args;
};

// The test creates none of the files named here, so the refusal has to come from the arguments
// alone. SeedTooLarge is 2^64, one more than 64 unsigned bits can hold. b.KLD has to count as a
// hero file in upper case too.
const Call kWrongCalls[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"zeige", "held.kld"}},
    {"ShowWithoutFile", {"show"}},
    {"ShowWithTwoFiles", {"show", "a.kld", "b.kld"}},
    {"UnknownOption", {"show", "a.kld", "--farbe"}},
    {"FlagWithValue", {"show", "a.kld", "--json=ja"}},
    {"OptionWithoutValue", {"show", "a.kld", "--talents"}},
    {"OptionOfAnotherCommand", {"show", "a.kld", "--count", "2"}},
    {"RollWithFile", {"roll", "a.kld"}},
    {"CountZero", {"roll", "--count", "0"}},
    {"CountNegative", {"roll", "--count", "-3"}},
    {"CountAboveLimit", {"roll", "--count", "100001"}},
    {"CountNotANumber", {"roll", "--count", "12x"}},
    {"ClassNeitherJaNorNein", {"roll", "--class", "vielleicht"}},
    {"UnknownGender", {"roll", "--gender", "divers"}},
    {"NegativeSeed", {"roll", "--seed", "-1"}},
    {"SeedNotANumber", {"roll", "--seed", "abc"}},
    {"SeedTooLarge", {"roll", "--seed", "18446744073709551616"}},
    {"PdfWithoutOutput", {"pdf", "a.kld"}},
    {"PdfOfTwoHeroesWithoutO", {"pdf", "a.kld", "b.kld"}},
    {"PdfOutputIsAHeroFile", {"pdf", "a.kld", "-o", "b.KLD"}},
    {"PdfOfThreeWithoutO", {"pdf", "a.kld", "b.kld", "c.pdf"}},
    {"PdfBothForms", {"pdf", "a.kld", "b.pdf", "-o", "c.pdf"}},
    {"DiffWithOneHero", {"diff", "a.kld"}},
    {"DiffWithThreeHeroes", {"diff", "a.kld", "b.kld", "c.kld"}},
    {"GruppeWithoutHero", {"gruppe"}},
    {"GruppeJsonAndCsv", {"gruppe", "a.kld", "--json", "--csv"}},
    {"GruppeTalents", {"gruppe", "a.kld", "--talents", "t.txt"}},
};

class WrongCall : public ::testing::TestWithParam<Call> {};

TEST_P(WrongCall, ExitsWithTwoAndShowsTheUsage)
{
    const auto r = runKldsheet(GetParam().args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Aufruf"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

void PrintTo(const Call& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Usage, WrongCall, ::testing::ValuesIn(kWrongCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// The last row holds a count that ends with 2 on its own (CountZero above); with --help behind it
// the call must still succeed.
const Call kHelpCalls[] = {
    {"Tool", {"--help"}},
    {"Show", {"show", "--help"}},
    {"Roll", {"roll", "-h"}},
    {"Pdf", {"pdf", "--help"}},
    {"Diff", {"diff", "--help"}},
    {"Gruppe", {"gruppe", "-h"}},
    {"AfterOtherArguments", {"roll", "--count", "0", "--help"}},
};

class HelpCall : public ::testing::TestWithParam<Call> {};

TEST_P(HelpCall, PrintsTheUsageAndExitsWithZero)
{
    const auto r = runKldsheet(GetParam().args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Aufruf"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Usage, HelpCall, ::testing::ValuesIn(kHelpCalls),
                         [](const auto& info) { return std::string(info.param.name); });

struct Quoted {
    const char* name;
    // A std::string because one row holds a NUL byte, which would end a C string early.
    std::string text;
    std::string json;
};

// OtherControls gives five bytes: x, 01, y, 1F and the NUL appended separately. Windows1252Bytes
// holds the lone byte FC, which is not valid UTF-8 and must come out as ü, while the UTF-8 in
// Umlauts passes unchanged.
const Quoted kQuoted[] = {
    {"Plain", "Magier", "\"Magier\""},
    {"Umlauts", "Söldner", "\"Söldner\""},
    {"QuotesAndBackslash", "ein \"wahnsinniger\" \\ Sänger", "\"ein \\\"wahnsinniger\\\" \\\\ Sänger\""},
    {"NamedControls", "a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
    {"OtherControls", std::string("x\x01y\x1f", 4) + std::string(1, '\0'), "\"x\\u0001y\\u001f\\u0000\""},
    {"Windows1252Bytes", "M\xfc" "nze", "\"Münze\""},
    {"Empty", "", "\"\""},
};

class JsonQuote : public ::testing::TestWithParam<Quoted> {};

TEST_P(JsonQuote, EscapesWhatJsonRequires)
{
    EXPECT_EQ(kldsheet::jsonQuote(GetParam().text), GetParam().json);
}

void PrintTo(const Quoted& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Json, JsonQuote, ::testing::ValuesIn(kQuoted),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonWriter, SeparatesMembersAndElements)
{
    kldsheet::JsonWriter j;
    j.beginObject().key("a").beginArray().number(-1).boolean(true).null().endArray();
    // The comma before "c" must appear even though the object closed just before it is empty.
    j.key("b").beginObject().endObject().key("c").string("x").endObject();
    EXPECT_EQ(j.text(), R"({"a":[-1,true,null],"b":{},"c":"x"})");
}

} // namespace
