// The group table and the comparison of two heroes, without Qt.
#include <gtest/gtest.h>

#include <set>

#include "print/grouptable.h"

namespace {

using kld::print::heroName;

struct Name {
    const char* path;
    const char* name;
};

const Name kNames[] = {
    {"Alrik.kld", "Alrik"},         {"/spiel/gruppe/Alrik.kld", "Alrik"}, {"Alrik.KLD", "Alrik"},
    {"Alrik", "Alrik"},             {"Alrik.kld.bak", "Alrik.kld.bak"},   {".kld", ".kld"},
    {"Jörg der Große.kld", "Jörg der Große"},
};

class HeroName : public ::testing::TestWithParam<Name> {};

// A name that holds the separator, a quote or a line end of either kind is
// quoted in the CSV, so that a spreadsheet keeps it in one cell of one row; one
// that a spreadsheet would read as a formula gets a leading "'".
struct CsvName {
    const char* name;
    const char* cell;
};

const CsvName kCsvNames[] = {
    {"Alrik", "Alrik"},
    {"a\rb", "\"a\rb\""},
    {"a\nb", "\"a\nb\""},
    {"a\r\nb", "\"a\r\nb\""},
    {"a;b", "\"a;b\""},
    {"a\"b", "\"a\"\"b\""},
    {"=1+1", "'=1+1"},
    {"+49 30 123", "'+49 30 123"},
    {"-1", "'-1"},
    {"@SUMME(A1)", "'@SUMME(A1)"},
    {"@a;b", "\"'@a;b\""},
    {"Alrik@Kelderon", "Alrik@Kelderon"},
};

class CsvNames : public ::testing::TestWithParam<CsvName> {};

TEST_P(CsvNames, AreQuotedWhereTheyWouldBreakTheRow)
{
    kld::print::GroupMember m;
    m.name = GetParam().name;
    m.error = "Datei nicht gefunden";
    const std::string csv = kld::print::groupCsv(kld::print::groupTable({m}));
    const size_t row = csv.find('\n') + 1;
    EXPECT_EQ(csv.substr(row, std::string(GetParam().cell).size() + 1), std::string(GetParam().cell) + ";") << csv;
}

void PrintTo(const CsvName& row, std::ostream* os) { *os << ::testing::PrintToString(std::string(row.name)); }
INSTANTIATE_TEST_SUITE_P(Table, CsvNames, ::testing::ValuesIn(kCsvNames));

TEST_P(HeroName, IsTheFileNameWithoutFolderAndKld)
{
    EXPECT_EQ(heroName(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Files, HeroName, ::testing::ValuesIn(kNames));

// Two heroes that differ everywhere: every value is listed once, and no two
// lines carry the same label, although several captions stand in two groups.
TEST(Differences, EveryValueOnceUnderItsOwnLabel)
{
    kld::print::ComparedHero a{kld::startSheet(), std::nullopt};
    kld::print::ComparedHero b{kld::startSheet(), std::array<uint8_t, 50>{}};
    for (auto& e : b.sheet.edits) e = "x";
    for (auto& p : b.sheet.panels) p = "x";
    for (auto& l : b.sheet.lists) l = {0, "x"};
    kld::print::TalentNames names;
    for (size_t t = 0; t < names.talents.size(); ++t) names.talents[t] = "T" + std::to_string(t);

    const auto list = kld::print::differences(a, b, names);
    std::set<std::string> labels, keys;
    for (const auto& d : list) {
        EXPECT_TRUE(labels.insert(d.label).second) << d.label;
        EXPECT_TRUE(keys.insert(d.key).second) << d.key;
    }
    // Class and ZAK hint, the 33 entries, 26 panels with the age, three lists, 50 talents.
    EXPECT_EQ(list.size(), 2u + kld::kEditCount + kld::kValuePanelCount + 1 + 3 + 50);
    EXPECT_TRUE(labels.count("ST (Boni / Anfangswerte)") && labels.count("ST (Sonstige Werte)"));
    EXPECT_EQ(list.back().label, "Talent: T49");
    EXPECT_FALSE(list.back().a.has_value());
    EXPECT_TRUE(kld::print::differences(a, a, names).empty());
}

} // namespace
