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
    s.werte.berechnet = true;
    s.werte.talente = true;
    s.werte.bgew = 7;
    s.werte.gro = -180;
    s.werte.schi = 4;
    s.werte.st = 200;
    s.files.save = {"/h/Alrik Nord.kld", 3};
    s.files.open = {"/h/Ärger.kld", 2};
    s.files.pdf = {"/h/Alrik Nord.pdf", 4};
    s.files.hero = "/h/Alrik Nord.kld";
    s.files.heroRecords[0] = -1;
    s.files.heroRecords[36] = 17;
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

// A record of the first version (controls, three flags, talents, boxes) is still
// read: its working values are those of a fresh start beside the flags, and it
// names no files.
TEST(Journal, ReadsTheFirstVersion)
{
    kld::SheetState s = sample();
    s.files = {};
    std::string bytes = kld::journalBytes({42, s});
    // Version 2 adds: the count and 60 working values, ST, three file names and
    // their counters, the hero file, the count and 37 records.
    const size_t added = 1 + 60 * 4 + 1 + 3 * (2 + 8) + 2 + 1 + 37 * 4;
    std::string payload = bytes.substr(16, bytes.size() - 16 - added);
    const uint32_t len = static_cast<uint32_t>(payload.size());
    const uint32_t crc = kld::crc32(payload);
    std::string v1 = "KLDJ";
    v1 += std::string("\x01\0\0\0", 4);
    for (const uint32_t v : {len, crc})
        for (int i = 0; i < 4; ++i) v1 += static_cast<char>((v >> (8 * i)) & 0xFF);
    v1 += payload;
    const auto back = kld::parseJournal(v1);
    ASSERT_TRUE(back.has_value());
    kld::SheetState expected = s;
    expected.werte = {};
    expected.werte.berechnet = true;
    expected.werte.talente = true;
    EXPECT_EQ(back->state, expected);
    EXPECT_EQ(back->savedAt, 42);
}

// Every kind of damage is refused, never read in part.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

class DamagedJournal : public ::testing::TestWithParam<Damage> {};

// The sample's journal with one list's index `past` entries after its last one
// (0: one past the end), its text kept.
std::string withListIndex(kld::List list, int32_t past)
{
    kld::SheetState s = sample();
    s.controls[list].index = static_cast<int32_t>(kld::listEntries(list).size()) + past;
    return kld::journalBytes({1, s});
}

// The last entry of each list is read back: the refusal starts one past it.
TEST(DamagedJournal, LastEntryOfEachListIsRead)
{
    for (const kld::List list : {kld::List::gesk, kld::List::figc, kld::List::schik, kld::List::heldtk}) {
        const auto back = kld::parseJournal(withListIndex(list, -1));
        ASSERT_TRUE(back.has_value()) << kld::name(list);
        EXPECT_EQ(back->state.controls[list].index, static_cast<int32_t>(kld::listEntries(list).size()) - 1);
    }
}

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
        Damage{"NewerVersion", [](std::string& b) { b[4] = 3; }},
        Damage{"VersionZero", [](std::string& b) { b[4] = 0; }},
        Damage{"OtherWorkingValueCount",
               [](std::string& b) {
                   // The count of working values stands before them, the 37 records, their count,
                   // the hero file and the three dialogs' names with their counters at the end.
                   repack(b, [](std::string& p) {
                       const kld::SheetFiles f = sample().files;
                       const size_t files = 3 * (2 + 8) + f.save.name.size() + f.open.name.size() +
                                            f.pdf.name.size() + 2 + f.hero.size();
                       p[p.size() - 37 * 4 - 1 - files - 1 - 60 * 4 - 1] = 61;
                   });
               }},
        Damage{"OtherRecordCount",
               [](std::string& b) { repack(b, [](std::string& p) { p[p.size() - 37 * 4 - 1] = 36; }); }},
        Damage{"FileNameTooLong",
               [](std::string& b) {
                   // The hero file's name length, before the record count and the records.
                   repack(b, [](std::string& p) {
                       const size_t at = p.size() - 37 * 4 - 1 - sample().files.hero.size() - 2;
                       p[at] = char(0x01);
                       p[at + 1] = char(0x10); // 4097
                   });
               }},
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
               }},
        // One past the end of each list, the first index that selects nothing.
        Damage{"GenderOnePastTheEnd", [](std::string& b) { b = withListIndex(kld::List::gesk, 0); }},
        Damage{"FigureOnePastTheEnd", [](std::string& b) { b = withListIndex(kld::List::figc, 0); }},
        Damage{"SocialClassOnePastTheEnd", [](std::string& b) { b = withListIndex(kld::List::schik, 0); }},
        Damage{"ClassOnePastTheEnd", [](std::string& b) { b = withListIndex(kld::List::heldtk, 0); }},
        Damage{"BelowNone", [](std::string& b) {
                   kld::SheetState s = sample();
                   s.controls[kld::List::schik].index = -2;
                   b = kld::journalBytes({1, s});
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry field holds any length of text: the journal keeps its first 1024
// bytes, never half a character; a file name is kept whole or not at all. The
// largest record the program writes is read back.
TEST(Journal, OverlongTextsAreCutWhenWritten)
{
    kld::SheetState s = sample();
    s.controls[kld::Edit::grok] = std::string(5000, '7');
    const std::string edge(kld::kMaxJournalText - 1, 'a');
    s.controls[kld::Edit::aussk] = edge + "üx";  // ü takes the last byte and one more
    s.controls[kld::Edit::klk] = edge + "a€";    // € starts right at the cut
    s.controls[kld::Edit::weik] = edge.substr(1) + "üx"; // ü ends right at the cut
    s.controls[kld::Edit::takk] = edge.substr(2) + "😀"; // four bytes across the cut
    s.files.pdf.name = "/" + std::string(kld::kMaxJournalPath, 'p');
    s.files.save.name = std::string(kld::kMaxJournalPath, 's');
    const auto back = kld::parseJournal(kld::journalBytes({0, s}));
    ASSERT_TRUE(back.has_value());
    const kld::SheetControls& c = back->state.controls;
    EXPECT_EQ(c[kld::Edit::grok], std::string(kld::kMaxJournalText, '7'));
    EXPECT_EQ(c[kld::Edit::aussk], edge);
    EXPECT_EQ(c[kld::Edit::klk], edge + "a");
    EXPECT_EQ(c[kld::Edit::weik], edge.substr(1) + "ü");
    EXPECT_EQ(c[kld::Edit::takk], edge.substr(2));
    EXPECT_EQ(back->state.files.pdf.name, "");
    EXPECT_EQ(back->state.files.pdf.confirmedAt, 4u);
    EXPECT_EQ(back->state.files.save.name, s.files.save.name);

    kld::SheetState largest = s;
    for (std::string& e : largest.controls.edits) e = std::string(5000, 'e');
    for (std::string& p : largest.controls.panels) p = std::string(5000, 'p');
    for (kld::Choice& l : largest.controls.lists) l.text = std::string(5000, 'l');
    largest.talentBoxes.fill(std::string(5000, 't'));
    for (kld::ProposedFile* f : {&largest.files.save, &largest.files.open, &largest.files.pdf})
        f->name = std::string(kld::kMaxJournalPath, 'f');
    largest.files.hero = std::string(kld::kMaxJournalPath, 'h');
    EXPECT_TRUE(kld::parseJournal(kld::journalBytes({0, largest})).has_value());
}

TEST(Journal, SameSheetWhateverFilesLieBehindIt)
{
    kld::SheetState a = sample();
    kld::SheetState b = a;
    b.files = {};
    EXPECT_TRUE(kld::sameSheet(a, b));
    b.werte.gro = 1;
    EXPECT_FALSE(kld::sameSheet(a, b));
    b = a;
    b.talentBoxes[3] = "1";
    EXPECT_FALSE(kld::sameSheet(a, b));
    b = a;
    b.talents.talgesetzt = false;
    EXPECT_FALSE(kld::sameSheet(a, b));
    b = a;
    b.controls.zufj = true;
    EXPECT_FALSE(kld::sameSheet(a, b));
}

// A sheet with a file is named by the file's name; one without by the class as
// the list names it, "keine Klasse" for none (the list's placeholder, or a typed
// text that names no class), and each base value with its name, cut to 8 bytes,
// never inside a character.
TEST(Journal, SummaryNamesTheHero)
{
    kld::SheetState s = sample();
    s.files.hero.clear();
    s.controls[kld::Edit::klk] = "";
    EXPECT_EQ(kld::sheetName(s), "ungespeicherter Bogen");
    EXPECT_EQ(kld::sheetSummary(s),
              "ungespeicherter Bogen: Barde, AUSS 12, KL –, WEI 12, TAK 12, AU 12, KK 12, GE 12");
    s.controls[kld::List::heldtk] = {-1, "Klasse"};
    s.controls[kld::Edit::weik] = "1234567ü";
    s.controls[kld::Edit::takk] = "123456ü9";
    s.controls[kld::Edit::auk] = "123456789";
    EXPECT_EQ(kld::sheetSummary(s), "ungespeicherter Bogen: keine Klasse, AUSS 12, KL –, WEI 1234567, TAK 123456ü, "
                                    "AU 12345678, KK 12, GE 12");
    s.controls[kld::List::heldtk] = {-1, "Barde"};
    EXPECT_EQ(kld::sheetSummary(s).substr(0, 36), "ungespeicherter Bogen: keine Klasse,");
    s.files.hero = "/spiel/helden/Alrik Nord.kld";
    EXPECT_EQ(kld::sheetName(s), "Alrik Nord.kld");
    EXPECT_EQ(kld::sheetSummary(s), "Alrik Nord.kld");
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
