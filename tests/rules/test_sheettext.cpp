// The sheet as text and what it shows of a class, without Qt: the terminal's
// guard against control characters, the printed class comment, and a
// comparison in which one hero has no talent values.
#include <gtest/gtest.h>

#include <cctype>

#include "print/grouptable.h"
#include "print/sheetlayout.h"
#include "print/sheettext.h"
#include "sheet/heroclasses.h"
#include "../param_print.h"

namespace kldtest {
namespace {

struct Shown {
    const char* what;
    std::string text;
    std::string shown;
};

void PrintTo(const Shown& row, std::ostream* os) { ::kldtest::printRow(row, os); }

class Printable : public ::testing::TestWithParam<Shown> {};

TEST_P(Printable, ControlCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(kld::print::printable(GetParam().text), GetParam().shown);
}

// The file name in the sheet's "Datei:" line (kldsheet show, "Als Text
// kopieren") is shown the same way: its control characters never reach the terminal.
TEST_P(Printable, FileLineOfTheSheetShowsTheNameGuarded)
{
    kld::print::PrintedSheet sheet;
    sheet.source = GetParam().text + ".kld";
    const std::string text = kld::print::sheetText(sheet);
    EXPECT_NE(text.find("Datei: " + GetParam().shown + ".kld\n"), std::string::npos) << text;
    if (GetParam().text != GetParam().shown) {
        EXPECT_EQ(text.find(GetParam().text), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Printable,
    ::testing::Values(Shown{"plain", "Alrik.kld", "Alrik.kld"},
                      Shown{"escape sequence", "a\x1b[31mb", "a?[31mb"},
                      Shown{"line end and tab", "a\r\n\tb", "a???b"},
                      Shown{"delete", "a\x7f" "b", "a?b"},
                      // U+009B is a terminal's one-character CSI; U+0080 and U+009F the ends of C1.
                      Shown{"C1 CSI", "a\xc2\x9b" "31mb", "a?31mb"},
                      Shown{"C1 first and last", "\xc2\x80x\xc2\x9f", "?x?"},
                      // Letters whose second byte lies in 0x80..0x9F stay.
                      Shown{"umlauts and sharp s", "\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f", "ÄÖÜß"},
                      Shown{"no-break space and pound sign", "\xc2\xa0\xc2\xa3", "\xc2\xa0\xc2\xa3"},
                      Shown{"lone lead byte at the end", "a\xc2", "a\xc2"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ClassComment, ComesFromTheClassTableByTheSheetsClass)
{
    kld::SheetControls c = kld::startSheet();
    // The window's panel may show another class's comment; the sheet never takes it.
    c[kld::Panel::Panel11] = kld::classComment(2);
    const std::pair<int32_t, std::string> cases[] = {
        {-1, ""}, {0, "Giftmischer"}, {10, "ein Elf halt..."}, {40, "Rasenschmuck!"}, {41, ""},
        // Classes with only the placeholder print no comment line.
        {11, ""}, {36, ""}, {38, ""}};
    for (const auto& [index, comment] : cases) {
        SCOPED_TRACE(index);
        c[kld::List::heldtk].index = index;
        EXPECT_EQ(kld::print::classComment(c), comment);
        kld::print::PrintedSheet sheet;
        sheet.controls = c;
        const std::string text = kld::print::sheetText(sheet);
        const size_t at = text.find("\nKommentar: ");
        if (comment.empty()) {
            EXPECT_EQ(at, std::string::npos) << text;
        } else {
            // Right under the class line.
            EXPECT_NE(text.find(")\nKommentar: " + comment + "\n"), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(kld::classComment(2)), std::string::npos) << "the panel's comment";
    }
}

// 26 of the 41 classes have no comment of their own, only the placeholder the
// window shows; their sheets print no "Kommentar:" line. The 15 others print theirs.
TEST(ClassComment, PlaceholderIsNoComment)
{
    kld::SheetControls c = kld::startSheet();
    int withComment = 0;
    for (int32_t index = 0; index < kld::kClassCount; ++index) {
        c.select(kld::List::heldtk, index);
        kld::print::PrintedSheet sheet;
        sheet.controls = c;
        const std::string text = kld::print::sheetText(sheet);
        EXPECT_EQ(text.find("Kommentar..."), std::string::npos) << index << "\n" << text;
        if (text.find("\nKommentar: ") != std::string::npos) ++withComment;
    }
    EXPECT_EQ(withComment, 15);
}

TEST(DifferencesText, TalentValuesOnOneSideOnlyAreOneLine)
{
    kld::print::TalentNames names;
    for (size_t t = 0; t < names.talents.size(); ++t) names.talents[t] = "T" + std::to_string(t + 1);
    std::array<uint8_t, 50> values{};
    values[4] = 7;
    kld::SheetControls other = kld::startSheet();
    other[kld::Edit::aussk] = "20";
    const kld::print::ComparedHero without{kld::startSheet(), std::nullopt};
    const kld::print::ComparedHero with{other, values};

    // A has none: one line, after the other differences.
    const auto list = kld::print::differences(without, with, names);
    ASSERT_EQ(list.size(), 51u) << "the list itself still names every talent";
    EXPECT_EQ(kld::print::differencesText("A", "B", list),
              "Wert         A        B\n"
              "AUSS         12       20\n"
              "Talentwerte  (keine)  gespeichert\n");
    // B has none.
    EXPECT_EQ(kld::print::differencesText("A", "B", kld::print::differences(with, without, names)),
              "Wert         A            B\n"
              "AUSS         20           12\n"
              "Talentwerte  gespeichert  (keine)\n");
    // Both have values: a line per talent that differs.
    const kld::print::ComparedHero zeros{kld::startSheet(), std::array<uint8_t, 50>{}};
    EXPECT_EQ(kld::print::differencesText("A", "B", kld::print::differences(zeros, with, names)),
              "Wert        A   B\n"
              "AUSS        12  20\n"
              "Talent: T5  0   7\n");
}

} // namespace
} // namespace kldtest
