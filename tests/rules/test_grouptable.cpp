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
