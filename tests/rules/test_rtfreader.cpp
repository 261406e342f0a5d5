/*
 * Checks the reader that turns RTF or plain text into a Document of paragraphs and runs, with
 * tables, pictures and links held in lists that runs and paragraphs refer to by index. Most
 * sections are tables of small inputs, each with a suite that parses a row and compares one
 * aspect: text, character format, run boundaries, paragraph format. expectWellFormed is the common
 * check for whatever comes out, also for random bytes. Later sections deal with size: deep
 * nesting, growth in proportion to the input and the paragraph budget. The last test reads the
 * help text that comes with the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtf/rtfreader.h"
#include "rtf_text.h"
#include "platform/rtl/codepage.h"
#include "../param_print.h"

namespace kld::rtf {

// Readable failure messages for the model's types.
void PrintTo(Alignment a, std::ostream* os)
{
    // Indexed by the enum's value, so the names have to stay in the order of its members.
    static const char* const names[] = {"Left", "Center", "Right", "Justify"};
    *os << names[static_cast<int>(a)];
}

void PrintTo(const std::optional<Rgb>& c, std::ostream* os)
{
    // An empty optional means that the document names no colour and the default applies, which is
    // different from an explicit black.
    if (!c) {
        *os << "default";
        return;
    }
    *os << "rgb(" << int(c->red) << "," << int(c->green) << "," << int(c->blue) << ")";
}

void PrintTo(const CharFormat& f, std::ostream* os)
{
    *os << "{bold=" << f.bold << " italic=" << f.italic << " underline=" << f.underline
        << " strike=" << f.strike << " size=" << f.fontSize << " family='" << f.fontFamily
        << "' color=";
    PrintTo(f.color, os);
    *os << " highlight=";
    PrintTo(f.highlight, os);
    *os << "}";
}

} // namespace kld::rtf

namespace {

using namespace std::literals;
using kld::rtf::Alignment;
using kld::rtf::CharFormat;
using kld::rtf::Document;
using kld::rtf::Paragraph;
using kld::rtf::Rgb;

using kldtest::rowName;

// The run whose text contains probe, or nullptr.
const kld::rtf::Run* findRun(const Document& d, std::string_view probe)
{
    // Searches in reading order and gives the first hit. The pointer leads into the document
    // passed in, so it is valid as long as that document lives and is not changed. A probe that is
    // spread over two runs is not found, which is why the tests look for short texts in one
    // format.
    for (const auto& p : d.paragraphs)
        for (const auto& r : p.runs)
            if (r.text.find(probe) != std::string::npos) return &r;
    return nullptr;
}

// What every document must satisfy, whatever bytes it was read from.
void expectWellFormed(const Document& d)
{
    // Needs no knowledge of the input, so the random tests can use it too. It covers the promises
    // that code walking a Document may build on: no empty runs, valid UTF-8, no raw line ends
    // inside a paragraph, a positive font size and indices that lie within their lists.
    for (const auto& p : d.paragraphs) {
        for (const auto& r : p.runs) {
            EXPECT_FALSE(r.text.empty());
            EXPECT_TRUE(kld::isValidUtf8(r.text));
            EXPECT_EQ(r.text.find_first_of("\r\n"), std::string::npos);
            EXPECT_GT(r.format.fontSize, 0);
        }
        // Two neighbouring text runs must differ in format, otherwise they should have been one.
        // Pictures are left out, since each needs a run of its own even when the formats around it
        // are equal.
        for (size_t i = 1; i < p.runs.size(); ++i)
            if (p.runs[i - 1].picture < 0 && p.runs[i].picture < 0) {
                EXPECT_FALSE(p.runs[i - 1].format == p.runs[i].format) << "runs not merged";
            }
        for (const auto& r : p.runs) {
            // A negative index means that the run is text. A picture run holds the replacement
            // character and nothing else, so it keeps its place in the paragraph's text.
            if (r.picture >= 0) {
                EXPECT_LT(static_cast<size_t>(r.picture), d.pictures.size());
                EXPECT_EQ(r.text, kld::rtf::kObjectReplacement);
            }
            if (r.format.link >= 0) {
                EXPECT_LT(static_cast<size_t>(r.format.link), d.links.size());
            }
        }
        if (p.table >= 0) {
            // Fatal, because the next line uses the index. The cast turns a negative number into a
            // huge one, which fails as well. ASSERT leaves just this function; the calling test
            // carries on.
            ASSERT_LT(static_cast<size_t>(p.table), d.tables.size());
            const auto& rows = d.tables[static_cast<size_t>(p.table)].rows;
            ASSERT_LT(static_cast<size_t>(p.row), rows.size());
            EXPECT_LT(p.cell, rows[static_cast<size_t>(p.row)].cellCount);
        }
    }
}

// ---------------------------------------------------------------------------
// The text that comes out.

struct TextRow {
    const char* name;
    // A view with a length, not a C string, so that a row can contain a zero byte; the sv suffix
    // keeps such a literal from ending there. In binBytesSkipped the five bytes after \bin5 are
    // two closing braces, two opening ones and a backslash. Read as RTF they would upset the
    // nesting; as raw data they are passed over, and the brace after them closes the picture.
    std::string_view rtf;
    // A \line stays inside its paragraph and appears as U+2028, so it can be told from the '\n'
    // between paragraphs.
    std::string_view text;  // paragraphs joined by '\n'
};

const TextRow kTextRows[] = {
    {"plainWords", R"({\rtf1 Hallo Welt})", "Hallo Welt"},
    {"sourceLineEndsIgnored", "{\\rtf1 Hal\r\nlo\nWe\rlt}", "HalloWelt"},
    {"delimiterSpaceBelongsToWord", R"({\rtf1 \b  fett})", " fett"},
    {"parEndsParagraph", R"({\rtf1 eins\par zwei})", "eins\nzwei"},
    {"finalParOpensNothing", R"({\rtf1 eins\par})", "eins"},
    {"emptyParagraphKept", R"({\rtf1 eins\par\par zwei\par})", "eins\n\nzwei"},
    {"backslashNewlineIsPar", "{\\rtf1 eins\\\nzwei}", "eins\nzwei"},
    {"pageIsParagraphBreak", R"({\rtf1 eins\page zwei})", "eins\nzwei"},
    {"lineIsBreakInParagraph", R"({\rtf1 eins\line zwei})", "eins\u2028zwei"},
    {"tab", R"({\rtf1 eins\tab zwei})", "eins\tzwei"},
    {"escapedBackslashAndBraces", R"({\rtf1 a\\b\{c\}d})", "a\\b{c}d"},
    {"nonBreakingSpace", R"({\rtf1 a\~b})", "a\u00A0b"},
    {"softHyphenDropped", R"({\rtf1 Trenn\-barkeit})", "Trennbarkeit"},
    {"nonBreakingHyphen", R"({\rtf1 Kelderon\_Regel})", "Kelderon\u2011Regel"},
    {"typographicWords", R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
     "\u2014\u2013\u2022\u2018\u2019\u201C\u201D"},
    {"unknownWordIgnored", R"({\rtf1 a\kelderonwort42 b})", "ab"},
    {"unknownSymbolIgnored", R"({\rtf1 a\|b\:c})", "abc"},
    {"hexCp1252Default", R"({\rtf1 Gr\'fc\'dfe \'e4\'f6\'c4\'d6\'dc})", "Grüße äöÄÖÜ"},
    {"hexUpperCaseDigits", R"({\rtf1\ansi\ansicpg1252 \'E4\'80})", "ä€"},
    {"hexCp1251", R"({\rtf1\ansi\ansicpg1251 \'e4\'c0})", "дА"},
    {"hexCp1250", R"({\rtf1\ansi\ansicpg1250 \'9a\'e8})", "šč"},
    {"hexFontCharsetCyrillic", R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'e4})", "д"},
    {"hexFontCharsetAnsiInCp1251", R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e4})", "ä"},
    {"hexBadDigitsSkipped", R"({\rtf1 a\'gb})", "agb"},
    {"hexAtEnd", "{\\rtf1 a\\'", "a"},
    {"unicodeWithFallback", R"({\rtf1 \u8364? Euro})", "€ Euro"},
    {"unicodeHexFallback", R"({\rtf1 \u252\'fcber})", "über"},
    {"unicodeTwoFallbacks", R"({\rtf1\uc2 \u8364??x})", "€x"},
    {"unicodeNoFallback", R"({\rtf1\uc0 \u8364 x})", "€x"},
    {"unicodeNegative", R"({\rtf1 \u-1279?})", "\uFB01"},
    {"surrogatePair", R"({\rtf1 \u55357?\u56832?})", "\U0001F600"},
    {"surrogatePairNegative", R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
    {"loneHighSurrogate", R"({\rtf1 \u55357?x})", "\uFFFDx"},
    {"loneLowSurrogate", R"({\rtf1 \u56832?x})", "\uFFFDx"},
    {"ucRestoredByGroup", R"({\rtf1 {\uc2 a}\u8364??})", "a€?"},
    {"starDestinationSkipped", R"({\rtf1 a{\*\kelderon geheim {\b tief}}b})", "ab"},
    {"starKnownWordSkipped", R"({\rtf1 a{\*\fldinst HYPERLINK x}b})", "ab"},
    {"starShapePictureReadOldFormSkipped",
     R"({\rtf1 a{\*\shppict{\pict\emfblip 0102}}{\nonshppict{\pict\wmetafile8 0304}}b})", "ab"},
    {"nestedTableWithoutNestingFallback",
     R"({\rtf1\intbl A\nestcell B\nestcell{\*\nesttableprops\trowd\cellx100\cellx200\nestrow}{\nonesttables A B\par}\cell\row})",
     "A\tB\n"},
    {"infoSkipped", R"({\rtf1{\info{\title Titel}{\author Autor}}x})", "x"},
    {"stylesheetSkipped", R"({\rtf1{\stylesheet{\s0 Normal;}{\s1\b heading 1;}}x})", "x"},
    {"pictHexSkipped", R"({\rtf1 a{\pict\wmetafile8\picw10\pich10 0123456789abcdef}b})", "ab"},
    {"binBytesSkipped", R"({\rtf1 a{\pict\bin5 }}{{\}b})", "ab"},
    {"binHugeCount", R"({\rtf1 a\bin99999999999999999999 xyz})", "a"},
    {"binNegativeCount", R"({\rtf1 a\bin-5 b})", "ab"},
    {"headerFooterSkipped", R"({\rtf1{\header Kopf}{\footerr Fuss}x})", "x"},
    {"fieldResultShown", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt Verweis}}})", "Verweis"},
    {"tablesNotShown", R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}x})", "x"},
    {"hiddenText", R"({\rtf1 a{\v versteckt}b\v c\v0 d})", "abd"},
    {"emptyGroup", R"({\rtf1 a{}b})", "ab"},
    {"extraClosingBraces", R"({\rtf1 {a}}}b}})", "ab"},
    {"missingClosingBraces", R"({\rtf1 {\b a{\i b)", "ab"},
    {"onlyOpeningBraces", R"({{{{)", ""},
    {"backslashAtEnd", "{\\rtf1 a\\", "a"},
    {"controlBytesDropped", "{\\rtf1 a\x01\x00\x1f" "b\x7f}"sv, "ab"},
    {"rawHighBytesInCodePage", "{\\rtf1 \xe4\xf6}", "äö"},
    {"nullCodePointDropped", R"({\rtf1 a\u0?b\'00c})", "abc"},
    {"paragraphSeparatorCodePoint", R"({\rtf1 a\u8233?b})", "a\nb"},
    {"noHeader", "schlicht", "schlicht"},
    {"empty", "", ""},
};

class RtfText : public testing::TestWithParam<TextRow> {};

TEST_P(RtfText, GivesText)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    EXPECT_EQ(kldtest::joinedText(d), GetParam().text);
    // Holds even for the rows without an RTF header, because parse treats its input as RTF without
    // asking; the choice between the formats is made in read.
    EXPECT_FALSE(d.plainText);
    expectWellFormed(d);
}

void PrintTo(const TextRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfText, testing::ValuesIn(kTextRows), rowName<TextRow>);

// ---------------------------------------------------------------------------
// Character formatting: the format of the run holding the probe text.

constexpr std::string_view kTables =
    R"({\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
    R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})";

// Colours 1 and 2 of the table above. Its entry 0 is the empty one before the first semicolon and
// stands for the default colour.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// Builds an expected format: F().bold().family("Arial").
struct F {
    // Starts out as the default format, so a row names just what differs from it. The setters
    // return the object itself, which makes the calls chain.
    CharFormat f;
    F& bold() { f.bold = true; return *this; }
    F& italic() { f.italic = true; return *this; }
    F& underline() { f.underline = true; return *this; }
    F& strike() { f.strike = true; return *this; }
    // In half points, the unit of \fs, so 24 means 12 point.
    F& size(int halfPoints) { f.fontSize = halfPoints; return *this; }
    F& family(const char* name) { f.fontFamily = name; return *this; }
    F& color(Rgb c) { f.color = c; return *this; }
    F& highlight(Rgb c) { f.highlight = c; return *this; }
    // Implicit on purpose: a row can then put an F chain where its member wants a CharFormat.
    operator CharFormat() const { return f; }
};

struct FormatRow {
    const char* name;
    std::string body;  // follows "{\rtf1\ansi\deff0" and the tables above
    // The text to look for. Rows that switch a format off use "X" after the change, while the "a"
    // before it has the format still on.
    std::string_view probe;
    CharFormat expected;
};

const FormatRow kFormatRows[] = {
    {"defaults", "X}", "X", F().family("Arial")},
    {"boldOn", R"(\b X})", "X", F().bold().family("Arial")},
    {"boldOff", R"(\b a\b0 X})", "X", F().family("Arial")},
    {"italicOn", R"(\i X})", "X", F().italic().family("Arial")},
    {"italicOff", R"(\i a\i0 X})", "X", F().family("Arial")},
    {"underlineOn", R"(\ul X})", "X", F().underline().family("Arial")},
    {"underlineDouble", R"(\uldb X})", "X", F().underline().family("Arial")},
    {"underlineNone", R"(\ul a\ulnone X})", "X", F().family("Arial")},
    {"underlineZero", R"(\ul a\ul0 X})", "X", F().family("Arial")},
    {"strikeOn", R"(\strike X})", "X", F().strike().family("Arial")},
    {"strikeOff", R"(\strike a\strike0 X})", "X", F().family("Arial")},
    {"allAtOnce", R"(\b\i\ul\strike X})", "X",
     F().bold().italic().underline().strike().family("Arial")},
    {"plainResets", R"(\b\i\ul\strike\fs40\f1\cf1\highlight2 a\plain X})", "X", F().family("Arial")},
    {"groupRestores", R"({\b\i\fs40\cf1 a}X})", "X", F().family("Arial")},
    {"groupInherits", R"(\b{\i X}})", "X", F().bold().italic().family("Arial")},
    {"size12pt", R"(\fs24 X})", "X", F().size(24).family("Arial")},
    {"size16pt", R"(\fs32 X})", "X", F().size(32).family("Arial")},
    {"size9pt", R"(\fs18 X})", "X", F().size(18).family("Arial")},
    {"sizeZeroIsDefault", R"(\fs32 a\fs0 X})", "X", F().family("Arial")},
    // Smaller than 6 point reads as 6 point: unreadable on a screen, and so
    // much text in a screen's height that laying it out stalls the window.
    {"sizeHalfPointIsSix", R"(\fs1 X})", "X", F().size(12).family("Arial")},
    {"sizeSixPoint", R"(\fs12 X})", "X", F().size(12).family("Arial")},
    {"sizeJustAboveSix", R"(\fs13 X})", "X", F().size(13).family("Arial")},
    {"fontFromTable", R"(\f1 X})", "X", F().family("Times New Roman")},
    {"fontUnknownNumber", R"(\f7 X})", "X", F()},
    {"fontBackToDefault", R"(\f1 a\plain X})", "X", F().family("Arial")},
    {"colorFromTable", R"(\cf1 X})", "X", F().family("Arial").color(kRed)},
    {"colorSecondEntry", R"(\cf2 X})", "X", F().family("Arial").color(kBlue)},
    {"colorZeroIsDefault", R"(\cf1 a\cf0 X})", "X", F().family("Arial")},
    {"colorOutOfTable", R"(\cf9 X})", "X", F().family("Arial")},
    {"colorNegative", R"(\cf-1 X})", "X", F().family("Arial")},
    {"highlight", R"(\highlight2 X})", "X", F().family("Arial").highlight(kBlue)},
    {"highlightOff", R"(\highlight2 a\highlight0 X})", "X", F().family("Arial")},
    {"backgroundCb", R"(\cb1 X})", "X", F().family("Arial").highlight(kRed)},
    {"colorAndHighlight", R"(\cf2\highlight1 X})", "X",
     F().family("Arial").color(kBlue).highlight(kRed)},
};

class RtfFormat : public testing::TestWithParam<FormatRow> {};

TEST_P(RtfFormat, GivesFormat)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0" + std::string(kTables) + GetParam().body;
    const Document d = kld::rtf::parse(rtf);
    const kld::rtf::Run* run = findRun(d, GetParam().probe);
    // Stops here if the text was lost, as the next line follows the pointer; the message then
    // shows what text there was.
    ASSERT_NE(run, nullptr) << kldtest::joinedText(d);
    EXPECT_EQ(run->format, GetParam().expected);
    expectWellFormed(d);
}

void PrintTo(const FormatRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfFormat, testing::ValuesIn(kFormatRows), rowName<FormatRow>);

// How the tables themselves are read.
struct TableRow {
    const char* name;
    std::string_view rtf;
    // Without \deff and with no font chosen the family stays empty, hence the bare F() in the
    // colour rows.
    CharFormat expected;  // of the run holding "X"
};

// Semicolons number the colours: two in a row at the start make entries 0 and 1 both empty, so
// \cf2 is the green one. Components are limited to 0 to 255, which turns 999 into 255 and -4 into
// 0. Entry 0 stays the default colour even if the file gives it values. Fonts are accepted with or
// without a group around each, and an alternative name in an inner group does not run into the
// font's own name.
const TableRow kTableRows[] = {
    {"fontTableWithoutGroups", R"({\rtf1{\fonttbl\f0\fswiss Arial;\f1 Tahoma;}\f1 X})", F().family("Tahoma")},
    {"fontNameWithHex", R"({\rtf1{\fonttbl{\f0 Caf\'e9 Sans;}}\f0 X})", F().family("Café Sans")},
    {"fontAlternativeSkipped", R"({\rtf1{\fonttbl{\f0 MS Sans Serif{\*\falt Arial};}}\f0 X})",
     F().family("MS Sans Serif")},
    {"defaultFontFromDeff", R"({\rtf1\deff1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}X})", F().family("Courier New")},
    {"colorAutoEntryInMiddle", R"({\rtf1{\colortbl;;\red0\green128\blue0;}\cf1 a\cf2 X})",
     F().color(Rgb{0, 128, 0})},
    {"colorComponentClamped", R"({\rtf1{\colortbl;\red999\green-4\blue7;}\cf1 X})", F().color(Rgb{255, 0, 7})},
    {"colorEntryZeroIgnored", R"({\rtf1{\colortbl\red9\green9\blue9;}\cf0 X})", F()},
};

class RtfTables : public testing::TestWithParam<TableRow> {};

TEST_P(RtfTables, GiveFormat)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    const kld::rtf::Run* run = findRun(d, "X");
    ASSERT_NE(run, nullptr) << kldtest::joinedText(d);
    EXPECT_EQ(run->format, GetParam().expected);
}

void PrintTo(const TableRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfTables, testing::ValuesIn(kTableRows), rowName<TableRow>);

// ---------------------------------------------------------------------------
// Runs: split where the format changes, and only there.

struct RunsRow {
    const char* name;
    std::string_view rtf;
    std::vector<std::string> runs;  // texts of the first paragraph's runs
};

const RunsRow kRunsRows[] = {
    {"oneRun", R"({\rtf1 a b c})", {"a b c"}},
    {"boldInMiddle", R"({\rtf1 a{\b b}c})", {"a", "b", "c"}},
    {"sameFormatMerged", R"({\rtf1 a{}b\b0 c{\i}d})", {"abcd"}},
    {"formatBackToEqual", R"({\rtf1 a\b\b0 b\fs30\fs24 c})", {"abc"}},
    {"hexAndUnicodeJoinText", R"({\rtf1 Gr\'fc\u223?e})", {"Grüße"}},
};

class RtfRuns : public testing::TestWithParam<RunsRow> {};

TEST_P(RtfRuns, SplitWhereFormatChanges)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    // Fatal, since the loop below reads the first paragraph.
    ASSERT_FALSE(d.paragraphs.empty());
    std::vector<std::string> texts;
    for (const auto& r : d.paragraphs[0].runs) texts.push_back(r.text);
    EXPECT_EQ(texts, GetParam().runs);
}

void PrintTo(const RunsRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfRuns, testing::ValuesIn(kRunsRows), rowName<RunsRow>);

// ---------------------------------------------------------------------------
// Paragraph formatting.

struct ParaExpect {
    std::string text;
    Alignment alignment;
    // In twips, twentieths of a point, as the file states them: \li720 comes out as 720, half an
    // inch.
    int leftIndent;
    // Counted from the left indent, so a negative value such as -360 makes a hanging first line.
    int firstLineIndent;
};

struct ParagraphRow {
    const char* name;
    std::string_view rtf;
    std::vector<ParaExpect> paragraphs;
};

// A paragraph takes the format in force where it ends: in takenAtParagraphEnd the \qc follows the
// text and still centres it. The format carries on to the next paragraph until \pard resets it or
// the group that set it closes; \plain touches characters alone. In groupRestores the \par lies
// inside the group, so "a" is still right-aligned and "b" is not.
const ParagraphRow kParagraphRows[] = {
    {"leftByDefault", R"({\rtf1 a\par})", {{"a", Alignment::Left, 0, 0}}},
    {"center", R"({\rtf1\qc a\par})", {{"a", Alignment::Center, 0, 0}}},
    {"right", R"({\rtf1\qr a\par})", {{"a", Alignment::Right, 0, 0}}},
    {"justify", R"({\rtf1\qj a\par})", {{"a", Alignment::Justify, 0, 0}}},
    {"backToLeft", R"({\rtf1\qc a\par\ql b\par})", {{"a", Alignment::Center, 0, 0}, {"b", Alignment::Left, 0, 0}}},
    {"indents", R"({\rtf1\li720\fi-360 a\par})", {{"a", Alignment::Left, 720, -360}}},
    {"propertiesCarryOn", R"({\rtf1\qc\li360 a\par b\par})",
     {{"a", Alignment::Center, 360, 0}, {"b", Alignment::Center, 360, 0}}},
    {"pardResets", R"({\rtf1\qc\li720\fi-360 a\par\pard b\par})",
     {{"a", Alignment::Center, 720, -360}, {"b", Alignment::Left, 0, 0}}},
    {"groupRestores", R"({\rtf1{\qr\li100 a\par}b\par})", {{"a", Alignment::Right, 100, 0}, {"b", Alignment::Left, 0, 0}}},
    {"takenAtParagraphEnd", R"({\rtf1 a\qc\par})", {{"a", Alignment::Center, 0, 0}}},
    {"lastWithoutPar", R"({\rtf1\qc a})", {{"a", Alignment::Center, 0, 0}}},
    {"emptyParagraphs", R"({\rtf1\qr\par\par})", {{"", Alignment::Right, 0, 0}, {"", Alignment::Right, 0, 0}}},
    {"plainKeepsParagraph", R"({\rtf1\qc\b a\plain b\par})", {{"ab", Alignment::Center, 0, 0}}},
};

class RtfParagraphs : public testing::TestWithParam<ParagraphRow> {};

TEST_P(RtfParagraphs, GiveParagraphs)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    const auto& expected = GetParam().paragraphs;
    // Fatal, because the loop indexes the document's paragraphs by the expected count. The joined
    // text in the message shows where a paragraph was split or swallowed.
    ASSERT_EQ(d.paragraphs.size(), expected.size()) << kldtest::joinedText(d);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Adds the paragraph's number to each failure below, which the bare comparisons would not
        // give.
        SCOPED_TRACE("paragraph " + std::to_string(i));
        EXPECT_EQ(d.paragraphs[i].text(), expected[i].text);
        EXPECT_EQ(d.paragraphs[i].alignment, expected[i].alignment);
        EXPECT_EQ(d.paragraphs[i].leftIndent, expected[i].leftIndent);
        EXPECT_EQ(d.paragraphs[i].firstLineIndent, expected[i].firstLineIndent);
    }
}

void PrintTo(const ParagraphRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfParagraphs, testing::ValuesIn(kParagraphRows), rowName<ParagraphRow>);

// ---------------------------------------------------------------------------
// Plain text and telling the two apart.

struct PlainRow {
    const char* name;
    std::string_view bytes;
    // A line end at the very end of the input opens no further line: "eins\r\nzwei\r\n" makes two
    // lines. Blank lines before that are kept as empty paragraphs.
    std::vector<std::string> lines;
};

// Input that is valid UTF-8 is read as such, the rest as Windows-1252: a lone FC byte cannot occur
// in UTF-8, so that row takes the second way. CR, LF and CR LF all end a line and may be mixed. CR
// LF counts once, whereas LF CR counts as two ends and leaves an empty line between them.
const PlainRow kPlainRows[] = {
    {"empty", "", {}},
    {"oneLine", "Hilfe", {"Hilfe"}},
    {"utf8Lf", "Gr\xC3\xBC\xC3\x9F" "e\nzwei", {"Grüße", "zwei"}},
    {"utf8CrLf", "eins\r\nzwei\r\n", {"eins", "zwei"}},
    {"utf8Cr", "eins\rzwei", {"eins", "zwei"}},
    {"mixedLineEnds", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
    {"crLfIsOneEnd", "a\r\n\r\nb", {"a", "", "b"}},
    {"lfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
    {"blankLines", "\n\nx\n", {"", "", "x"}},
    {"byteOrderMarkDropped", "\xEF\xBB\xBFHilfe", {"Hilfe"}},
    {"cp1252", "Gr\xFC\xDF" "e \x80\r\n\xC4rger", {"Grüße €", "Ärger"}},
    {"cp1252LoneCr", "\xE4\r\xF6", {"ä", "ö"}},
    {"tabKeptControlsDropped", "a\tb\x01\x00"sv "c", {"a\tbc"}},
    {"rtfLookingTextInside", "kein {\\rtf hier", {"kein {\\rtf hier"}},
};

class RtfPlainText : public testing::TestWithParam<PlainRow> {};

TEST_P(RtfPlainText, GivesLines)
{
    const Document d = kld::rtf::parsePlainText(GetParam().bytes);
    EXPECT_TRUE(d.plainText);
    std::vector<std::string> lines;
    for (const auto& p : d.paragraphs) {
        lines.push_back(p.text());
        EXPECT_EQ(p.alignment, Alignment::Left);
        // Plain text carries no formatting, so each run must have the default format, without even
        // a font name.
        for (const auto& r : p.runs) EXPECT_EQ(r.format, CharFormat{});
    }
    EXPECT_EQ(lines, GetParam().lines);
    expectWellFormed(d);
}

void PrintTo(const PlainRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfPlainText, testing::ValuesIn(kPlainRows), rowName<PlainRow>);

struct DetectRow {
    const char* name;
    std::string_view bytes;
    bool rtf;
};

// The test is for the exact five characters of the opening brace and \rtf at the very start. A
// version number is not required, but a blank in front or capital letters make the input plain
// text.
const DetectRow kDetectRows[] = {
    {"rtfHeader", R"({\rtf1\ansi x})", true},
    {"shortestHeader", R"({\rtf)", true},
    {"plainText", "Hilfe", false},
    {"leadingBlank", R"( {\rtf1 x})", false},
    {"upperCase", R"({\RTF1 x})", false},
    {"tooShort", R"({\rt)", false},
    {"empty", "", false},
};

class RtfDetect : public testing::TestWithParam<DetectRow> {};

TEST_P(RtfDetect, TellsRtfFromPlainText)
{
    EXPECT_EQ(kld::rtf::isRtf(GetParam().bytes), GetParam().rtf);
    // read has to choose the same way as isRtf; the flag in the document tells which of the two
    // readers ran.
    EXPECT_EQ(kld::rtf::read(GetParam().bytes).plainText, !GetParam().rtf);
}

void PrintTo(const DetectRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfDetect, testing::ValuesIn(kDetectRows), rowName<DetectRow>);

// ---------------------------------------------------------------------------
// Hostile input: nothing crashes, the text that is there survives.

std::string repeat(std::string_view s, size_t n)
{
    std::string out;
    // Reserved in one step, as some callers ask for megabytes.
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Deep enough that a reader calling itself once for each brace would be likely to use up its
// stack.
constexpr size_t kDeep = 100000;

TEST(RtfRobustness, DeepNestingKeepsText)
{
    // The blank before "oben" follows a closing brace and not a control word, so it is text and
    // must appear.
    const std::string rtf = "{\\rtf1 " + repeat("{", kDeep) + "tief" + repeat("}", kDeep) + " oben}";
    EXPECT_EQ(kldtest::joinedText(kld::rtf::parse(rtf)), "tief oben");
}

TEST(RtfRobustness, DeepNestingUnclosed)
{
    // Leaves all groups open at the end of the input, with one "x" at each depth, so text lost at
    // some depth makes the result too short.
    const std::string rtf = "{\\rtf1 " + repeat("{x", kDeep);
    EXPECT_EQ(kldtest::joinedText(kld::rtf::parse(rtf)), repeat("x", kDeep));
}

TEST(RtfRobustness, DeepFormattingRestoredAtTop)
{
    // Bold is set again on each level and ends after the same number of closing braces. The check
    // on "normal" fails if the reader loses count of levels beyond those whose state it saves.
    const std::string rtf = "{\\rtf1 " + repeat("{\\b ", kDeep) + "fett" + repeat("}", kDeep) + "normal}";
    const Document d = kld::rtf::parse(rtf);
    EXPECT_EQ(kldtest::joinedText(d), "fettnormal");
    ASSERT_NE(findRun(d, "fett"), nullptr);
    ASSERT_NE(findRun(d, "normal"), nullptr);
    EXPECT_TRUE(findRun(d, "fett")->format.bold);
    EXPECT_FALSE(findRun(d, "normal")->format.bold);
}

TEST(RtfRobustness, DeepDestinationsSkipped)
{
    // Skipping has to end at the brace that matches the outermost destination: one level too early
    // would show "weg" or stray text, one too late would lose the "b".
    const std::string rtf = "{\\rtf1 a" + repeat("{\\*\\x ", kDeep) + "weg" + repeat("}", kDeep) + "b}";
    EXPECT_EQ(kldtest::joinedText(kld::rtf::parse(rtf)), "ab");
}

TEST(RtfRobustness, ExtremeParametersClamped)
{
    const Document d = kld::rtf::parse(
        R"({\rtf1\fs99999999999999999999\li-99999999999999\fi99999999999999)"
        R"({\uc99999999999\u-99999999999?}\u99999999999 \cf2147483648\f-2147483649 x\par})");
    expectWellFormed(d);
    EXPECT_EQ(kldtest::joinedText(d), "\uFFFD\uFFFDx");
    ASSERT_EQ(d.paragraphs.size(), 1u);
    // Checks the sign and not the exact limit: a value that wrapped around instead of being
    // limited could change sides.
    EXPECT_LT(d.paragraphs[0].leftIndent, 0);
    EXPECT_GT(d.paragraphs[0].firstLineIndent, 0);
}

TEST(RtfRobustness, LongControlWordsAndNames)
{
    // Both a font name and a control word of 100,000 characters; the word is unknown and must
    // vanish without leaving part of itself in the text.
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 " + repeat("N", 100000) + ";}}\\f0\\" + repeat("z", 100000)
                            + " x}";
    const Document d = kld::rtf::parse(rtf);
    EXPECT_EQ(kldtest::joinedText(d), "x");
    expectWellFormed(d);
}

// Random bytes, some drawn from RTF's own characters so that the reader goes
// down its deeper paths; each seed is one reproducible document.
TEST(RtfRobustness, RandomBytesNeverBreakTheReader)
{
    static constexpr std::string_view kAlphabet = "{}\\\\\\'*-0123456789abcdefubinparfscfqcuc ;?\r\n\x80\xe4\xff";
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator's numbers are fixed by the standard, those of the distributions are not,
        // so a seed can give another document with another standard library.
        std::mt19937 gen(seed);
        std::uniform_int_distribution<size_t> length(0, 3000);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
        // Odd seeds start with a header. Together with the choice by three below, both kinds of
        // content occur with and without one; 100 of the 300 seeds use evenly spread bytes.
        std::string bytes = seed % 2 ? "{\\rtf1 " : "";
        const size_t n = length(gen);
        const bool rtfish = seed % 3 != 0;
        for (size_t i = 0; i < n; ++i)
            bytes += rtfish ? kAlphabet[pick(gen)] : static_cast<char>(byte(gen));
        expectWellFormed(kld::rtf::parse(bytes));
        // The same bytes go through the plain text reader, which has to keep the same promises
        // about runs and UTF-8.
        expectWellFormed(kld::rtf::parsePlainText(bytes));
    }
}

// ---------------------------------------------------------------------------
// What the reader makes grows in proportion to the input: five times the
// input makes at most about five times the paragraphs, runs, text, table rows
// and picture bytes. The times belong to the benchmarks (bench/help_tables).

struct GrowthRow {
    const char* name;
    std::string_view unit;  // repeated to the wanted size inside one RTF document
};

// Each unit puts weight on another part of the Document: runs, saved group states, table rows with
// pictures and links, or bare paragraphs. The last one is the densest, with a paragraph for every
// five bytes.
const GrowthRow kGrowthRows[] = {
    {"formattedText",
     R"({\b Berechnen} ergibt die Werte \'e4\'f6\'fc \u8364? {\i\cf1\fs28 kursiv}\tab Ende\par)"
     "\r\n"},
    // Each unit leaves one group open, so the larger document also runs far
    // past the depth up to which groups save their own state.
    {"groupsAndDestinations",
     R"({{{{{{{{\b{\i x}}}}}}}}}{\*\skip {\pict 0a1b2c}}{\fonttbl{\f9 Arial;}}\u-10179?\u-8704?{\ul y)"},
    // Word-processor layout: table rows with borders, pictures and links.
    {"tablesPicturesLinks",
     R"(\trowd\trgaph70\clbrdrt\brdrs\brdrw15\clbrdrb\brdrdb\clvertalc\cellx2000\cellx4000\pard\intbl\sb60\sl276\slmult1 )"
     R"(Wert {\*\shppict{\pict\pngblip\picwgoal300\picscalex50 89504e470d0a1a0a}}{\nonshppict{\pict\wmetafile8 0100}}\cell)"
     R"(\pard\intbl\qr{\field{\*\fldinst HYPERLINK "https://example.org"}{\fldrslt 12}}\nestcell\cell\row)"
     "\r\n"},
    // Nothing but paragraph ends, far past the paragraph budget.
    {"paragraphEnds", "\\par "},
};

std::string documentOfSize(std::string_view unit, size_t bytes)
{
    // The division rounds down, so the repeated part does not exceed the wanted size: for a unit
    // of 5 bytes and 1048576 wanted, 209715 units make 1048575 bytes. The opening part is the same
    // for both sizes and gives \cf1 a colour to refer to.
    return "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}" + repeat(unit, bytes / unit.size()) + "}";
}

// The bytes a document holds: its paragraphs, runs and text, table rows,
// pictures and links.
size_t bytesHeld(const Document& d)
{
    // Adds up sizes, not reserved capacity, so the figure depends on what was read and not on how
    // the containers happen to grow.
    size_t bytes = d.paragraphs.size() * sizeof(Paragraph);
    for (const auto& p : d.paragraphs) {
        bytes += p.runs.size() * sizeof(kld::rtf::Run);
        // The family name is counted with each run, as each run's format has its own string; a
        // long name repeated over many runs thus shows in the total.
        for (const auto& r : p.runs) bytes += r.text.size() + r.format.fontFamily.size();
    }
    for (const auto& t : d.tables) {
        bytes += t.rows.size() * sizeof(kld::rtf::TableRow);
        for (const auto& row : t.rows) bytes += row.cells.size() * sizeof(kld::rtf::CellDef);
    }
    for (const auto& pic : d.pictures) bytes += sizeof(pic) + pic.data.size();
    for (const auto& link : d.links) bytes += sizeof(link) + link.size();
    return bytes;
}

class RtfLinearity : public testing::TestWithParam<GrowthRow> {};

TEST_P(RtfLinearity, FiveTimesTheInputHoldsAtMostFiveTimesAsMuch)
{
    // 1048576 bytes, large enough that fixed costs hardly count in the comparison.
    const size_t kSmall = size_t{1} << 20;
    const Document small = kld::rtf::parse(documentOfSize(GetParam().unit, kSmall));
    const Document large = kld::rtf::parse(documentOfSize(GetParam().unit, 5 * kSmall));
    // Guards against an empty result, for which the limits below would hold without proving
    // anything.
    ASSERT_FALSE(small.paragraphs.empty());
    const size_t s = bytesHeld(small);
    const size_t l = bytesHeld(large);
    // The sizes are whole units, so the large one may hold a few units more
    // than five small ones.
    EXPECT_LE(l, 5 * s + s / 100) << "1 MB holds " << s << " bytes, 5 MB " << l;
    // And some bytes per byte of the file, never hundreds.
    EXPECT_LE(s, 16 * kSmall);
    EXPECT_LE(l, 16 * 5 * kSmall);
}

void PrintTo(const GrowthRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfLinearity, testing::ValuesIn(kGrowthRows), rowName<GrowthRow>);

// ---------------------------------------------------------------------------
// The paragraph budget: past kMaxParagraphs, a paragraph that follows one in
// the same place is joined to it as a further line, kMaxJoinedLines to one
// paragraph; the text stays whole and in order.

size_t lineBreaks(const Paragraph& p)
{
    // Also counts a \line written in the file. The budget rows contain none, so there the total
    // comes from joined paragraphs alone.
    size_t n = 0;
    const std::string t = p.text();
    for (size_t at = t.find(kld::rtf::kLineBreak); at != std::string::npos; at = t.find(kld::rtf::kLineBreak, at + 1)) ++n;
    return n;
}

struct ParagraphBudgetRow {
    const char* name;
    // A function and not a finished text: the large inputs are built when a row's test runs, not
    // when the program starts and fills the table.
    std::function<Document()> read;
    size_t paragraphs;
    long long joined;
};

constexpr size_t kBudget = kld::rtf::kMaxParagraphs;
constexpr size_t kJoin = kld::rtf::kMaxJoinedLines;

// Worked through for plainPastTheBudget: 200 of the 10,000 extra lines join the last paragraph and
// 9,800 remain. In groups of 201 these make 49 paragraphs, which the formula reaches as 1 + 9799 /
// 201 = 1 + 48. Joined are the others, 10000 - 1 - 48 = 9951. In rtfOneCell there are kBudget + 10
// ends by \par and one more paragraph ended by \cell, so 11 lie past the budget.
const ParagraphBudgetRow kParagraphBudgetRows[] = {
    {"plainUpToTheBudget", [] { return kld::rtf::parsePlainText(std::string(kBudget, '\n')); }, kBudget, 0},
    // 10,000 lines more: 200 join the last paragraph, then every 201st line
    // starts a paragraph that the next 200 join.
    {"plainPastTheBudget", [] { return kld::rtf::parsePlainText(std::string(kBudget + 10000, '\n')); },
     kBudget + 1 + (10000 - kJoin - 1) / (kJoin + 1), 10000 - 1 - (10000 - kJoin - 1) / (kJoin + 1)},
    {"plainCrLf", [] { return kld::rtf::parsePlainText(repeat("z\r\n", kBudget + 1)); }, kBudget, 1},
    {"rtfPastTheBudget", [] { return kld::rtf::parse("{\\rtf1 " + repeat("\\par ", kBudget + 1) + "}"); }, kBudget, 1},
    // Paragraphs in different cells are never joined, whatever their number.
    {"rtfCells", [] { return kld::rtf::parse("{\\rtf1 " + repeat("\\trowd\\cellx100 a\\cell\\row ", kBudget + 10) + "}"); },
     kBudget + 10, 0},
    // In one cell they are, the cell's own empty last paragraph too.
    {"rtfOneCell", [] { return kld::rtf::parse("{\\rtf1 " + repeat("\\intbl a\\par ", kBudget + 10) + "\\cell\\row}"); },
     kBudget, 11},
};

class RtfParagraphBudget : public testing::TestWithParam<ParagraphBudgetRow> {};

TEST_P(RtfParagraphBudget, JoinsParagraphsPastTheBudgetAsLines)
{
    const Document d = GetParam().read();
    expectWellFormed(d);
    EXPECT_EQ(d.paragraphs.size(), GetParam().paragraphs);
    EXPECT_EQ(d.joinedParagraphs, GetParam().joined);
    size_t breaks = 0;
    for (const Paragraph& p : d.paragraphs) {
        const size_t n = lineBreaks(p);
        // The limit per paragraph keeps joining from piling the rest of a long file onto one
        // paragraph.
        ASSERT_LE(n, kJoin);
        breaks += n;
    }
    // Ties the counter to the text: a joined paragraph that lost its break, or was not counted,
    // makes the two differ.
    EXPECT_EQ(breaks, static_cast<size_t>(d.joinedParagraphs)) << "each joined paragraph is one line break";
}

// Prints the name alone, as the stored function has no readable form.
void PrintTo(const ParagraphBudgetRow& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Table, RtfParagraphBudget, testing::ValuesIn(kParagraphBudgetRows),
                         rowName<ParagraphBudgetRow>);

// A joined line keeps its own text and characters' format; it takes the
// paragraph format of the paragraph it joins.
TEST(RtfParagraphBudget, JoinedLineKeepsItsTextAndCharacters)
{
    // kBudget - 1 short paragraphs and "letzte" use up the budget exactly, so the paragraph after
    // it is the first to be joined.
    std::string rtf = "{\\rtf1 " + repeat("\\pard x\\par ", kBudget - 1) +
                      "\\pard\\qc letzte\\par\\pard\\sb240 {\\b fett} und {\\i schr\\'e4g}\\par}";
    const Document d = kld::rtf::parse(rtf);
    ASSERT_EQ(d.paragraphs.size(), kBudget);
    const Paragraph& last = d.paragraphs.back();
    EXPECT_EQ(last.text(), "letzte" + std::string(kld::rtf::kLineBreak) + "fett und schr\xC3\xA4g");
    EXPECT_EQ(last.alignment, Alignment::Center);
    // The joined paragraph asked for 240 and for left alignment through \pard; neither may reach
    // the paragraph it joins, which keeps its centring and its 0.
    EXPECT_EQ(last.spaceBefore, 0);
    ASSERT_GE(last.runs.size(), 3u);
    bool bold = false, italic = false;
    for (const auto& r : last.runs) {
        // Compares the whole text of the run, so the line break in front of "fett" must not have
        // ended up in the bold run.
        bold = bold || (r.format.bold && r.text == "fett");
        italic = italic || (r.format.italic && r.text == "schr\xC3\xA4g");
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
}

// ---------------------------------------------------------------------------
// The help text that comes with the program.

std::string readShippedHelp()
{
    // Binary mode keeps the line ends as they are in the file. KLD_SOURCE_DIR has to be a string
    // literal so that it joins with the path after it. If the file cannot be opened, the result is
    // an empty string, which the test below rejects first.
    std::ifstream in(KLD_SOURCE_DIR "/data/Update V 1.26.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RtfHelpFile, ShippedHelpTextReads)
{
    const std::string bytes = readShippedHelp();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(kld::rtf::isRtf(bytes));
    // The cast matters where char is signed: there a byte such as E4 is negative and would pass as
    // smaller than 80 hex.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "umlauts are written as \\'hh escapes";

    const Document d = kld::rtf::read(bytes);
    expectWellFormed(d);
    EXPECT_GT(d.paragraphs.size(), 40u);
    const std::string text = kldtest::joinedText(d);
    // Wordings the help has to contain, among them menu entries, messages and paths. They are
    // searched for in the joined text, so a change of format within a phrase does no harm, but a
    // paragraph break within one does.
    for (const char* phrase : {"Berechnen", "Werte...", "Speichern", "Laden", "Talente", "Über...", "Hilfe", "Exit",
                               "Eingabe erwartet!", "Werte zwischen 12 bis 30 erwartet!", "Erst \"Berechnen\"!",
                               "Datei überschreiben?", "ist kein gültiger Integerwert",
                               "Versuch hinter dem Dateiende zu lesen", "Datei nicht gefunden",
                               "Dateizugriff verweigert", "Ungültiger Dateiname", "Zu wenig Speicherplatz",
                               "dats\\talente.txt", ".kld", ".tkl", "c:\\kld", "Tragkraft", "Barde ZP",
                               "Drucken...", "Als PDF speichern...", "Rückgängig: Werte würfeln", "Strg+Z",
                               "Zuletzt geöffnet", "Zuletzt bearbeitet", "~/.local/state/kld-zurez",
                               "Datei → Als Text kopieren", "kldsheet show HELD.kld"}) {
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
    }
    // Remains of control words or escapes would mean that the reader took them for text, and
    // U+FFFD that a character could not be decoded.
    for (const char* leftover : {"\\par", "\\'", "{\\", "\\b", "\uFFFD"})
        EXPECT_EQ(text.find(leftover), std::string::npos) << leftover;

    bool centred = false;
    bool largeBold = false;
    for (const auto& p : d.paragraphs) {
        centred = centred || (p.alignment == Alignment::Center && !p.runs.empty());
        for (const auto& r : p.runs) {
            largeBold = largeBold || (r.format.bold && r.format.fontSize > kld::rtf::kDefaultFontSize);
            // Checked for each run, so text that falls back to an empty family because of a wrong
            // font number is noticed.
            EXPECT_TRUE(r.format.fontFamily == "Arial" || r.format.fontFamily == "MS Sans Serif")
                << r.format.fontFamily;
        }
    }
    // At least one centred paragraph and one bold run above the default size, which shows that
    // headings keep their look and not just their words.
    EXPECT_TRUE(centred);
    EXPECT_TRUE(largeBold);
}

} // namespace
