// The journal record of a sheet and the list of heroes saved or loaded last.
#include <gtest/gtest.h>

#include <functional>

#include "sheet/sheetstate.h"

namespace {

kld::SheetState sample()
{
    kld::SheetState s;
    s.controls = kld::startSheet();
    s.controls.select(kld::List::heldtk, 3);
    s.controls[kld::Edit::grok] = "Größe ü";
    s.controls[kld::Panel::zakon] = "Hinweis";
    s.controls.zufj = false;
    s.berechnet = true;
    s.talente = true;
    s.talents.talwerte[49] = 255;
    s.talents.talgesetzt = true;
    s.talentBoxes.fill("0");
    s.talentBoxes[7] = "-1";
    return s;
}

TEST(Journal, RoundTripsTheWholeState)
{
    const kld::JournalRecord record{-5, sample()};
    const std::string bytes = kld::journalBytes(record);
    const auto back = kld::parseJournal(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->savedAt, -5);
    EXPECT_EQ(back->state, record.state);
    EXPECT_EQ(kld::crc32("123456789"), 0xCBF43926u);
}

// Every kind of damage is refused, never read in part.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

class DamagedJournal : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedJournal, IsRefused)
{
    std::string bytes = kld::journalBytes({1, sample()});
    GetParam().apply(bytes);
    EXPECT_FALSE(kld::parseJournal(bytes).has_value());
}

// Rewrites the payload and mends length and checksum, so that only the payload's
// content is wrong.
void repack(std::string& bytes, const std::function<void(std::string&)>& change)
{
    std::string payload = bytes.substr(16);
    change(payload);
    const uint32_t len = static_cast<uint32_t>(payload.size());
    const uint32_t crc = kld::crc32(payload);
    for (int i = 0; i < 4; ++i) {
        bytes[8 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
        bytes[12 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    bytes = bytes.substr(0, 16) + payload;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJournal,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }},
        Damage{"Foreign", [](std::string& b) { b[0] = 'X'; }},
        Damage{"NewerVersion", [](std::string& b) { b[4] = 2; }},
        Damage{"Truncated", [](std::string& b) { b.pop_back(); }},
        Damage{"TrailingByte", [](std::string& b) { b.push_back('\0'); }},
        Damage{"FlippedBit", [](std::string& b) { b[40] ^= 0x10; }},
        Damage{"Oversized", [](std::string& b) { b.resize(kld::kMaxJournalBytes + 1, 'x'); }},
        Damage{"OtherFieldCount", [](std::string& b) { repack(b, [](std::string& p) { p[8 + 1 + 50] = 34; }); }},
        Damage{"UnknownFlag", [](std::string& b) { repack(b, [](std::string& p) { p[8] = char(0x40); }); }},
        Damage{"ShortPayload", [](std::string& b) { repack(b, [](std::string& p) { p.resize(p.size() - 3); }); }},
        Damage{"TextTooLong",
               [](std::string& b) {
                   // The first text's length, right after the four counts.
                   repack(b, [](std::string& p) {
                       p[8 + 1 + 50 + 4] = char(0xFF);
                       p[8 + 1 + 50 + 5] = char(0x7F);
                   });
               }},
        Damage{"ListIndexOutOfRange",
               [](std::string& b) {
                   kld::SheetState s = sample();
                   s.controls[kld::List::gesk].index = 3;
                   b = kld::journalBytes({1, s});
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Journal, OverlongTextsAreCutWhenWritten)
{
    kld::SheetState s = sample();
    s.controls[kld::Edit::grok] = std::string(5000, '7');
    const auto back = kld::parseJournal(kld::journalBytes({0, s}));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->state.controls[kld::Edit::grok], std::string(kld::kMaxJournalText, '7'));
}

TEST(Journal, SummaryNamesClassAndBaseValues)
{
    kld::SheetState s = sample();
    s.controls[kld::Edit::klk] = "";
    EXPECT_EQ(kld::sheetSummary(s), "Barde  12 – 12 12 12 12 12");
}

TEST(RecentHeroes, NewestFirstWithoutDuplicatesAndWithinBudget)
{
    std::vector<std::string> heroes;
    for (int i = 0; i < 10; ++i) kld::addRecentHero(heroes, "/h/" + std::to_string(i) + ".kld");
    kld::addRecentHero(heroes, "/h/5.kld");
    ASSERT_EQ(heroes.size(), kld::kRecentHeroes);
    EXPECT_EQ(heroes[0], "/h/5.kld");
    EXPECT_EQ(heroes[1], "/h/9.kld");
    EXPECT_EQ(kld::parseRecentHeroes(kld::recentHeroesText(heroes)), heroes);

    // Blank, duplicate, overlong and NUL- or CR-holding lines are skipped; CR LF is read.
    const std::string text = "/a.kld\r\n\n/a.kld\n" + std::string(kld::kMaxRecentLine + 1, 'x') +
                             std::string("\n/b\0c\n/e\rf\n/d.kld", 17);
    EXPECT_EQ(kld::parseRecentHeroes(text),
              (std::vector<std::string>{"/a.kld", "/d.kld"}));
    // A huge file is read only up to its budget.
    const std::string huge = std::string(kld::kMaxRecentBytes, '\n') + "/late.kld\n";
    EXPECT_TRUE(kld::parseRecentHeroes(huge).empty());
}

} // namespace
