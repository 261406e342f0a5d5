// What the help text reader makes of the layout of a word processor's file:
// paragraph spacing, line spacing and indents, list markers, tables,
// pictures and links.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtf/rtfreader.h"
#include "rtf_text.h"
#include "../param_print.h"

namespace {

using kld::rtf::Alignment;
using kld::rtf::Document;
using kld::rtf::LineSpacing;
using kld::rtf::Paragraph;

using kldtest::rowName;

// Returns the first paragraph in document order whose text contains the probe, or null if none
// does. The pointer aims into the document's own vector, so the document must outlive it.
const Paragraph* findParagraph(const Document& d, std::string_view probe)
{
    for (const auto& p : d.paragraphs)
        if (p.text().find(probe) != std::string::npos) return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Spacing, line spacing and indents of the paragraph holding "X".

struct SpacingRow {
    const char* name;
    std::string_view rtf;
    // Distances here are in twips, the unit RTF uses for paragraph measures.
    int spaceBefore, spaceAfter;
    LineSpacing rule;
    // Holds the magnitude only. \sl-300 is expected as 300 with the rule Exactly, because the rule
    // already carries what the minus sign said.
    int lineSpacing;
    // The first line indent counts from the left indent, so a negative value gives a hanging
    // indent, as in the row with 1134 and -567.
    int leftIndent, rightIndent, firstLineIndent;
};

// \slmult decides how a positive \sl reads: 1 gives Multiple, 0 gives AtLeast. \sl0 is Single even
// with \slmult1. The clamping row shows that the limit of 31680 applies to the magnitude, so
// \sl-999999999 still ends as Exactly with 31680. In "groupRestores" the \sa400 ends with its
// group, so X is back at 0.
const SpacingRow kSpacingRows[] = {
    {"none", R"({\rtf1 X\par})", 0, 0, LineSpacing::Single, 0, 0, 0, 0},
    {"beforeAndAfter", R"({\rtf1\sb283\sa170 X\par})", 283, 170, LineSpacing::Single, 0, 0, 0, 0},
    // LibreOffice writes a style's spacing first and the paragraph's after it.
    {"laterWordWins", R"({\rtf1\sb0\sa283\ql\sb283\sa170 X\par})", 283, 170, LineSpacing::Single, 0, 0, 0, 0},
    {"multipleDouble", R"({\rtf1\sl480\slmult1 X\par})", 0, 0, LineSpacing::Multiple, 480, 0, 0, 0},
    {"atLeast", R"({\rtf1\sl360\slmult0 X\par})", 0, 0, LineSpacing::AtLeast, 360, 0, 0, 0},
    {"exactlyIsNegative", R"({\rtf1\sl-300 X\par})", 0, 0, LineSpacing::Exactly, 300, 0, 0, 0},
    {"slZeroIsSingle", R"({\rtf1\sl0\slmult1 X\par})", 0, 0, LineSpacing::Single, 0, 0, 0, 0},
    {"indentsAllThree", R"({\rtf1\li1134\ri567\lin1134\rin567\fi-567 X\par})", 0, 0, LineSpacing::Single, 0,
     1134, 567, -567},
    {"pardResetsAll", R"({\rtf1\sb100\sa100\sl480\slmult1\ri300 a\par\pard X\par})", 0, 0, LineSpacing::Single, 0,
     0, 0, 0},
    {"groupRestores", R"({\rtf1{\sa400 a\par}X\par})", 0, 0, LineSpacing::Single, 0, 0, 0, 0},
    {"negativeSpacingIsNone", R"({\rtf1\sb-50\sa-70 X\par})", 0, 0, LineSpacing::Single, 0, 0, 0, 0},
    {"hugeValuesClamped", R"({\rtf1\sb999999999\sl-999999999\ri999999999 X\par})", 31680, 0, LineSpacing::Exactly,
     31680, 0, 31680, 0},
    {"lastParagraphWithoutPar", R"({\rtf1\sa120\sl276\slmult1 X})", 0, 120, LineSpacing::Multiple, 276, 0, 0, 0},
};

// The fixture has no state of its own. It exists so that TEST_P and the instantiation below can
// refer to the same suite and row type.
class RtfSpacing : public testing::TestWithParam<SpacingRow> {};

TEST_P(RtfSpacing, GivesParagraphLayout)
{
    const SpacingRow& row = GetParam();
    const Document d = kld::rtf::parse(row.rtf);
    // Looked up by text and not by index, because some rows put a paragraph "a" in front to show
    // that its settings do not reach X.
    const Paragraph* p = findParagraph(d, "X");
    // Must be an ASSERT: the checks below dereference p. The joined text in the message shows what
    // the reader produced instead.
    ASSERT_NE(p, nullptr) << kldtest::joinedText(d);
    EXPECT_EQ(p->spaceBefore, row.spaceBefore);
    EXPECT_EQ(p->spaceAfter, row.spaceAfter);
    EXPECT_EQ(p->lineSpacingRule, row.rule);
    EXPECT_EQ(p->lineSpacing, row.lineSpacing);
    EXPECT_EQ(p->leftIndent, row.leftIndent);
    EXPECT_EQ(p->rightIndent, row.rightIndent);
    EXPECT_EQ(p->firstLineIndent, row.firstLineIndent);
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SpacingRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const SpacingRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// The last argument generates the suffix of each test's name. GoogleTest accepts only letters,
// digits and underscores there and refuses duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Table, RtfSpacing, testing::ValuesIn(kSpacingRows), rowName<SpacingRow>);

// ---------------------------------------------------------------------------
// List markers: the text a word processor writes for old readers (\pntext,
// \listtext) is the marker; the list definitions themselves are not shown.

struct ListRow {
    const char* name;
    std::string_view rtf;
    // Full text of each paragraph in order, with the marker and its tab as ordinary characters in
    // front.
    std::vector<std::string> paragraphs;
};

const ListRow kListRows[] = {
    {"wordpadBullets",
     R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720 Eins\par{\pntext\f1\'B7\tab}Zwei\par})",
     {"\u2022\tEins", "\u2022\tZwei"}},
    {"wordpadNumbers",
     R"({\rtf1{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta.}}\fi-360\li720 Eins\par{\pntext 2.\tab}Zwei\par})",
     {"1.\tEins", "2.\tZwei"}},
    {"libreOfficeListText",
     R"({\rtf1{\*\listtable{\list{\listlevel{\leveltext \'01\u8226 ?;}}\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}}{\listtext\pard\plain \u8226\'95\tab}\ilvl0\ls1\fi-283\li709 Punkt\par})",
     {"\u2022\tPunkt"}},
};

class RtfLists : public testing::TestWithParam<ListRow> {};

// Bytes of symbol fonts that word processors use as list bullets.
struct SymbolRow {
    const char* name;
    std::string_view rtf;
    std::string text;
};

// The mapping depends on the current font: B7 is a bullet in Symbol but a middle dot in Arial. The
// five Wingdings bytes map in order, A7 to U+25AA through 6C to U+25CF. E4 in Symbol is not
// treated as a bullet and falls back to its ANSI meaning. "symbolRawByte" is not a raw string
// literal because it needs the real byte B7 in the input.
const SymbolRow kSymbolRows[] = {
    {"symbolBullet", R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}\f1\'b7})", "\u2022"},
    {"symbolRawByte", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 \xb7}", "\u2022"},
    {"wingdingsBullets", R"({\rtf1{\fonttbl{\f3\fcharset2 Wingdings;}}\f3\'a7\'d8\'fc\'76\'6c})",
     "\u25AA\u27A2\u2714\u2756\u25CF"},
    {"symbolOtherByteAsAnsi", R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}\f1\'e4})", "\u00E4"},
    {"ansiFontB7StaysMiddleDot", R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}}\f0\'b7})", "\u00B7"},
};

class RtfSymbolFonts : public testing::TestWithParam<SymbolRow> {};

// The font check covers every row, including the one whose byte falls back to ANSI: that character
// must not keep the symbol font family either, or it would be drawn as a different glyph.
TEST_P(RtfSymbolFonts, BulletsBecomeUnicode)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    EXPECT_EQ(kldtest::joinedText(d), GetParam().text);
    // Shown in the default font: the symbol font itself may lack them.
    for (const auto& p : d.paragraphs)
        for (const auto& r : p.runs)
            if (r.format.fontFamily == "Symbol" || r.format.fontFamily == "Wingdings") ADD_FAILURE() << r.format.fontFamily;
}

void PrintTo(const SymbolRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfSymbolFonts, testing::ValuesIn(kSymbolRows), rowName<SymbolRow>);

TEST_P(RtfLists, MarkerThenTabThenText)
{
    const Document d = kld::rtf::parse(GetParam().rtf);
    std::vector<std::string> texts;
    for (const auto& p : d.paragraphs) texts.push_back(p.text());
    EXPECT_EQ(texts, GetParam().paragraphs);
    // The WordPad rows give \fi-360 only once, before "Eins". That "Zwei" is also negative shows
    // that \par keeps the paragraph settings and that the marker group does not disturb them.
    for (const auto& p : d.paragraphs) EXPECT_LT(p.firstLineIndent, 0) << "a hanging indent for the marker";
}

void PrintTo(const ListRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfLists, testing::ValuesIn(kListRows), rowName<ListRow>);

// A plain TEST may share the suite name with the fixture above, since the parameterized tests are
// registered under the prefix "Table/". It has no row, so GetParam must not be used here.
TEST(RtfLists, ListTextGroupKeepsTheParagraphsIndent)
{
    // \pard inside the marker's group resets only the group's own state.
    const Document d = kld::rtf::parse(R"({\rtf1\li709\fi-283{\listtext\pard\plain 1.\tab}Eins\par})");
    // One paragraph only: the marker group must not split off a paragraph of its own. The size
    // check also guards the indexing below.
    ASSERT_EQ(d.paragraphs.size(), 1u);
    EXPECT_EQ(d.paragraphs[0].leftIndent, 709);
    EXPECT_EQ(d.paragraphs[0].firstLineIndent, -283);
}

// ---------------------------------------------------------------------------
// Tables.

struct CellText {
    std::string text;
    // Indices from 0. Table -1 means outside any table, and row and cell are then written as 0 in
    // the expectations.
    int table, row, cell;
    // EXPECT_EQ on two vectors of CellText needs this comparison.
    bool operator==(const CellText&) const = default;
};

// Prints a paragraph as {'a' t0 r0 c1}, so that a mismatch between two vectors can be read as text
// and position.
void PrintTo(const CellText& c, std::ostream* os)
{
    *os << "{'" << c.text << "' t" << c.table << " r" << c.row << " c" << c.cell << "}";
}

struct TableShape {
    const char* name;
    std::string_view rtf;
    std::vector<CellText> paragraphs;
    std::vector<int> cellCounts;  // of the first table's rows
};

// \par inside a cell starts another paragraph with the same cell index; only \cell moves on. A
// cell stays in its row even if \pard has cleared \intbl, and a \trowd that comes after the cell
// text still defines that row. In the nested row the inner cells become one paragraph joined by a
// tab, the \par in \nonesttables adds nothing, and the closing \cell leaves an empty paragraph in
// outer cell 1.
const TableShape kTableShapes[] = {
    {"twoByTwo",
     R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\pard e\par})",
     {{"a", 0, 0, 0}, {"b", 0, 0, 1}, {"c", 0, 1, 0}, {"d", 0, 1, 1}, {"e", -1, 0, 0}},
     {2, 2}},
    {"rowDefinitionAfterText",
     R"({\rtf1\pard\intbl a\cell b\cell\trowd\cellx500\cellx900\row})",
     {{"a", 0, 0, 0}, {"b", 0, 0, 1}},
     {2}},
    {"twoParagraphsInOneCell",
     R"({\rtf1\trowd\cellx1000\pard\intbl a\par b\cell\row})",
     {{"a", 0, 0, 0}, {"b", 0, 0, 0}},
     {1}},
    {"emptyCellKeepsItsPlace",
     R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000\pard\intbl a\cell\cell c\cell\row})",
     {{"a", 0, 0, 0}, {"", 0, 0, 1}, {"c", 0, 0, 2}},
     {3}},
    {"paragraphBetweenMakesTwoTables",
     R"({\rtf1\trowd\cellx1000\intbl a\cell\row\pard mitte\par\trowd\cellx1000\intbl b\cell\row})",
     {{"a", 0, 0, 0}, {"mitte", -1, 0, 0}, {"b", 1, 0, 0}},
     {1}},
    {"cellWithoutIntblAfterPard",
     R"({\rtf1\trowd\cellx1000\intbl a\par\pard\plain \cell\row})",
     {{"a", 0, 0, 0}, {"", 0, 0, 0}},
     {1}},
    {"rowWithoutEndKeptAtFileEnd",
     R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b})",
     {{"a", 0, 0, 0}, {"b", 0, 0, 1}},
     {2}},
    {"nestedTableAsTextInOrder",
     R"({\rtf1\trowd\cellx2000\cellx4000\pard\intbl links\cell\pard\intbl 12\par\pard\intbl\itap2 innen A\nestcell\pard\intbl\itap2 innen B\nestcell{\*\nesttableprops\trowd\cellx600\cellx1200\nestrow}{\nonesttables\par}\pard\plain \cell\row})",
     {{"links", 0, 0, 0}, {"12", 0, 0, 1}, {"innen A\tinnen B", 0, 0, 1}, {"", 0, 0, 1}},
     {2}},
};

class RtfTableRead : public testing::TestWithParam<TableShape> {};

TEST_P(RtfTableRead, PutsParagraphsIntoCells)
{
    const TableShape& row = GetParam();
    const Document d = kld::rtf::parse(row.rtf);
    std::vector<CellText> got;
    // Row and cell are replaced by 0 for paragraphs outside a table, so the comparison does not
    // depend on what the reader leaves in them.
    for (const auto& p : d.paragraphs) got.push_back({p.text(), p.table, p.table < 0 ? 0 : p.row, p.table < 0 ? 0 : p.cell});
    EXPECT_EQ(got, row.paragraphs);
    // Guards the access to the first table below.
    ASSERT_FALSE(d.tables.empty());
    std::vector<int> counts;
    for (const auto& r : d.tables[0].rows) counts.push_back(r.cellCount);
    EXPECT_EQ(counts, row.cellCounts);
}

void PrintTo(const TableShape& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfTableRead, testing::ValuesIn(kTableShapes), rowName<TableShape>);

// Seventy cells are defined and filled, but a row holds at most 63, with indices 0 to 62. The text
// of the last seven is not lost: it goes into cell 62, which is why the last paragraph reports
// that index.
TEST(RtfTableRead, CellsBeyondTheLimitShareTheLastCell)
{
    std::string rtf = R"({\rtf1\trowd)";
    for (int i = 1; i <= 70; ++i) rtf += "\\cellx" + std::to_string(i * 100);
    rtf += "\\intbl ";
    for (int i = 0; i < 70; ++i) rtf += "x\\cell ";
    rtf += "\\row}";
    const Document d = kld::rtf::parse(rtf);
    ASSERT_EQ(d.tables.size(), 1u);
    ASSERT_EQ(d.tables[0].rows.size(), 1u);
    EXPECT_EQ(d.tables[0].rows[0].cellCount, 63);
    // The definitions are cut at the same limit as the count, so a cell index taken from a
    // paragraph stays within this vector.
    EXPECT_EQ(d.tables[0].rows[0].cells.size(), 63u);
    EXPECT_EQ(d.paragraphs.back().cell, 62);
}

// A border word such as \clbrdrt selects the side that the following \brdr words describe, and
// \cellx closes the cell's definition. The order of words in the input therefore matters.
TEST(RtfTableRead, RowDefinitionsGiveWidthsBordersAndAlignment)
{
    const Document d = kld::rtf::parse(
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\trowd\trgaph70\trleft-70\trqc)"
        R"(\clbrdrt\brdrs\brdrw15\brdrcf1\clbrdrl\brdrhair\clbrdrb\brdrdb\brdrw10\clbrdrr\brdrnone\clvertalc\clcbpat2\clpadl60\clpadfl3\cellx1000)"
        R"(\clvertalb\cellx2500\pard\intbl\qr a\cell\qc b\cell\row})");
    ASSERT_EQ(d.tables.size(), 1u);
    ASSERT_EQ(d.tables[0].rows.size(), 1u);
    const auto& row = d.tables[0].rows[0];
    // May be negative: \trleft-70 puts the row's edge to the left of the margin.
    EXPECT_EQ(row.leftEdge, -70);
    EXPECT_EQ(row.gap, 70);
    EXPECT_EQ(row.alignment, Alignment::Center);
    ASSERT_EQ(row.cells.size(), 2u);
    const auto& c0 = row.cells[0];
    // \cellx gives the position of the right edge, not a width. The second cell, ending at 2500,
    // is 1500 wide.
    EXPECT_EQ(c0.rightEdge, 1000);
    EXPECT_EQ(c0.top.width, 15);
    // Checked first because dereferencing an empty optional is undefined. Color index 0 is the
    // empty entry before the first semicolon of the color table, so \brdrcf1 is red and \clcbpat2
    // is blue.
    ASSERT_TRUE(c0.top.color.has_value());
    EXPECT_EQ(*c0.top.color, (kld::rtf::Rgb{255, 0, 0}));
    EXPECT_TRUE(c0.left.hairline);
    // The hairline comes without a \brdrw. It still needs a width above 0, because 0 is how a side
    // without a line is reported, as for the right side below.
    EXPECT_GT(c0.left.width, 0);
    EXPECT_TRUE(c0.bottom.doubled);
    EXPECT_EQ(c0.bottom.width, 10);
    EXPECT_EQ(c0.right.width, 0) << "\\brdrnone draws no line";
    EXPECT_EQ(c0.verticalAlignment, kld::rtf::VerticalAlignment::Center);
    ASSERT_TRUE(c0.background.has_value());
    EXPECT_EQ(*c0.background, (kld::rtf::Rgb{0, 0, 255}));
    EXPECT_EQ(c0.paddingLeft, 60);
    const auto& c1 = row.cells[1];
    EXPECT_EQ(c1.rightEdge, 2500);
    EXPECT_EQ(c1.top.width, 0) << "each \\cellx starts a fresh cell definition";
    EXPECT_EQ(c1.verticalAlignment, kld::rtf::VerticalAlignment::Bottom);
    // Cell text alignment is the paragraph's.
    EXPECT_EQ(findParagraph(d, "a")->alignment, Alignment::Right);
    // \qr and \qc stand in the cell text, after the row definition, so each cell's paragraph has
    // its own alignment while the row itself is centered.
    EXPECT_EQ(findParagraph(d, "b")->alignment, Alignment::Center);
}

// The inner \trowd defines edges at 100 and 200. Were it applied to the outer row, that row would
// end up with those two cells instead of the single one at 3000.
TEST(RtfTableRead, NestedRowDefinitionsLeaveTheOuterRowAlone)
{
    const Document d = kld::rtf::parse(
        R"({\rtf1\trowd\cellx3000\pard\intbl\itap2 x\nestcell{\*\nesttableprops\trowd\cellx100\cellx200\nestrow}\pard\intbl\cell\row})");
    ASSERT_EQ(d.tables.size(), 1u);
    ASSERT_EQ(d.tables[0].rows.size(), 1u);
    ASSERT_EQ(d.tables[0].rows[0].cells.size(), 1u);
    EXPECT_EQ(d.tables[0].rows[0].cells[0].rightEdge, 3000);
}

TEST(RtfTableRead, RepeatedRowsKeepOnlyTheDefinitionsOfUsedCells)
{
    // Sixty cells defined once, then many rows of one cell each: memory
    // grows with the rows' text, not with the definitions.
    std::string rtf = R"({\rtf1\trowd)";
    for (int i = 1; i <= 60; ++i) rtf += "\\cellx" + std::to_string(i * 100);
    // No new \trowd is given, so each \row reuses the sixty definitions from the start. Copying
    // them all would make 60,000 cell definitions for 1000 short rows.
    for (int i = 0; i < 1000; ++i) rtf += "\\intbl x\\cell\\row";
    rtf += "}";
    const Document d = kld::rtf::parse(rtf);
    ASSERT_EQ(d.tables.size(), 1u);
    ASSERT_EQ(d.tables[0].rows.size(), 1000u);
    // One definition is kept per row because only one cell was filled.
    for (const auto& r : d.tables[0].rows) EXPECT_EQ(r.cells.size(), 1u);
}

// ---------------------------------------------------------------------------
// Pictures.

struct PictureRow {
    const char* name;
    std::string_view rtf;
    std::string text;  // of the document; U+FFFC where a picture stands
    // Expected pictures in document order. The list is empty when the picture must be left out.
    std::vector<kld::rtf::Picture> pictures;
};

// Width and height are the final size in twips with the scale already applied: a goal of 1000 by
// 400 at 50 and 150 percent gives 500 by 600. The data comes from a C string and ends at the first
// zero byte, so the rows must not use 00 in their picture bytes.
kld::rtf::Picture pic(kld::rtf::PictureKind kind, std::string data, int w, int h, int sx = 100, int sy = 100)
{
    kld::rtf::Picture p;
    p.kind = kind;
    p.data = std::move(data);
    p.width = w;
    p.height = h;
    p.scaleX = sx;
    p.scaleY = sy;
    return p;
}

using kld::rtf::PictureKind;

// Without a goal size the width and height are 0 and the scale is still reported; \picw and \pich
// do not stand in for it. \bin3 takes exactly three raw bytes after the space, so the brace among
// them is data and does not close the group. In the clamping row the goal and the scale are
// limited to 31680 and 10000, and the scaled width stays at 31680 as well.
const PictureRow kPictureRows[] = {
    {"png", R"({\rtf1 a{\pict\pngblip\picw40\pich20\picwgoal600\pichgoal300 89504e47}b})", "a\uFFFCb",
     {pic(PictureKind::Png, "\x89PNG", 600, 300)}},
    {"jpegScaled", R"({\rtf1{\pict\jpegblip\picwgoal1000\pichgoal400\picscalex50\picscaley150 ffd8ffe0}})", "\uFFFC",
     {pic(PictureKind::Jpeg, "\xff\xd8\xff\xe0", 500, 600, 50, 150)}},
    {"noGoalKeepsScale", R"({\rtf1{\pict\picscalex200\pngblip 0102}})", "\uFFFC",
     {pic(PictureKind::Png, "\x01\x02", 0, 0, 200, 100)}},
    {"hexAcrossLinesAndSpaces", "{\\rtf1{\\pict\\pngblip 01\r\n02 0\n3}}", "\uFFFC",
     {pic(PictureKind::Png, "\x01\x02\x03", 0, 0)}},
    {"oddDigitDropped", R"({\rtf1{\pict\pngblip 01020}})", "\uFFFC", {pic(PictureKind::Png, "\x01\x02", 0, 0)}},
    {"binaryData", "{\\rtf1{\\pict\\pngblip\\bin3 \x01}\x02}}", "\uFFFC", {pic(PictureKind::Png, "\x01}\x02", 0, 0)}},
    {"propertiesGroupSkipped",
     R"({\rtf1{\pict{\*\picprop{\sp{\sn wzName}{\sv Bild}}}\pngblip 0a0b}})", "\uFFFC",
     {pic(PictureKind::Png, "\x0a\x0b", 0, 0)}},
    {"shapePictureShownOldFormSkipped",
     R"({\rtf1 a{\*\shppict{\pict\pngblip 0a}}{\nonshppict{\pict\wmetafile8 0b}}b})", "a\uFFFCb",
     {pic(PictureKind::Png, "\x0a", 0, 0)}},
    {"metafileLeavesNoTrace", R"({\rtf1 a{\pict\wmetafile8\picwgoal600 0102}b})", "ab", {}},
    {"emfLeavesNoTrace", R"({\rtf1 a{\pict\emfblip 0102}b})", "ab", {}},
    {"bitmapLeavesNoTrace", R"({\rtf1 a{\pict\dibitmap0 0102}b})", "ab", {}},
    {"emptyPngLeavesNoTrace", R"({\rtf1 a{\pict\pngblip}b})", "ab", {}},
    {"hiddenPictureNotShown", R"({\rtf1 a{\v{\pict\pngblip 01}}b})", "ab", {}},
    {"pictureInSkippedGroup", R"({\rtf1 a{\*\unbekannt{\pict\pngblip 01}}b})", "ab", {}},
    {"hugeGoalClamped", R"({\rtf1{\pict\pngblip\picwgoal999999999\picscalex9999999 01}})", "\uFFFC",
     {pic(PictureKind::Png, "\x01", 31680, 0, 10000, 100)}},
    {"unclosedPictureLeavesNoTrace", R"({\rtf1 a{\pict\pngblip 0102)", "a", {}},
};

class RtfPictures : public testing::TestWithParam<PictureRow> {};

TEST_P(RtfPictures, ReadAsTheFileGivesThem)
{
    const PictureRow& row = GetParam();
    const Document d = kld::rtf::parse(row.rtf);
    EXPECT_EQ(kldtest::joinedText(d), row.text);
    // Stops here on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(d.pictures.size(), row.pictures.size());
    for (size_t i = 0; i < row.pictures.size(); ++i) {
        // Adds the picture's index to any failure below, which would otherwise not tell which one
        // differs.
        SCOPED_TRACE("picture " + std::to_string(i));
        EXPECT_EQ(d.pictures[i].kind, row.pictures[i].kind);
        EXPECT_EQ(d.pictures[i].data, row.pictures[i].data);
        EXPECT_EQ(d.pictures[i].width, row.pictures[i].width);
        EXPECT_EQ(d.pictures[i].height, row.pictures[i].height);
        EXPECT_EQ(d.pictures[i].scaleX, row.pictures[i].scaleX);
        EXPECT_EQ(d.pictures[i].scaleY, row.pictures[i].scaleY);
    }
    // A placeholder character in the text must refer to a picture. A run with an index of -1 here
    // would show the character with nothing to draw.
    for (const auto& p : d.paragraphs)
        for (const auto& r : p.runs)
            if (r.text == kld::rtf::kObjectReplacement) {
                EXPECT_GE(r.picture, 0);
            }
}

void PrintTo(const PictureRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfPictures, testing::ValuesIn(kPictureRows), rowName<PictureRow>);

// The picture splits the bold text into three runs. The third one shows that both the bold format
// and the "no picture" value -1 are back after the \pict group closes.
TEST(RtfPictures, PictureRunStandsAloneAndTextAroundKeepsItsFormat)
{
    const Document d = kld::rtf::parse(R"({\rtf1\b a{\pict\pngblip 01}b\par})");
    ASSERT_EQ(d.paragraphs.size(), 1u);
    const auto& runs = d.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[1].picture, 0);
    EXPECT_EQ(runs[2].text, "b");
    EXPECT_TRUE(runs[2].format.bold);
    EXPECT_EQ(runs[2].picture, -1);
}

// ---------------------------------------------------------------------------
// Links.

struct TargetRow {
    const char* name;
    // The plain field instruction as it stands after RTF parsing, so backslashes here introduce
    // field switches and not RTF control words.
    std::string_view instruction;
    std::string target;
};

// An empty target means that the field is no link. The \o switch takes an argument, so "Tipp" has
// to be skipped with it or it would be taken for the target. \l supplies a location, which is
// appended after a "#" and may stand alone. A missing closing quote ends the target at the end of
// the instruction.
const TargetRow kTargetRows[] = {
    {"quoted", R"(HYPERLINK "https://example.org/a b")", "https://example.org/a b"},
    {"unquoted", "HYPERLINK https://example.org", "https://example.org"},
    {"leadingSpaceAndLowerCase", "  hyperlink \"mailto:a@b.de\" ", "mailto:a@b.de"},
    {"tipSkipped", R"(HYPERLINK \o "Tipp" "http://x.de")", "http://x.de"},
    {"locationOnly", R"(HYPERLINK \l "Abschnitt")", "#Abschnitt"},
    {"targetAndLocation", R"(HYPERLINK "http://x.de/s" \l "oben")", "http://x.de/s#oben"},
    {"otherField", "PAGE \\* MERGEFORMAT", ""},
    {"includePictureIsNoLink", R"(INCLUDEPICTURE "http://x.de/b.png")", ""},
    {"empty", "", ""},
    {"unclosedQuote", R"(HYPERLINK "http://x.de)", "http://x.de"},
};

class RtfLinkTarget : public testing::TestWithParam<TargetRow> {};

TEST_P(RtfLinkTarget, FromFieldInstruction)
{
    EXPECT_EQ(kld::rtf::hyperlinkTarget(GetParam().instruction), GetParam().target);
}

void PrintTo(const TargetRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfLinkTarget, testing::ValuesIn(kTargetRows), rowName<TargetRow>);

struct OpenRow {
    const char* name;
    std::string_view target;
    bool opens;
};

const OpenRow kOpenRows[] = {
    {"http", "http://example.org", true},
    {"https", "https://example.org/pfad?x=1#y", true},
    {"httpsUpperCase", "HTTPS://EXAMPLE.ORG", true},
    {"mailto", "mailto:spiel@example.org", true},
    {"mailtoWithoutAddress", "mailto:", false},
    {"mailtoOnlyAt", "mailto:@example.org", false},
    {"httpWithoutHost", "http:///etc/passwd", false},
    {"httpWithoutSlashes", "http:example.org", false},
    {"httpOnlyPort", "http://:80/", false},
    {"file", "file:///etc/passwd", false},
    {"javascript", "javascript:alert(1)", false},
    {"data", "data:text/html,<b>x</b>", false},
    {"relative", "hilfe.html", false},
    {"location", "#Abschnitt", false},
    {"ftp", "ftp://example.org", false},
    {"schemeInPath", "evil:http://example.org", false},
    {"spaceInside", "https://example.org/a b", false},
    {"controlCharacter", "https://example.org/\n", false},
    {"empty", "", false},
};

class RtfLinkOpens : public testing::TestWithParam<OpenRow> {};

TEST_P(RtfLinkOpens, OnlyWebAndMail)
{
    EXPECT_EQ(kld::rtf::isOpenableLink(GetParam().target), GetParam().opens);
}

void PrintTo(const OpenRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfLinkOpens, testing::ValuesIn(kOpenRows), rowName<OpenRow>);

// What a click on a link passes on. A mail link keeps its address and only
// the subject, body, cc and bcc parameters: some mail programs attach a local
// file named by attach= or attachment=, however the name is spelt.
struct OpenedRow {
    const char* name;
    std::string_view target;
    std::string_view opened;  // empty: nothing is opened
};

// Parameter names are percent-decoded and lowercased before comparison: att%61ch is attach and is
// dropped, %73ubject comes out as subject. Values stay as written, as Hallo%20du shows. The parts
// are split at "?", "&" and ";", and "#" ends the link. For "x@y&attach=...&subject=s" the address
// is x@y and only the subject remains, now after a "?". In "a;b@c" the address ends at the
// semicolon, leaving "a" without an "@", so nothing is opened.
const OpenedRow kOpenedRows[] = {
    {"webUnchanged", "https://example.org/pfad?attach=x#y", "https://example.org/pfad?attach=x#y"},
    {"mailAddressOnly", "mailto:spiel@example.org", "mailto:spiel@example.org"},
    {"mailSeveralAddresses", "mailto:a@example.org,b@example.org", "mailto:a@example.org,b@example.org"},
    {"mailKeepsTheFourParameters", "mailto:a@example.org?subject=Held&body=Hallo%20du&cc=c@example.org&bcc=d@example.org",
     "mailto:a@example.org?subject=Held&body=Hallo%20du&cc=c@example.org&bcc=d@example.org"},
    {"attach", "mailto:a@example.org?attach=/home/x/.ssh/id_rsa", "mailto:a@example.org"},
    {"attachment", "mailto:a@example.org?subject=Hi&attachment=~/.gnupg/secring.gpg", "mailto:a@example.org?subject=Hi"},
    {"attachAfterBody", "mailto:a@example.org?body=x&attach=/etc/passwd&cc=c@example.org",
     "mailto:a@example.org?body=x&cc=c@example.org"},
    {"keysInAnyCase", "mailto:a@example.org?Attach=/etc/passwd&SUBJECT=Gruss&Body=b",
     "mailto:a@example.org?subject=Gruss&body=b"},
    {"percentEncodedKey", "mailto:a@example.org?att%61ch=/etc/passwd&%73ubject=s", "mailto:a@example.org?subject=s"},
    {"percentEncodedUpperKey", "mailto:a@example.org?%41TTACHMENT=/etc/passwd", "mailto:a@example.org"},
    {"secondQuestionMark", "mailto:a@example.org?subject=x?attach=/etc/passwd", "mailto:a@example.org?subject=x"},
    {"semicolonParts", "mailto:a@example.org?subject=x;attach=/etc/passwd", "mailto:a@example.org?subject=x"},
    {"emptyParameters", "mailto:a@example.org?&&subject=&attach", "mailto:a@example.org?subject="},
    {"fragmentDropped", "mailto:a@example.org?subject=x#attach=/etc/passwd", "mailto:a@example.org?subject=x"},
    {"toDropped", "mailto:a@example.org?to=b@example.org&subject=x", "mailto:a@example.org?subject=x"},
    {"onlyToIsNoAddress", "mailto:?to=b@example.org", ""},
    {"otherParametersDropped", "mailto:a@example.org?in-reply-to=x&X-Mailer=y&body=z", "mailto:a@example.org?body=z"},
    {"schemeInAnyCase", "MailTo:a@example.org?ATTACH=x", "mailto:a@example.org"},
    // The address ends where a mail program may start the parameters.
    {"semicolonAfterAddress", "mailto:x@y;attach=/etc/passwd", "mailto:x@y"},
    {"ampersandAfterAddress", "mailto:x@y&attach=/etc/passwd&subject=s", "mailto:x@y?subject=s"},
    {"semicolonThenSubject", "mailto:x@y;subject=Gruss", "mailto:x@y?subject=Gruss"},
    {"semicolonBeforeAt", "mailto:a;b@c", ""},
    {"notALink", "file:///etc/passwd", ""},
};

class RtfLinkOpened : public testing::TestWithParam<OpenedRow> {};

TEST_P(RtfLinkOpened, MailLinksCarryNoAttachment)
{
    EXPECT_EQ(kld::rtf::linkToOpen(GetParam().target), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Table, RtfLinkOpened, testing::ValuesIn(kOpenedRows), rowName<OpenedRow>);

struct FieldRow {
    const char* name;
    // An owning string, unlike the views in the other row types, because one row is put together
    // at run time and a view of that temporary would dangle.
    std::string rtf;
    std::string linkOfX;  // target of the run holding "X"; empty: no link
    std::string text;
};

const FieldRow kFieldRows[] = {
    {"libreOffice",
     R"({\rtf1{\field{\*\fldinst HYPERLINK "https://example.org/kld" }{\fldrslt {\cf2\ul X}}}})",
     "https://example.org/kld", "X"},
    {"instructionInGroups", R"({\rtf1{\field{\*\fldinst {\rtlch HYPERLINK} {"mailto:a@b.de"}}{\fldrslt X}}})",
     "mailto:a@b.de", "X"},
    {"oldFormWithoutStar", R"({\rtf1{\field{\fldinst HYPERLINK "http://x.de"}{\fldrslt X}}})", "http://x.de", "X"},
    {"otherFieldNoLink", R"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt X}}})", "", "X"},
    {"textAfterFieldNoLink", R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x.de"}{\fldrslt a}}X})", "", "aX"},
    {"resultWithoutField", R"({\rtf1{\fldrslt X}})", "", "X"},
    {"instructionTooLong",
     "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.de/" + std::string(3000, 'a') + "\"}{\\fldrslt X}}}",
     "http://x.de/" + std::string(2048 - 23, 'a'), "X"},
};

class RtfFieldLinks : public testing::TestWithParam<FieldRow> {};

TEST_P(RtfFieldLinks, ResultCarriesTheLink)
{
    const FieldRow& row = GetParam();
    const Document d = kld::rtf::parse(row.rtf);
    EXPECT_EQ(kldtest::joinedText(d), row.text);
    // Ends up at the last run that contains "X" and points into d, which must stay unchanged while
    // it is used.
    const kld::rtf::Run* x = nullptr;
    for (const auto& p : d.paragraphs)
        for (const auto& r : p.runs)
            if (r.text.find('X') != std::string::npos) x = &r;
    ASSERT_NE(x, nullptr);
    if (row.linkOfX.empty()) {
        // -1 marks a run without a link; other values index the document's list of targets.
        EXPECT_EQ(x->format.link, -1);
    } else {
        // Must stop the test on -1, because the cast to size_t below would turn it into a huge
        // index.
        ASSERT_GE(x->format.link, 0);
        EXPECT_EQ(d.links.at(static_cast<size_t>(x->format.link)), row.linkOfX);
    }
}

void PrintTo(const FieldRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, RtfFieldLinks, testing::ValuesIn(kFieldRows), rowName<FieldRow>);

// The target is about a thousand characters long and the field has 500 results. Storing it once
// per result would let a small file use far more memory than its size.
TEST(RtfFieldLinks, ManyResultsOfOneFieldShareOneTarget)
{
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.de/" + std::string(1000, 'a') + "\"}";
    for (int i = 0; i < 500; ++i) rtf += "{\\fldrslt x}";
    rtf += "}}";
    const Document d = kld::rtf::parse(rtf);
    EXPECT_EQ(d.links.size(), 1u);
}

// A picture run takes its format from the surrounding text like any other, so it carries both
// indices: 0 for the only picture and 0 for the only link.
TEST(RtfFieldLinks, PictureInALinkCarriesIt)
{
    const Document d =
        kld::rtf::parse(R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x.de"}{\fldrslt {\pict\pngblip 01}}}})");
    ASSERT_EQ(d.paragraphs.size(), 1u);
    ASSERT_EQ(d.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(d.paragraphs[0].runs[0].picture, 0);
    EXPECT_EQ(d.paragraphs[0].runs[0].format.link, 0);
}

} // namespace
