/*
 * Checks the hero class table and the lookups that take a class index: the ZAK flag, the hint text
 * made from that flag, and the comment text. Two table-driven suites feed single indices to the
 * lookups, among them -1, the values just past the list and both int32 limits, so out-of-range
 * input is covered beside real classes. The plain tests look at the table as a whole, and the last
 * one selects entries on a sheet to show how an index turns into the choice on display.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <limits>
#include <string>

#include "sheet/heroclasses.h"
#include "sheet/sheet.h"
#include "../param_print.h"

namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

struct ZakCase {
    const char* name;
    int32_t index;
    bool zak;
};
void PrintTo(const ZakCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// 35 is the highest index here that is ZAK. The rows from 36 up to int32Max and the negative ones
// expect false, so a list's -1 for "nothing selected" can be passed in without a test beforehand.
const ZakCase kZakCases[] = {
    {"none", -1, false},
    {"alchimist", 0, true},
    {"amazone", 1, false},
    {"barde", 3, true},
    {"diabolist", 4, true},
    {"uhlumpriester35", 35, true},
    {"wanderer36FirstOutsideTable", 36, false},
    {"wolfsjaeger38", 38, false},
    {"zwerg39", 39, false},
    {"zwergNomaden40", 40, false},
    {"pastList41", 41, false},
    {"large", 1000, false},
    {"int32Max", kInt32Max, false},
    {"minusTwo", -2, false},
    {"int32Min", kInt32Min, false},
};

class ZakTest : public ::testing::TestWithParam<ZakCase> {};

TEST_P(ZakTest, ZakAndHint)
{
    const ZakCase& c = GetParam();
    EXPECT_EQ(kld::zaktest(c.index), c.zak);
    EXPECT_STREQ(kld::zakHint(kld::zaktest(c.index)), c.zak ? "ZAK" : "KEIN ZAK");
}

INSTANTIATE_TEST_SUITE_P(Table, ZakTest, ::testing::ValuesIn(kZakCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CommentCase {
    const char* name;
    int32_t index;
    const char* comment;
};
void PrintTo(const CommentCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }

// The two ends differ: from 39 upwards, even past the table's last index 40, the rows expect the
// Zwerg text, while negative indices get the general "Kommentar...", which some real classes such
// as 11 and 36 share.
const CommentCase kCommentCases[] = {
    {"alchimist0", 0, "Giftmischer"},
    {"amazone1", 1, "Emanze der Steinzeit"},
    {"barbar2", 2, "ddd [dick, dumm, durchschlagskräftig]"},
    {"barde3", 3, "ein \"wahnsinniger\" (;-) ) Sänger..."},
    {"diabolist4", 4, "EVIL!!!"},
    {"druide5", 5, "magische Vernichtungsmaschine"},
    {"hochelf6", 6, "ein Elf halt..."},
    {"koenigself7", 7, "der feine Pinkel unter den Elfen"},
    {"mondelf8", 8, "mystische Elfenrasse"},
    {"nebelelf9", 9, "ein Elf halt..."},
    {"waldelf10", 10, "ein Elf halt..."},
    {"elfenbeinkaempfer11", 11, "Kommentar..."},
    {"nekromant28", 28, "EVIL!!!"},
    {"uhlumpriester35", 35, "EVIL!!!"},
    {"wanderer36", 36, "Kommentar..."},
    {"wolfsjaeger38", 38, "Kommentar..."},
    {"zwerg39", 39, "Rasenschmuck!"},
    {"zwergNomaden40", 40, "Rasenschmuck!"},
    {"pastList41", 41, "Rasenschmuck!"},
    {"int32Max", kInt32Max, "Rasenschmuck!"},
    {"none", -1, "Kommentar..."},
    {"int32Min", kInt32Min, "Kommentar..."},
};

class CommentTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentTest, Comment)
{
    EXPECT_STREQ(kld::classComment(GetParam().index), GetParam().comment);
}

INSTANTIATE_TEST_SUITE_P(Table, CommentTest, ::testing::ValuesIn(kCommentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeroClasses, TwentyOneZakClasses)
{
    int count = 0;
    std::string set;
    for (int32_t i = 0; i < kld::kClassCount; ++i) {
        if (kld::zaktest(i)) {
            ++count;
            set += std::to_string(i) + " ";
        }
    }
    EXPECT_EQ(count, 21);
    // The string names the indices, so a failure shows which class moved and not merely that the
    // count is off. The blank at its end comes from the loop, which adds one after each number.
    EXPECT_EQ(set, "0 3 4 5 6 7 8 9 10 12 14 18 20 21 22 23 25 27 28 31 35 ");
}

TEST(HeroClasses, TableOrder)
{
    const auto& names = kld::heroClassNames();
    // Fatal on purpose: the lines below index up to names[40].
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names[0], "Alchimist");
    EXPECT_EQ(names[1], "Amazone");
    EXPECT_EQ(names[3], "Barde");
    EXPECT_EQ(names[17], "Händler");
    EXPECT_EQ(names[18], "Halbork");
    EXPECT_EQ(names[27], "Magier");
    EXPECT_EQ(names[35], "Uhlumpriester");
    EXPECT_EQ(names[36], "Wanderer");
    EXPECT_EQ(names[39], "Zwerg");
    EXPECT_EQ(names[40], "Zwerg (Nomaden~)");
    EXPECT_EQ(kld::kBardeIndex, 3);
    // The class list's entries are the class table.
    EXPECT_EQ(&kld::listEntries(kld::List::heldtk), &names);
}

TEST(HeroClasses, SelectingAClassShowsItsName)
{
    kld::SheetControls c = kld::startSheet();
    c.select(kld::List::heldtk, 7);
    EXPECT_EQ(c[kld::List::heldtk], (kld::Choice{7, "Elf (Königs~)"}));
    // One past the last index, 40. The earlier choice 7 is not kept: the list ends up with no
    // selection and an empty text.
    c.select(kld::List::heldtk, 41);
    EXPECT_EQ(c[kld::List::heldtk], (kld::Choice{-1, ""}));
}

} // namespace
