/*
 * Checks how a hero's talent values file gets its name, is found on disk, and is saved and loaded.
 * Table rows drive GoogleTest's parameterised suites, each row naming its test and holding input
 * and expected result. Name derivation works on the string alone, while finding and loading use
 * files set up in a ScratchDir. In the save and load tests the flag talgesetzt goes with the 50
 * values and tells whether they count for the sheet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "scratch_dir.h"
#include "sheet/sheet.h"
#include "../param_print.h"

namespace {

struct NameRow {
    const char* name;
    const char* charFile;
    const char* talentFile;
};

// The file name without its folder loses its last four characters, dot or not, before ".tkl" is
// added, but only when it is longer than four: "Ritter" gives "Ri.tkl" and "abcde" gives "a.tkl",
// while "abcd" is kept whole as "abcd.tkl". Both slash and backslash end the folder part.
// Characters are counted, not bytes, so the eight bytes of "äöüß" are still four characters.
const NameRow kNames[] = {
    {"kldExtension", "c:\\kld\\Ritter.kld", "c:\\kld\\Ritter.tkl"},
    {"otherExtension", "c:\\kld\\Ritter.dat", "c:\\kld\\Ritter.tkl"},
    {"noExtension", "c:\\kld\\Ritter", "c:\\kld\\Ri.tkl"},
    {"unixFolders", "/home/spieler/kld/Ritter.kld", "/home/spieler/kld/Ritter.tkl"},
    {"noFolder", "Ritter.kld", "Ritter.tkl"},
    {"fiveChars", "/tmp/abcde", "/tmp/a.tkl"},
    {"fourChars", "/tmp/abcd", "/tmp/abcd.tkl"},
    {"threeCharsWithDot", "/tmp/x.b", "/tmp/x.b.tkl"},
    {"fourCharsWindowsFolder", "c:\\kld\\.kld", "c:\\kld\\.kld.tkl"},
    {"fourCharsNoFolder", "abcd", "abcd.tkl"},
    {"dottedFolderShortName", "/home/a.b/kld.v2/x", "/home/a.b/kld.v2/x.tkl"},
    {"dottedFolderNoExtension", "/home/a.b/kld.v2/Ritter", "/home/a.b/kld.v2/Ri.tkl"},
    {"mixedSeparators", "c:\\kld/Held\\Zwerg.kld", "c:\\kld/Held\\Zwerg.tkl"},
    {"umlautsCountAsOneCharacter", "/kld/Bärbel.kld", "/kld/Bärbel.tkl"},
    {"umlautsInTheCutEnding", "/kld/Held.äöü", "/kld/Held.tkl"},
    {"fourUmlauts", "/kld/äöüß", "/kld/äöüß.tkl"},
};

class TalentFileName : public ::testing::TestWithParam<NameRow> {};

TEST_P(TalentFileName, DerivedFromTheCharacterFile)
{
    EXPECT_EQ(kld::talentFileName(GetParam().charFile), GetParam().talentFile);
}

void PrintTo(const NameRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Names, TalentFileName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

// The talent values file of a hero as the files of its folder stand: beside
// the file at the end of its links, an existing one in any case of its name,
// never one that another hero of the folder names exactly.
struct PairRow {
    const char* name;
    std::vector<std::string> files; // "name" a file, "name->target" a symbolic link
    const char* hero;               // the name the hero is opened by
    const char* talents;            // the talent values file that belongs to it
};

// Several rows hold names that differ only in case, so the table needs a case-sensitive file
// system. In anotherHerosExactFile "alrik.tkl" stays with "alrik.kld", so "ALRIK.KLD" gets
// "ALRIK.tkl", which does not exist yet. In anOrphanInAnyCase "ALRIK.TKL" goes with "ALRIK.KLD",
// which leaves "alrik.TKL" for "Alrik.kld".
const PairRow kPairs[] = {
    {"plainPair", {"Alrik.kld", "Alrik.tkl"}, "Alrik.kld", "Alrik.tkl"},
    {"noTalentFileYet", {"Alrik.kld"}, "Alrik.kld", "Alrik.tkl"},
    {"linkLeadsToItsFile", {"Alrik.kld", "Alrik.tkl", "Aktuell.kld->Alrik.kld"}, "Aktuell.kld", "Alrik.tkl"},
    {"chainOfLinks", {"sub/Alrik.kld", "A.kld->sub/Alrik.kld", "B.kld->A.kld"}, "B.kld", "sub/Alrik.tkl"},
    {"linkIntoAnotherFolder", {"sub/Alrik.kld", "sub/Alrik.tkl", "Aktuell.kld->sub/Alrik.kld"}, "Aktuell.kld",
     "sub/Alrik.tkl"},
    {"linkBesideItsOwnTalentFile", {"Alrik.kld", "Aktuell.kld->Alrik.kld", "Aktuell.tkl"}, "Aktuell.kld",
     "Alrik.tkl"},
    {"windowsPairUpperCase", {"ALRIK.KLD", "ALRIK.TKL"}, "ALRIK.KLD", "ALRIK.TKL"},
    {"mixedCase", {"Alrik.kld", "Alrik.Tkl"}, "Alrik.kld", "Alrik.Tkl"},
    {"upperHeroLowerTalents", {"ALRIK.KLD", "alrik.tkl"}, "ALRIK.KLD", "alrik.tkl"},
    {"umlautsInAnyCase", {"BÄRBEL.KLD", "bärbel.tkl"}, "BÄRBEL.KLD", "bärbel.tkl"},
    {"exactNameFirst", {"Alrik.kld", "Alrik.tkl", "ALRIK.TKL"}, "Alrik.kld", "Alrik.tkl"},
    {"anotherHerosExactFile", {"alrik.kld", "alrik.tkl", "ALRIK.KLD"}, "ALRIK.KLD", "ALRIK.tkl"},
    {"anOrphanInAnyCase", {"Alrik.kld", "ALRIK.KLD", "ALRIK.TKL", "alrik.TKL"}, "Alrik.kld", "alrik.TKL"},
    {"theHerosSpellingWins", {"Alrik.kld", "ALRIK.TKL", "Alrik.TKL"}, "Alrik.kld", "Alrik.TKL"},
    {"heroItselfIsNoTalentFile", {"Alrik.TKL"}, "Alrik.TKL", "Alrik.tkl"},
    {"aFolderIsNoTalentFile", {"Alrik.kld", "ALRIK.TKL/"}, "Alrik.kld", "Alrik.tkl"},
    {"otherLettersDiffer", {"Alrik.kld", "Alrick.tkl"}, "Alrik.kld", "Alrik.tkl"},
};

class TalentFileOfAHero : public ::testing::TestWithParam<PairRow> {};

TEST_P(TalentFileOfAHero, FollowsLinksAndFindsAnyCase)
{
    kldtest::ScratchDir dir;
    std::filesystem::create_directory(dir.path("sub"));
    for (const std::string& f : GetParam().files) {
        const size_t arrow = f.find("->");
        if (arrow != std::string::npos) {
            // The target is stored as written, and a relative one is resolved from the link's own
            // folder: "Aktuell.kld->sub/Alrik.kld" leads into sub of the scratch folder.
            std::filesystem::create_symlink(f.substr(arrow + 2), dir.path(f.substr(0, arrow)));
        } else if (f.back() == '/') {
            std::filesystem::create_directory(dir.path(f.substr(0, f.size() - 1)));
        } else {
            dir.write(f, "x");
        }
    }
    // Only the path is compared, so a row may expect a file that does not exist, as
    // noTalentFileYet does.
    EXPECT_EQ(kld::talentFileFor(dir.path(GetParam().hero)), dir.path(GetParam().talents));
}

INSTANTIATE_TEST_SUITE_P(Table, TalentFileOfAHero, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaseRow {
    const char* a;
    const char* b;
    bool same;
};

TEST(TalentFileOfAHero, NamesEqualButForCase)
{
    // "a\xe4" and "A\xc4" are not valid UTF-8; they match as the Windows-1252 letters ä and Ä.
    // "Straße" and "STRASSE" differ because ß is not expanded to two letters.
    const CaseRow rows[] = {
        {"ALRIK.TKL", "alrik.tkl", true}, {"Äöü.tkl", "äÖÜ.TKL", true}, {"ÿ", "Ÿ", true},
        {"Łódź", "ŁÓDŹ", true},           {"Σοφια", "ΣΟΦΙΑ", true},   {"Иван", "ИВАН", true},
        {"alrik", "alrikx", false},        {"a\xe4", "A\xc4", true},  {"Straße", "STRASSE", false},
    };
    for (const CaseRow& r : rows) EXPECT_EQ(kld::sameNameIgnoringCase(r.a, r.b), r.same) << r.a << " " << r.b;
}

kld::TalentValues countingValues(bool talgesetzt)
{
    kld::TalentValues t;
    // The values run from 1 to 50, so a cleared or shifted one shows up at its position.
    for (size_t i = 0; i < t.talwerte.size(); ++i) t.talwerte[i] = static_cast<uint8_t>(i + 1);
    t.talgesetzt = talgesetzt;
    return t;
}

TEST(TalentFileSave, HeldValuesOnlyWhileTheyBelongToTheSheet)
{
    std::string counting(50, '\0');
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i + 1);
    EXPECT_EQ(kld::talentBytesToSave(countingValues(true)), counting);
    // After "Neu" the values of the previous hero are still held, but not saved.
    EXPECT_EQ(kld::talentBytesToSave(countingValues(false)), std::string(50, '\0'));
}

// The load's talent step on files of various sizes.
struct LoadRow {
    const char* name;
    int size; // -1: no file
    bool talgesetztBefore;
    int errorCode; // 0: none
    bool changed;  // talwerte takes the file's bytes
    bool talgesetztAfter;
};

// A missing file is no error: the values stay and talgesetzt becomes false. A file under 50 bytes
// raises error 100 and leaves values and flag as they were, which is why the empty file is run
// with the flag both true and false. From 50 bytes on, the first 50 are taken, the rest is ignored
// and the flag becomes true.
const LoadRow kLoads[] = {
    {"missingFile", -1, true, 0, false, false},
    {"emptyFile", 0, true, 100, false, true},
    {"emptyFileKeepsFalse", 0, false, 100, false, false},
    {"oneByteShort", 49, false, 100, false, false},
    {"exact", 50, false, 0, true, true},
    {"longer", 60, false, 0, true, true},
};

class TalentFileLoad : public ::testing::TestWithParam<LoadRow> {};

TEST_P(TalentFileLoad, ReadsAllOrNothing)
{
    const LoadRow& row = GetParam();
    kldtest::ScratchDir dir;
    std::string bytes(row.size > 0 ? static_cast<size_t>(row.size) : 0, '\0');
    // The remainder keeps the bytes within 200 to 249, apart from the 1 to 50 held before; in the
    // 60-byte file byte 50 starts again at 200.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(200 + i % 50);
    const std::string path = row.size >= 0 ? dir.write("Held.tkl", bytes) : dir.path("Held.tkl");

    const kld::TalentValues before = countingValues(row.talgesetztBefore);
    kld::TalentValues t = before;
    if (row.errorCode != 0) {
        try {
            kld::loadTalentFile(path, t);
            FAIL() << "loaded";
        } catch (const kld::InOutError& e) {
            EXPECT_EQ(e.code(), row.errorCode);
            EXPECT_STREQ(e.what(), "Versuch hinter dem Dateiende zu lesen");
        }
    } else {
        kld::loadTalentFile(path, t);
    }
    // Checked after a failed load too: of the 49 bytes in the short file, none may have reached
    // talwerte.
    EXPECT_EQ(t.talgesetzt, row.talgesetztAfter);
    for (size_t i = 0; i < t.talwerte.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.talwerte[i], row.changed ? static_cast<uint8_t>(200 + i) : before.talwerte[i]);
    }
}

void PrintTo(const LoadRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Sizes, TalentFileLoad, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TalentFileLoad, ValueTypedAsMinusOneRoundTripsAs255)
{
    kldtest::ScratchDir dir;
    kld::TalentValues t;
    t.talwerte[0] = 255; // "-1" stored by the talents window
    t.talwerte[49] = 99;
    t.talgesetzt = true;
    const std::string bytes = kld::talentBytesToSave(t);
    // Compared as char, because where char is signed bytes[0] is -1 and would not equal the int
    // 255.
    EXPECT_EQ(bytes[0], '\xFF');
    const std::string path = dir.write("Held.tkl", bytes);

    kld::TalentValues loaded;
    kld::loadTalentFile(path, loaded);
    EXPECT_EQ(loaded, t);
}

} // namespace
