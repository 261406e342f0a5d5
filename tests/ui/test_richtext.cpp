// Help texts saved by word processors, as the help window's text area shows
// them: paragraph layout, lists, tables, pictures and links. The fixtures were
// saved by LibreOffice Writer (lists, table, media) and written as WordPad
// writes (wordpad).
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"
#include "platform/vcl/richedit.h"
#include "support/help_texts.h"
#include "../param_print.h"

namespace {

constexpr double kDpi = 96.0;  // twips / 15 = pixels

std::string fixture(const char* name)
{
    std::ifstream in(std::string(KLD_SOURCE_DIR "/tests/fixtures/rtf/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<QTextDocument> documentOf(const std::string& bytes)
{
    auto doc = std::make_unique<QTextDocument>();
    kld::rtf::fillDocument(*doc, kld::rtf::read(bytes), kDpi);
    return doc;
}

// The first block whose text starts with or holds probe.
QTextBlock blockWith(const QTextDocument& doc, const QString& probe)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(probe)) return b;
    return {};
}

// Where the character at offset within block b starts, in document pixels,
// after laying doc out at the given width.
double xOf(QTextDocument& doc, const QTextBlock& b, int offset)
{
    doc.documentLayout()->blockBoundingRect(b);  // lays the block out
    const QTextLayout* layout = b.layout();
    const QTextLine line = layout->lineForTextPosition(offset);
    return layout->position().x() + line.cursorToX(offset);
}

// ---------------------------------------------------------------------------
// Paragraph layout.

struct BlockRow {
    const char* name;
    const char* file;
    const char* probe;
    double top, bottom, left, right, indent;  // pixels
    int lineHeightType;
    double lineHeight;
};

const BlockRow kBlockRows[] = {
    {"spacingBeforeAfter", "lists.rtf", "Absatz mit Abstand", 283 / 15.0, 170 / 15.0, 0, 0, 0,
     QTextBlockFormat::SingleHeight, 0},
    {"doubleLineSpacing", "lists.rtf", "Doppelter Zeilenabstand", 0, 283 / 15.0, 0, 0, 0,
     QTextBlockFormat::ProportionalHeight, 200},
    {"indentsLeftRightHanging", "lists.rtf", "Eingerückt", 0, 283 / 15.0, 1134 / 15.0, 567 / 15.0, -567 / 15.0,
     QTextBlockFormat::SingleHeight, 0},
    {"bulletItem", "lists.rtf", "Erster Punkt", 0, 0, 709 / 15.0, 0, -283 / 15.0, QTextBlockFormat::SingleHeight, 0},
    {"numberedItem", "lists.rtf", "Zwei", 0, 283 / 15.0, 709 / 15.0, 0, -283 / 15.0, QTextBlockFormat::SingleHeight,
     0},
    {"wordpadBullet", "wordpad.rtf", "Mut", 0, 200 / 15.0, 48, 0, -24, QTextBlockFormat::ProportionalHeight,
     276 * 100 / 240.0},
    {"wordpadNumber", "wordpad.rtf", "Erster Schritt", 0, 200 / 15.0, 48, 0, -24,
     QTextBlockFormat::ProportionalHeight, 276 * 100 / 240.0},
    {"wordpadPlainParagraph", "wordpad.rtf", "Ende.", 0, 200 / 15.0, 0, 0, 0, QTextBlockFormat::ProportionalHeight,
     276 * 100 / 240.0},
};

class RichTextBlocks : public testing::TestWithParam<BlockRow> {};

TEST_P(RichTextBlocks, LaidOutAsTheWordProcessorSaved)
{
    const BlockRow& row = GetParam();
    const auto doc = documentOf(fixture(row.file));
    const QTextBlock b = blockWith(*doc, QString::fromUtf8(row.probe));
    ASSERT_TRUE(b.isValid()) << doc->toPlainText().toStdString();
    const QTextBlockFormat f = b.blockFormat();
    EXPECT_NEAR(f.topMargin(), row.top, 0.01);
    EXPECT_NEAR(f.bottomMargin(), row.bottom, 0.01);
    EXPECT_NEAR(f.leftMargin(), row.left, 0.01);
    EXPECT_NEAR(f.rightMargin(), row.right, 0.01);
    EXPECT_NEAR(f.textIndent(), row.indent, 0.01);
    EXPECT_EQ(f.lineHeightType(), row.lineHeightType);
    if (row.lineHeightType != QTextBlockFormat::SingleHeight) {
        EXPECT_NEAR(f.lineHeight(), row.lineHeight, 0.01);
    }
}

void PrintTo(const BlockRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Fixtures, RichTextBlocks, testing::ValuesIn(kBlockRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The marker hangs at the first-line indent; the text after its tab starts
// where the item's other lines start, at the left indent.
struct ListRow {
    const char* name;
    const char* file;
    const char* item;   // text after the marker
    double textX;       // pixels from the block's left edge of the text area
};

const ListRow kListRows[] = {
    {"libreOfficeBullet", "lists.rtf", "Erster Punkt", 709 / 15.0},
    {"libreOfficeNumber", "lists.rtf", "Eins", 709 / 15.0},
    {"wordpadBullet", "wordpad.rtf", "Mut", 48},
    {"wordpadNumber", "wordpad.rtf", "Zweiter Schritt", 48},
};

class RichTextLists : public testing::TestWithParam<ListRow> {};

TEST_P(RichTextLists, TextAfterTheMarkerStartsAtTheLeftIndent)
{
    const ListRow& row = GetParam();
    const auto doc = documentOf(fixture(row.file));
    doc->setDocumentMargin(0);
    doc->setTextWidth(600);
    const QString item = QString::fromUtf8(row.item);
    const QTextBlock b = blockWith(*doc, item);
    ASSERT_TRUE(b.isValid());
    const int offset = static_cast<int>(b.text().indexOf(item));
    ASSERT_GT(offset, 0) << "the marker comes first";
    EXPECT_EQ(b.text().at(offset - 1), QChar('\t'));
    EXPECT_NEAR(xOf(*doc, b, offset), row.textX, 2.0);
    // The marker itself sits at the hanging first-line indent.
    EXPECT_NEAR(xOf(*doc, b, 0), b.blockFormat().leftMargin() + b.blockFormat().textIndent(), 2.0);
}

void PrintTo(const ListRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Fixtures, RichTextLists, testing::ValuesIn(kListRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Tables.

QTextTable* firstTable(QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

QString cellText(const QTextTable* t, int row, int column)
{
    const QTextTableCell cell = t->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar(0x2029), QChar('\n'));
}

TEST(RichTextTable, LibreOfficeTableWithGridWidthsAndAlignment)
{
    const auto doc = documentOf(fixture("table.rtf"));
    QTextTable* t = firstTable(*doc);
    ASSERT_NE(t, nullptr) << doc->toPlainText().toStdString();
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 2);
    EXPECT_EQ(cellText(t, 0, 0), "Wert");
    EXPECT_EQ(cellText(t, 0, 1), "Zahl");
    EXPECT_EQ(cellText(t, 1, 0), "KK");
    // The nested table as readable text in order, inside the outer cell.
    EXPECT_EQ(cellText(t, 1, 1), "12\ninnen A\tinnen B\n");

    // Column widths from \cellx.
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_NEAR(widths[0].rawValue(), 620 / 15.0, 0.01);
    EXPECT_NEAR(widths[1].rawValue(), (2078 - 620) / 15.0, 0.01);
    EXPECT_TRUE(t->format().borderCollapse());

    // Cell text alignment.
    EXPECT_EQ(t->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(t->cellAt(1, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // Borders as the file draws them: the first row has its top line, the
    // second none (the row above draws it), hairlines are one pixel.
    const QTextTableCellFormat c00 = t->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(c00.topBorder(), 1.0);
    EXPECT_DOUBLE_EQ(c00.leftBorder(), 1.0);
    EXPECT_DOUBLE_EQ(c00.bottomBorder(), 1.0);
    EXPECT_EQ(c00.verticalAlignment(), QTextCharFormat::AlignMiddle);
    EXPECT_NEAR(c00.leftPadding(), 60 / 15.0, 0.01);
    const QTextTableCellFormat c10 = t->cellAt(1, 0).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(c10.topBorder(), 0.0);
    EXPECT_DOUBLE_EQ(c10.bottomBorder(), 1.0);

    // The paragraph after the table is outside it.
    const QTextBlock after = blockWith(*doc, "Danach.");
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(QTextCursor(after).currentTable(), nullptr);
}

std::vector<QTextTable*> tablesOf(QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
    return tables;
}

// Each row gets the cells it defines: a row of one cell after a row of three
// is a table of its own, not a row of three with two made-up cells. (A line
// spacing of their own keeps cells of one line a table.)
TEST(RichTextTable, RowsOfDifferentLengthAndTextAround)
{
    const auto doc = documentOf(
        R"({\rtf1 vorher\par\trowd\cellx1500\cellx3000\cellx4500\intbl\sl300 a\cell b\cell c\cell\row)"
        R"(\trowd\cellx1500\intbl\sl300 d\cell\row\pard nachher\par})");
    const std::vector<QTextTable*> tables = tablesOf(*doc);
    ASSERT_EQ(tables.size(), 2u);
    QTextTable* t = tables[0];
    EXPECT_EQ(t->rows(), 1);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(cellText(t, 0, 2), "c");
    EXPECT_EQ(tables[1]->rows(), 1);
    EXPECT_EQ(tables[1]->columns(), 1);
    EXPECT_EQ(cellText(tables[1], 0, 0), "d");
    EXPECT_EQ(doc->begin().text(), "vorher");
    EXPECT_EQ(doc->lastBlock().text(), "nachher");
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    for (const QTextLength& w : widths) EXPECT_NEAR(w.rawValue(), 100, 0.01);
}

TEST(RichTextTable, TableAtTheVeryStartAndTwoTablesInARow)
{
    const auto doc = documentOf(
        R"({\rtf1\trowd\cellx1500\intbl\sl300 a\cell\row\pard\par\trowd\cellx1500\intbl\sl300 b\cell\row})");
    std::vector<QTextTable*> tables;
    for (QTextFrame* f : doc->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(cellText(tables[0], 0, 0), "a");
    EXPECT_EQ(cellText(tables[1], 0, 0), "b");
}

// Word processors keep the space after a cell's last paragraph inside the
// cell; Qt's layout drops a cell's last bottom margin, so it goes into the
// cell's padding.
TEST(RichTextTable, SpaceAfterTheLastParagraphOfACellCounts)
{
    // A cell of one line is shown as a line at tab stops; one of a line
    // spacing of its own as a cell of a table.
    for (const char* spacing : {"", "\\sl300"}) {
        SCOPED_TRACE(spacing);
        const auto plain = documentOf(std::string(R"({\rtf1\trowd\cellx1500\intbl)") + spacing + R"( x\cell\row\pard z\par})");
        const auto spaced =
            documentOf(std::string(R"({\rtf1\trowd\cellx1500\intbl\sa600)") + spacing + R"( x\cell\row\pard z\par})");
        const auto below = [](QTextDocument& d) {
            d.setTextWidth(400);
            return d.documentLayout()->blockBoundingRect(blockWith(d, "z")).top();
        };
        EXPECT_NEAR(below(*spaced) - below(*plain), 600 / 15.0, 1.0);
    }
}

// Each paragraph lands in the cell it names, whether the cells come one after
// the other, with empty cells between them, or with several paragraphs in one;
// each cell keeps its own borders and padding, also where many rows repeat
// the same cell definitions.
TEST(RichTextTable, ParagraphsLandInTheirCellsAndCellsKeepTheirOwnFormats)
{
    std::string rtf = R"({\rtf1\trowd\trgaph60\clbrdrl\brdrs\brdrw15\cellx1500\clvertalb\cellx3000\cellx4500)"
                      R"(\intbl\sa300 a1\par a2\cell\qr b\cell\cell\row)"
                      R"(\trowd\trgaph60\cellx1500\cellx3000\cellx4500\pard\intbl\cell\cell c\cell\row)";
    for (int i = 0; i < 20; ++i)
        rtf += R"(\trowd\trgaph60\clbrdrl\brdrs\brdrw15\cellx1500\clvertalb\cellx3000\cellx4500)"
               R"(\pard\intbl l\cell\pard\intbl m\cell\pard\intbl\sa150 r\cell\row)";
    rtf += R"(\pard danach\par})";
    const auto doc = documentOf(rtf);
    QTextTable* t = firstTable(*doc);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows(), 22);
    ASSERT_EQ(t->columns(), 3);
    EXPECT_EQ(cellText(t, 0, 0), "a1\na2");
    EXPECT_EQ(cellText(t, 0, 1), "b");
    EXPECT_EQ(cellText(t, 0, 2), "");
    EXPECT_EQ(cellText(t, 1, 0), "");
    EXPECT_EQ(cellText(t, 1, 1), "");
    EXPECT_EQ(cellText(t, 1, 2), "c");
    EXPECT_EQ(t->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    for (int r = 2; r < 22; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cellText(t, r, 0), "l");
        EXPECT_EQ(cellText(t, r, 1), "m");
        EXPECT_EQ(cellText(t, r, 2), "r");
        const QTextTableCellFormat left = t->cellAt(r, 0).format().toTableCellFormat();
        EXPECT_DOUBLE_EQ(left.leftBorder(), 1.0);
        EXPECT_NEAR(left.leftPadding(), 60 / 15.0, 0.01);
        const QTextTableCellFormat middle = t->cellAt(r, 1).format().toTableCellFormat();
        EXPECT_DOUBLE_EQ(middle.leftBorder(), 0.0);
        EXPECT_EQ(middle.verticalAlignment(), QTextCharFormat::AlignBottom);
        // The space after the cell's last paragraph, in this cell only.
        EXPECT_NEAR(t->cellAt(r, 2).format().toTableCellFormat().bottomPadding(), 150 / 15.0, 0.01);
        EXPECT_DOUBLE_EQ(middle.bottomPadding(), 0.0);
    }
    // The first cell's last paragraph has its space after, the second none.
    EXPECT_NEAR(t->cellAt(0, 0).format().toTableCellFormat().bottomPadding(), 300 / 15.0, 0.01);
    EXPECT_DOUBLE_EQ(t->cellAt(1, 0).format().toTableCellFormat().bottomPadding(), 0.0);
    const QTextBlock after = blockWith(*doc, "danach");
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(QTextCursor(after).currentTable(), nullptr);
}

// The runs of dark pixels along a line of the picture: where each starts and
// how many pixels it is thick.
struct DarkRun {
    int at, thick;
};
std::vector<DarkRun> darkRuns(const QImage& shot, QPoint from, QPoint step, int count)
{
    std::vector<DarkRun> runs;
    QPoint p = from;
    for (int i = 0; i < count; ++i, p += step) {
        const bool dark = shot.valid(p) && qGray(shot.pixel(p)) < 128;
        if (dark && (runs.empty() || runs.back().at + runs.back().thick != i))
            runs.push_back({i, 1});
        else if (dark)
            ++runs.back().thick;
    }
    return runs;
}

// What the text area shows of a help text, once it is laid out.
QImage shown(const std::string& rtf, int width, int height)
{
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, width, height);
    area.show();
    area.LoadFromBytes(rtf);
    while (area.Loading() || area.LayingOut()) QApplication::processEvents();
    return area.viewport()->grab().toImage();
}

// A table whose cells all have the same single border, as word processors
// save most tables, shows one line of that width between neighbouring cells
// and around the table, at the column edges the file gives; as do tables
// whose cells have borders of their own, on some sides only.
struct GridRow {
    const char* name;
    const char* cellBorders;  // of each cell, before its \cellx
    std::vector<int> columnLines;  // pixels from the first vertical line
    int rowLines;
};
class RichTextGrid : public testing::TestWithParam<GridRow> {};
const GridRow kGridRows[] = {
    {"SameBorderEverywhere", R"(\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrb\brdrs\brdrw15\clbrdrr\brdrs\brdrw15)",
     {0, 200, 400, 600}, 4},
    {"HairlinesEverywhere", R"(\clbrdrt\brdrhair\clbrdrl\brdrhair\clbrdrb\brdrhair\clbrdrr\brdrhair)",
     {0, 200, 400, 600}, 4},
    {"OnlyLeftAndTop", R"(\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15)", {0, 200, 400}, 3},
};

TEST_P(RichTextGrid, OneLineBetweenNeighbouringCells)
{
    const GridRow& row = GetParam();
    std::string rtf = R"({\rtf1\ansi )";
    for (int r = 0; r < 3; ++r) {
        rtf += R"(\trowd\trgaph108)";
        for (int c = 1; c <= 3; ++c) rtf += row.cellBorders + std::string(R"(\cellx)") + std::to_string(c * 3000);
        rtf += R"(\pard\intbl a\cell b\cell c\cell\row)";
    }
    rtf += R"(\pard danach\par})";
    const QImage shot = shown(rtf, 700, 300);
    if (qEnvironmentVariableIsSet("KLD_DUMP")) shot.save(QString("/tmp/grid_%1.png").arg(row.name));

    // Down the middle of the first column, right of its letter: the lines
    // between the rows, each one pixel thick.
    const std::vector<DarkRun> across = darkRuns(shot, {100, 0}, {0, 1}, shot.height());
    ASSERT_EQ(static_cast<int>(across.size()), row.rowLines);
    for (const DarkRun& run : across) EXPECT_EQ(run.thick, 1) << "at y " << run.at;

    // Along the middle of the second row: the lines between the columns,
    // one pixel thick each, every 3,000 twips (200 pixels) from the table's
    // left edge; the letters lie 7 pixels (108 twips) right of them.
    const int y = (across[1].at + across[2].at) / 2;
    const std::vector<DarkRun> down = darkRuns(shot, {0, y}, {1, 0}, shot.width());
    ASSERT_FALSE(down.empty());
    std::vector<DarkRun> lines;
    for (const DarkRun& run : down) {
        const int off = (run.at - down.front().at + 1) % 200;
        if (off <= 2) lines.push_back(run);
    }
    ASSERT_EQ(lines.size(), row.columnLines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].at - lines.front().at, row.columnLines[i], 1) << "line " << i;
        EXPECT_EQ(lines[i].thick, 1) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Borders, RichTextGrid, testing::ValuesIn(kGridRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A table of cells of one line each is shown as lines at tab stops, its
// grounds and borders drawn by the text area: its lines and letters stand
// where they stand when the same table is laid out as cells (which an
// indent of a twip makes it), within a pixel. Each cell's text keeps its
// alignment, padding and the space after it; each cell its ground.
struct GridLinesCase {
    const char* name;
    const char* cell;       // before each \cellx
    const char* paragraph;  // each cell's paragraph format
    const char* ground = "";  // of the middle cell of every other row
};
class RichTextGridLines : public testing::TestWithParam<GridLinesCase> {};
const GridLinesCase kGridLines[] = {
    {"AsAWordProcessorSavesIt",
     R"(\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrb\brdrs\brdrw15\clbrdrr\brdrs\brdrw15)"
     R"(\clpadl55\clpadfl3\clpadt55\clpadft3\clpadb55\clpadfb3\clpadr55\clpadfr3)",
     ""},
    {"ThickLinesAndSpaceAfter",
     R"(\clbrdrt\brdrs\brdrw45\clbrdrl\brdrs\brdrw45\clbrdrb\brdrs\brdrw45\clbrdrr\brdrs\brdrw45)", R"(\sa120)"},
    {"Centred", R"(\clbrdrt\brdrhair\clbrdrl\brdrhair\clbrdrb\brdrhair\clbrdrr\brdrhair)", R"(\qc)"},
    {"RightAligned", R"(\clbrdrt\brdrhair\clbrdrl\brdrhair\clbrdrb\brdrhair\clbrdrr\brdrhair)", R"(\qr)"},
    {"DoubleLineSpacing", R"(\clbrdrt\brdrhair\clbrdrl\brdrhair\clbrdrb\brdrhair\clbrdrr\brdrhair)", R"(\sl480\slmult1)"},
    {"GreyGrounds", R"(\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrb\brdrs\brdrw15\clbrdrr\brdrs\brdrw15)"
                    R"(\clpadt55\clpadft3\clpadb55\clpadfb3)", "", R"(\clcbpat2)"},
};

TEST_P(RichTextGridLines, StandWhereTheCellsWould)
{
    const GridLinesCase& c = GetParam();
    const auto text = [&](bool asCells) {
        std::string rtf = R"({\rtf1\ansi{\colortbl;\red255\green255\blue255;\red160\green160\blue160;}vorher\par )";
        for (int r = 0; r < 8; ++r) {
            rtf += R"(\trowd\trgaph108\trleft200)";
            for (int col = 1; col <= 3; ++col)
                rtf += c.cell + std::string(col == 2 && r % 2 == 0 ? c.ground : "") + R"(\cellx)" +
                       std::to_string(200 + col * 2400);
            for (int col = 1; col <= 3; ++col)
                rtf += R"(\pard\intbl)" + std::string(c.paragraph) + (asCells ? R"(\li1)" : "") + " " +
                       std::string(1, char('a' + r)) +
                       std::to_string(col) + (col == 2 ? " Wort" : "") + R"(\cell)";
            rtf += R"(\row)";
        }
        return rtf + R"(\pard danach\par})";
    };
    const auto gridRows = [](const QTextDocument& d) {
        int n = 0;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) n += b.blockFormat().hasProperty(kld::rtf::kGridWidth);
        return n;
    };
    const auto lines = documentOf(text(false));
    const auto cells = documentOf(text(true));
    EXPECT_EQ(gridRows(*lines), 8);
    EXPECT_EQ(tablesOf(*lines).size(), 0u);
    EXPECT_EQ(gridRows(*cells), 0);
    EXPECT_EQ(tablesOf(*cells).size(), 1u);

    // The borders: rows dark across most of the table, columns dark down
    // most of it; and within each cell the box of its letters.
    struct Seen {
        std::vector<std::pair<int, int>> across, down;  // first and last pixel of each line
        std::vector<QRect> letters;
        long long ground = 0;  // pixels of the grey ground
    };
    const auto runs = [](const std::vector<int>& at) {
        std::vector<std::pair<int, int>> out;
        for (const int i : at) {
            if (!out.empty() && out.back().second + 1 == i)
                out.back().second = i;
            else
                out.emplace_back(i, i);
        }
        return out;
    };
    const auto look = [&](const QImage& shot) {
        Seen seen;
        const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
        std::vector<int> rows;
        for (int y = 0; y < shot.height(); ++y) {
            int n = 0;
            for (int x = 0; x < shot.width(); ++x) {
                n += dark(x, y);
                seen.ground += qGray(shot.pixel(x, y)) == 160;
            }
            if (n > 400) rows.push_back(y);
        }
        seen.across = runs(rows);
        if (seen.across.size() < 2) return seen;
        const int top = seen.across.front().first;
        const int bottom = seen.across.back().second;
        std::vector<int> columns;
        for (int x = 0; x < shot.width(); ++x) {
            int n = 0;
            for (int y = top; y <= bottom; ++y) n += dark(x, y);
            if (n > (bottom - top) * 9 / 10) columns.push_back(x);
        }
        seen.down = runs(columns);
        for (std::size_t r = 0; r + 1 < seen.across.size(); ++r)
            for (std::size_t col = 0; col + 1 < seen.down.size(); ++col) {
                QRect box;
                for (int y = seen.across[r].second + 1; y < seen.across[r + 1].first; ++y)
                    for (int x = seen.down[col].second + 1; x < seen.down[col + 1].first; ++x)
                        if (dark(x, y)) box |= QRect(x, y, 1, 1);
                seen.letters.push_back(box);
            }
        return seen;
    };
    const Seen a = look(shown(text(false), 700, 400));
    const Seen b = look(shown(text(true), 700, 400));
    const auto same = [](const std::vector<std::pair<int, int>>& x, const std::vector<std::pair<int, int>>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::abs(x[i].first - y[i].first) > 1 || std::abs(x[i].second - y[i].second) > 1) return false;
        return true;
    };
    EXPECT_GE(b.across.size(), 5u);
    EXPECT_GE(b.down.size(), 4u);
    EXPECT_TRUE(same(a.across, b.across)) << ::testing::PrintToString(a.across) << " " << ::testing::PrintToString(b.across);
    EXPECT_TRUE(same(a.down, b.down)) << ::testing::PrintToString(a.down) << " " << ::testing::PrintToString(b.down);
    // The grounds cover as much, within a pixel's line around each cell.
    EXPECT_NEAR(a.ground, b.ground, 4 * 2 * (160 + 30)) << "pixels of ground";
    if (*c.ground) EXPECT_GT(b.ground, 4 * 150 * 20);
    ASSERT_EQ(a.letters.size(), b.letters.size());
    for (std::size_t i = 0; i < a.letters.size(); ++i) {
        const QRect& x = a.letters[i];
        const QRect& y = b.letters[i];
        EXPECT_FALSE(y.isEmpty()) << "cell " << i;
        EXPECT_TRUE(std::abs(x.left() - y.left()) <= 1 && std::abs(x.right() - y.right()) <= 1 &&
                    std::abs(x.top() - y.top()) <= 1 && std::abs(x.bottom() - y.bottom()) <= 1)
            << "cell " << i << ": letters at " << x.x() << "," << x.y() << " " << x.width() << "x" << x.height()
            << " as lines, " << y.x() << "," << y.y() << " " << y.width() << "x" << y.height() << " as cells";
    }
}

// While the text is laid out again after a change of width, the rows in
// view keep their borders, where they stand once the layout is done.
TEST(RichTextGridLines, BordersStayWhileTheTextIsLaidOutAgain)
{
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 700, 300);
    area.show();
    area.LoadFromBytes(kldtest::helptexts::writerTable(300, 5));
    while (area.Loading() || area.LayingOut()) QApplication::processEvents();
    // The rows of the view dark across most of it: the borders between rows.
    const auto rowLines = [&] {
        const QImage shot = area.viewport()->grab().toImage();
        std::vector<DarkRun> lines;
        for (int y = 0; y < shot.height(); ++y) {
            int n = 0;
            for (int x = 0; x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) < 128;
            if (n > shot.width() * 3 / 4) lines.push_back({y, 1});
        }
        return lines;
    };
    area.resize(500, 300);
    // What the rows in view look like after each turn of the layout.
    std::vector<std::vector<DarkRun>> during;
    while (area.LayingOut() && during.size() < 1000) {
        QApplication::processEvents();
        if (area.LayingOut()) during.push_back(rowLines());
    }
    const std::vector<DarkRun> after = rowLines();
    if (qEnvironmentVariableIsSet("KLD_DUMP")) area.viewport()->grab().toImage().save("/tmp/borders_after.png");
    ASSERT_GE(after.size(), 8u);
    ASSERT_FALSE(during.empty());
    for (std::size_t turn = 0; turn < during.size(); ++turn) {
        ASSERT_EQ(during[turn].size(), after.size()) << "borders after turn " << turn;
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(during[turn][i].at, after[i].at) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, RichTextGridLines, testing::ValuesIn(kGridLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of different cells are lines with the tab stops of their own cells,
// the text before and after the table in blocks of its own. The rows' text
// is their cells' text after a tab each, as it is copied.
TEST(RichTextGridLines, EachRowHasItsOwnCells)
{
    const auto doc = documentOf(
        R"({\rtf1 vorher\par\trowd\cellx1500\cellx3000\cellx4500\intbl a\cell b\cell c\cell\row)"
        R"(\trowd\cellx1500\intbl d\cell\row\pard nachher\par})");
    QStringList texts;
    std::vector<QList<qreal>> edges;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        texts << b.text();
        if (b.blockFormat().hasProperty(kld::rtf::kGridEdges))
            edges.push_back(b.blockFormat().property(kld::rtf::kGridEdges).value<QList<qreal>>());
        // Without borders, no lines are drawn.
        EXPECT_FALSE(b.blockFormat().hasProperty(kld::rtf::kGridWidth));
    }
    EXPECT_EQ(texts, QStringList({"vorher", "\ta\tb\tc", "\td", "nachher"}));
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0], QList<qreal>({0, 100, 200, 300}));
    EXPECT_EQ(edges[1], QList<qreal>({0, 100}));
}

// A long table is checked some 2,000 cells at a time; its rows go on as
// one: a bottom border only under the last, the same room between all.
TEST(RichTextGridLines, ALongTableGoesOnAsOne)
{
    std::string rtf = R"({\rtf1 )";
    for (int r = 0; r < 1500; ++r)
        rtf += R"(\trowd\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrb\brdrs\brdrw15\clbrdrr\brdrs\brdrw15)"
               R"(\clpadt55\clpadft3\cellx3000\clbrdrt\brdrs\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrb\brdrs\brdrw15)"
               R"(\clbrdrr\brdrs\brdrw15\clpadt55\clpadft3\cellx6000\pard\intbl Zeile )" +
               std::to_string(r) + R"(\cell Spalte 2\cell\row)";
    const auto doc = documentOf(rtf + R"(\pard nachher\par})");
    int rows = 0;
    int last = 0;
    std::set<double> between;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().hasProperty(kld::rtf::kGridWidth)) continue;
        if (rows++ > 0) between.insert(b.blockFormat().topMargin());
        last += b.blockFormat().boolProperty(kld::rtf::kGridLast);
    }
    EXPECT_EQ(rows, 1500);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(between.size(), 1u);
}

// A cell whose text does not fit its width, one of two paragraphs, one with
// a tab or a picture, keeps the table laid out as cells.
TEST(RichTextGridLines, CellsThatNeedMoreThanALineStayCells)
{
    for (const char* cell : {"ein Wort, das breiter ist als seine Spalte", "a\\par b", "a\\tab b"}) {
        SCOPED_TRACE(cell);
        const auto doc = documentOf(std::string(R"({\rtf1\trowd\cellx1500\cellx3000\intbl x\cell )") + cell +
                                    R"(\cell\row\pard nachher\par})");
        EXPECT_NE(firstTable(*doc), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Pictures.

struct ImageSeen {
    QString name;
    double width, height;
};

std::vector<ImageSeen> imagesOf(const QTextDocument& doc)
{
    std::vector<ImageSeen> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                out.push_back({f.name(), f.width(), f.height()});
            }
    return out;
}

TEST(RichTextPictures, PngAndJpegShownAtTheirSizeMetafilesLeaveNoTrace)
{
    const auto doc = documentOf(fixture("media.rtf"));
    const std::vector<ImageSeen> images = imagesOf(*doc);
    ASSERT_EQ(images.size(), 2u);
    // 180 twips wide, scaled to 400 %: 720 twips, 48 pixels.
    EXPECT_NEAR(images[0].width, 48, 0.01);
    EXPECT_NEAR(images[0].height, 24, 0.01);
    EXPECT_NEAR(images[1].width, 12, 0.01);
    EXPECT_NEAR(images[1].height, 6, 0.01);
    for (const ImageSeen& i : images) {
        const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(i.name)).value<QImage>();
        EXPECT_EQ(image.size(), QSize(12, 6)) << i.name.toStdString();
    }
    // The metafile copies for old readers add nothing.
    EXPECT_EQ(blockWith(*doc, "Bild:").text(), QString("Bild: %1 und %1.").arg(QChar(0xFFFC)));
}

TEST(RichTextPictures, RepeatedPictureHeldOnceEachAtItsOwnSize)
{
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000002000000010803000000c3fc8fb800000003504c54453060c07d88715d"
        "0000000b4944415408d763606000000003000120d594c70000000049454e44ae426082";
    const auto doc = documentOf("{\\rtf1{\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png +
                                "}{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + png +
                                "}{\\pict\\pngblip 0102}{\\pict\\pngblip 0102}}");
    const auto images = imagesOf(*doc);
    ASSERT_EQ(images.size(), 2u) << "the undecodable ones leave no trace";
    EXPECT_EQ(images[0].name, images[1].name);
    EXPECT_NEAR(images[0].width, 20, 0.01);
    EXPECT_NEAR(images[1].width, 40, 0.01);
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(images[0].name)).value<QImage>().size(), QSize(2, 1));
}

TEST(RichTextPictures, UndecodablePictureLeavesNoTrace)
{
    const auto doc = documentOf(R"({\rtf1 a{\pict\pngblip\picwgoal300 0102030405}b})");
    EXPECT_TRUE(imagesOf(*doc).empty());
    EXPECT_EQ(doc->toPlainText(), "ab");
}

TEST(RichTextPictures, PictureWithoutGoalShowsAtItsOwnSizeScaled)
{
    QImage img(10, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
    }
    const std::string rtf = "{\\rtf1{\\pict\\pngblip\\picscalex200\\picscaley50 " + png.toHex().toStdString() + "}}";
    const auto doc = documentOf(rtf);
    const auto images = imagesOf(*doc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0].width, 20, 0.01);
    EXPECT_NEAR(images[0].height, 2, 0.01);
}

// ---------------------------------------------------------------------------
// Links.

struct LinkSeen {
    QString text, href;
    bool operator==(const LinkSeen&) const = default;
};

void PrintTo(const LinkSeen& l, std::ostream* os)
{
    *os << "{'" << l.text.toStdString() << "' -> '" << l.href.toStdString() << "'}";
}

std::vector<LinkSeen> linksOf(const QTextDocument& doc)
{
    std::vector<LinkSeen> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor()) out.push_back({it.fragment().text(), f.anchorHref()});
        }
    return out;
}

TEST(RichTextLinks, FieldsBecomeAnchorsThatLookLikeLinks)
{
    const auto doc = documentOf(fixture("media.rtf"));
    const std::vector<LinkSeen> expected = {
        {"Verweis", "https://example.org/kld"},
        {"Post", "mailto:spiel@example.org"},
        {"Datei", "file:///etc/passwd"},
    };
    EXPECT_EQ(linksOf(*doc), expected);
    const QTextBlock b = blockWith(*doc, "Verweis");
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) {
            EXPECT_TRUE(it.fragment().charFormat().fontUnderline());
        }
}

TEST(RichTextLinks, TextThatLooksLikeMarkupStaysText)
{
    const auto doc = documentOf(R"({\rtf1 <a href="https://x.de">x</a> <img src="y.png"> &amp;})");
    EXPECT_EQ(doc->toPlainText(), R"(<a href="https://x.de">x</a> <img src="y.png"> &amp;)");
    EXPECT_TRUE(linksOf(*doc).empty());
    EXPECT_TRUE(imagesOf(*doc).empty());
}

// The text area opens a clicked link only when it is a web or mail link.
class RichEditLinks : public testing::Test {
protected:
    void SetUp() override
    {
        opened.clear();
        vcl::TRichEdit::SetLinkOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
        parent = std::make_unique<QWidget>();
        parent->resize(500, 300);
        edit = new vcl::TRichEdit(parent.get(), "RichEdit1", 0, 0, 500, 300);
    }
    void TearDown() override
    {
        parent.reset();
        vcl::TRichEdit::SetLinkOpener(nullptr);
    }
    // The middle of the first character of probe, in viewport pixels.
    QPoint pointOf(const QString& probe)
    {
        const int at = static_cast<int>(edit->toPlainText().indexOf(probe));
        EXPECT_GE(at, 0);
        QTextCursor c(edit->document());
        c.setPosition(at + 1);
        const QRect r = edit->cursorRect(c);
        return QPoint(r.left() - 2, r.center().y());
    }
    std::vector<QString> opened;
    std::unique_ptr<QWidget> parent;
    vcl::TRichEdit* edit = nullptr;
};

struct ClickRow {
    const char* name;
    const char* probe;
    const char* opens;  // nullptr: nothing opens
};

const ClickRow kClickRows[] = {
    {"https", "Verweis", "https://example.org/kld"},
    {"mailto", "Post", "mailto:spiel@example.org"},
    {"file", "Datei", nullptr},
    {"plainText", "Bild", nullptr},
};

class RichEditClicks : public RichEditLinks, public testing::WithParamInterface<ClickRow> {};

TEST_P(RichEditClicks, OpenOnlyWebAndMailLinks)
{
    edit->LoadFromBytes(fixture("media.rtf"));
    parent->show();
    QApplication::processEvents();
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(GetParam().probe));
    QApplication::processEvents();
    if (GetParam().opens) {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], GetParam().opens);
    } else {
        EXPECT_TRUE(opened.empty()) << opened.front().toStdString();
    }
    EXPECT_TRUE(edit->isReadOnly());
}

void PrintTo(const ClickRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Fixtures, RichEditClicks, testing::ValuesIn(kClickRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RichEditLinks, DragFromALinkSelectsAndOpensNothing)
{
    edit->LoadFromBytes(fixture("media.rtf"));
    parent->show();
    QApplication::processEvents();
    const QPoint from = pointOf("Verweis");
    QTest::mousePress(edit->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(edit->viewport(), from + QPoint(60, 0));
    QTest::mouseRelease(edit->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
    QApplication::processEvents();
    EXPECT_TRUE(opened.empty());
}

struct ActivateRow {
    const char* name;
    const char* target;
    bool opens;
};

const ActivateRow kActivateRows[] = {
    {"http", "http://example.org/", true},
    {"https", "https://example.org/a?b=c", true},
    {"mailto", "mailto:a@example.org", true},
    {"file", "file:///etc/passwd", false},
    {"javascript", "javascript:alert(1)", false},
    {"relative", "anleitung.html", false},
    {"location", "#oben", false},
    {"ftp", "ftp://example.org/", false},
    {"smb", "smb://server/share", false},
    {"empty", "", false},
};

class RichEditActivate : public RichEditLinks, public testing::WithParamInterface<ActivateRow> {};

TEST_P(RichEditActivate, OpensThroughTheHookOrNotAtAll)
{
    edit->ActivateLink(QString::fromUtf8(GetParam().target));
    EXPECT_EQ(opened.size(), GetParam().opens ? 1u : 0u);
}

void PrintTo(const ActivateRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Targets, RichEditActivate, testing::ValuesIn(kActivateRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A page on a dark desktop: rich text keeps its author's colours on a light
// page, as a word processor shows it; plain text follows the desktop.
struct PaletteRow {
    const char* name;
    const char* bytes;
    QColor ground;   // most of the text area
    QColor ink;      // of the letters, at least some of them
    QColor missing;  // nowhere
};

void PrintTo(const PaletteRow& r, std::ostream* os) { *os << r.name; }

// Not a grey, so that no edge of black letters on white looks like it.
const QColor kDarkGround(48, 20, 40);
const QColor kLightText(235, 235, 235);

const PaletteRow kPaletteRows[] = {
    // The shipped help's navy headings, and text without a colour of its own.
    {"NavyHeading", R"({\rtf1{\colortbl;\red0\green0\blue128;}\fs40\cf1 Überschrift\par\fs24\cf0 Text ohne Farbe\par})",
     Qt::white, QColor(0, 0, 128), kDarkGround},
    {"RichTextWithoutColours", R"({\rtf1\fs40 Nur Text\par})", Qt::white, Qt::black, kDarkGround},
    {"PlainText", "Nur Text, ohne Format", kDarkGround, kLightText, Qt::white},
};

class RichEditPalette : public testing::TestWithParam<PaletteRow> {};

bool near(QColor a, QColor b, int by)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by &&
           std::abs(a.blue() - b.blue()) <= by;
}

TEST_P(RichEditPalette, GroundAndTextOnADarkDesktop)
{
    const PaletteRow& row = GetParam();
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(40, 40, 40));
        dark.setColor(group, QPalette::WindowText, kLightText);
        dark.setColor(group, QPalette::Base, kDarkGround);
        dark.setColor(group, QPalette::Text, kLightText);
        dark.setColor(group, QPalette::Link, QColor(140, 180, 255));
    }
    QApplication::setPalette(dark);
    {
        vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 400, 120);
        area.LoadFromBytes(row.bytes);
        const QImage shot = area.viewport()->grab().toImage();
        long long ground = 0, ink = 0, missing = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                ground += near(c, row.ground, 2);
                ink += near(c, row.ink, 40);
                missing += near(c, row.missing, 8);
            }
        const long long all = static_cast<long long>(shot.width()) * shot.height();
        EXPECT_GT(ground, all * 8 / 10);
        EXPECT_GT(ink, 30) << "the letters in their colour";
        EXPECT_EQ(missing, 0);
    }
    QApplication::setPalette(before);
}

INSTANTIATE_TEST_SUITE_P(Texts, RichEditPalette, testing::ValuesIn(kPaletteRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
