// The record of one kept version: written and read back whole, and every damaged
// or oversized input refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sheet/sheetstate.h"

#include "state/versionrecord.h"

namespace {

kld::VersionRecord sampleVersion()
{
    kld::VersionRecord v;
    v.savedAtMs = 1781712005123;
    // The length is passed because the bytes hold NULs: a plain literal would stop after \x0C and
    // keep 1 byte instead of 6. The missing file is std::nullopt, not an empty string.
    v.files = {{"/home/a/Alrik Nord.kld", std::string("\x0C\0\0\0\n\r", 6)}, {"/home/a/Alrik Nord.tkl", std::nullopt}};
    return v;
}

TEST(VersionRecord, ReadsBackWhatItWrote)
{
    const kld::VersionRecord v = sampleVersion();
    const std::string bytes = kld::versionBytes(v);
    // Header line of 16 bytes, the time and count line, then per file its line,
    // name and bytes.
    EXPECT_EQ(bytes.substr(0, 7), "KLDF 2 ");
    // The sum is 96. The first file's size line "22 6" takes 5 bytes with its line end, its path
    // 22 and its contents 6; the missing file's line "22 -1" takes 6 and nothing follows its path.
    EXPECT_EQ(bytes.size(), 16u + 19u + 5u + 22u + 6u + 6u + 22u);
    const auto back = kld::parseVersion(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->savedAtMs, v.savedAtMs);
    EXPECT_FALSE(back->writtenAtMs);
    EXPECT_EQ(back->files, v.files);
    EXPECT_TRUE(back->sameContents(v));
    kld::VersionRecord other = v;
    other.savedAtMs = 0;
    EXPECT_TRUE(other.sameContents(v));
    other.files[0].path = "/mnt/stick/Alrik Nord.kld";
    EXPECT_TRUE(other.sameContents(v)); // the same bytes under another name
    other.files[1].bytes = "";
    EXPECT_FALSE(other.sameContents(v)); // an empty file is not a missing one
    // The file that stays has the same bytes as the first one of v, so only the number of files
    // makes the two differ.
    other.files.pop_back();
    EXPECT_FALSE(other.sameContents(v));
}

TEST(VersionRecord, KeepsTheTimeTheReplacedFileWasSaved)
{
    kld::VersionRecord v = sampleVersion();
    v.writtenAtMs = 1781700000000;
    const auto back = kld::parseVersion(kld::versionBytes(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->writtenAtMs, v.writtenAtMs);
    EXPECT_EQ(back->savedAtMs, v.savedAtMs);
}

// A record as the first format wrote it (no time saved) is still read.
TEST(VersionRecord, ReadsTheFirstFormat)
{
    // Spelled out by hand, since versionBytes writes the second format's header. The next size
    // line follows the 6 content bytes directly, with no separator.
    const std::string body = std::string("1781712005123 2\n22 6\n/home/a/Alrik Nord.kld") +
                             std::string("\x0C\0\0\0\n\r", 6) + "22 -1\n/home/a/Alrik Nord.tkl";
    char crc[16];
    // The checksum covers the body alone. Eight padded digits and the line end are 9 characters,
    // which with "KLDF 1 " make the 16-byte header.
    std::snprintf(crc, sizeof crc, "%08x\n", static_cast<unsigned>(kld::crc32(body)));
    const auto back = kld::parseVersion("KLDF 1 " + std::string(crc) + body);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->savedAtMs, 1781712005123);
    EXPECT_FALSE(back->writtenAtMs);
    EXPECT_EQ(back->files, sampleVersion().files);
    EXPECT_TRUE(back->isHero());
}

struct VersionDamage {
    const char* name;
    std::string (*change)(std::string);
};

// The flipped byte is the last letter of the second path, 'l' turned into 'm'. That leaves every
// length right, so the checksum has to catch it. Index 7 is the first checksum digit, right after
// "KLDF 2 ".
const VersionDamage kVersionDamages[] = {
    {"foreignMagic", [](std::string b) { b[0] = 'X'; return b; }},
    {"flippedByte", [](std::string b) { b[b.size() - 1] ^= 1; return b; }},
    {"truncated", [](std::string b) { b.pop_back(); return b; }},
    {"byteAppended", [](std::string b) { return b + "x"; }},
    {"crcNotHex", [](std::string b) { b[7] = 'g'; return b; }},
    {"empty", [](std::string) { return std::string(); }},
    {"headerOnly", [](std::string b) { return b.substr(0, 16); }},
};

class VersionRecordDamage : public ::testing::TestWithParam<VersionDamage> {};

TEST_P(VersionRecordDamage, IsRefused)
{
    EXPECT_FALSE(kld::parseVersion(GetParam().change(kld::versionBytes(sampleVersion()))));
}

INSTANTIATE_TEST_SUITE_P(Table, VersionRecordDamage, ::testing::ValuesIn(kVersionDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Records whose checksum is right but whose content breaks a budget.
struct VersionBudget {
    const char* name;
    size_t files;
    size_t nameLength;
    bool accepted;
};

// Each upper limit is tried at its value and one above it, so both limits are inclusive; a record
// needs at least one file.
const VersionBudget kVersionBudgets[] = {
    {"noFile", 0, 5, false},
    {"mostFiles", kld::kMaxVersionFiles, 5, true},
    {"oneFileTooMany", kld::kMaxVersionFiles + 1, 5, false},
    {"longestName", 1, kld::kMaxVersionPath, true},
    {"nameTooLong", 1, kld::kMaxVersionPath + 1, false},
};

class VersionRecordBudget : public ::testing::TestWithParam<VersionBudget> {};

TEST_P(VersionRecordBudget, HoldsItsLimits)
{
    kld::VersionRecord v;
    v.savedAtMs = 7;
    // The files of one row share the same path, "aaaaa" for a length of 5, so mostFiles also
    // relies on repeated paths being accepted.
    for (size_t i = 0; i < GetParam().files; ++i) v.files.push_back({std::string(GetParam().nameLength, 'a'), "x"});
    EXPECT_EQ(kld::parseVersion(kld::versionBytes(v)).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionRecordBudget, ::testing::ValuesIn(kVersionBudgets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
