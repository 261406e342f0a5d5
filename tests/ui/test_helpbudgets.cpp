// What a help text may cost: honest and hostile help texts through the real
// reader and document builder, each bounded by the budgets the builder counts
// (table cells laid out, picture pixels decoded, JPEG scans read, text blocks,
// the height counted), and checked against what the built document really
// holds.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QStringList>
#include <QTextTable>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"
#include "platform/vcl/richedit.h"
#include "sheet/sheetstate.h"
#include "support/help_texts.h"
#include "support/scripted_dialogs.h"

namespace {

namespace ht = kldtest::helptexts;
using kld::rtf::BuildCost;

constexpr double kDpi = 96.0;  // twips / 15 = pixels

std::string fixture(const char* name)
{
    std::ifstream in(std::string(KLD_SOURCE_DIR "/tests/fixtures/rtf/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// A PNG whose header claims width x height pixels; the picture data is a
// single pixel's, so it costs nothing to carry and reading its size is cheap.
std::string claimedPng(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = ht::png(1, 1, Qt::red);
    // The IHDR chunk follows the 8-byte signature: length, type, 13 bytes of
    // data (width and height first), CRC over type and data.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    putBigEndian(bytes, 29, kld::crc32(std::string_view(bytes).substr(12, 17)));
    return bytes;
}

std::string pictureRtf(const std::string& png, const std::string& words)
{
    return "{\\rtf1 vor {\\pict\\pngblip" + words + " " + ht::hex(png) + "} nach}";
}

// The same picture shown at `count` different sizes, 1 to `count` inches wide.
std::string atSizes(const std::string& png, int count)
{
    std::string out = "{\\rtf1 ";
    for (int i = 1; i <= count; ++i)
        out += "{\\pict\\pngblip\\picwgoal" + std::to_string(1440 * i) + "\\pichgoal" + std::to_string(1440 * i) +
               " " + ht::hex(png) + "}";
    return out + "}";
}

// The work of building a document as a step counts it, as far as the cost
// shows it: its blocks and table cells (the characters come on top).
long long work(const BuildCost& cost) { return cost.blocks * 16 + cost.tableCells * 8; }

struct Built {
    std::unique_ptr<QTextDocument> doc = std::make_unique<QTextDocument>();
    BuildCost cost;
    bool whole = false;  // every step was taken
};

// Steps any text of these tests is whole in, many times over: a builder that
// stops making headway fails here instead of running for ever.
constexpr int kMostSteps = 2000;

// Built step by step as the text area builds it, at most `steps` steps.
Built build(const std::string& bytes, int steps = kMostSteps)
{
    Built b;
    const kld::rtf::Document d = kld::rtf::read(bytes);
    kld::rtf::DocumentBuilder builder(*b.doc, d, kDpi);
    for (int i = 0; i < steps && !b.whole; ++i) b.whole = !builder.step();
    b.cost = builder.cost();
    return b;
}

std::vector<QTextTable*> tablesOf(const QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
    return tables;
}

struct ObjectSeen {
    bool frame;  // an empty frame, else an image
    QString name;  // the image resource
    double width, height;
    QSize decoded;  // the image resource's size; empty for a frame
};

std::vector<ObjectSeen> objectsOf(const QTextDocument& doc)
{
    std::vector<ObjectSeen> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat i = f.toImageFormat();
                out.push_back({false, i.name(), i.width(), i.height(),
                               doc.resource(QTextDocument::ImageResource, QUrl(i.name())).value<QImage>().size()});
            } else if (f.objectType() > QTextFormat::UserObject) {
                // Frames of one format in a row make one fragment.
                for (int i = 0; i < it.fragment().length(); ++i)
                    out.push_back({true, {}, f.doubleProperty(QTextFormat::ImageWidth),
                                   f.doubleProperty(QTextFormat::ImageHeight), QSize()});
            }
        }
    return out;
}

// From lo to hi, both included.
struct Range {
    long long lo = 0;
    long long hi = 0;
};

struct BudgetCase {
    const char* name;
    std::function<std::string()> bytes;
    long long cells;       // table cells laid out
    int tables;            // laid-out tables
    int rowsAsText;        // rows shown as lines of text
    long long decoded;     // picture pixels decoded
    Range frames;          // pictures shown as empty frames
    int scans = 0;         // JPEG scans read
    int stopped = 0;       // JPEG pictures stopped by the scan budget
    Range flat = {};       // paragraphs built past the height budget
    bool cut = false;      // the rest left out past the last budget
    bool joined = false;   // paragraphs or rows joined into the block before
    // Laid out while it was built: the bound of what it holds passed the
    // height budget.
    bool measured = false;
    // Where the budget ends a table part way: the table cells and laid-out
    // tables may come to this many fewer.
    long long cellsFewer = 0;
    // Steps the text was put in by, when hi is above 0; the builder is then
    // given only hi steps, so that one that stops making headway fails at once.
    Range steps = {};
    long long blankRows = 0;  // table rows that show nothing, made empty lines
    long long gridRows = 0;   // table rows shown as lines at tab stops
    long long windowRows = 0; // table rows shown as text past the cell window
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

constexpr long long kBig = 3000LL * 3000;  // pixels of one picture of the budget case
// The full rows of 63 cells (ht::wideRows) that the cell window takes.
constexpr int kWindowRows = static_cast<int>(kld::rtf::kCellWindowWeight / (kld::rtf::kTableCellWeight * 63));
constexpr double kQtPage = 8'388'607;      // Qt's one page of a text area

std::string rtf(const std::string& body) { return "{\\rtf1\\ansi " + body + "}"; }

// A JPEG of 200 x 100 cut short after 80 % of its bytes.
std::string jpegCutShort() { const std::string j = ht::baselineJpeg(200, 100); return j.substr(0, j.size() * 8 / 10); }

// A progressive JPEG of 200 x 100 whose header is whole and whose second
// scan asks for coefficients no picture has (64 to 80): libjpeg stops with
// an error once it comes to that scan.
std::string jpegUnreadable()
{
    std::string j = ht::progressiveJpegRepeatingLastScan(200, 100, 0);
    // FF DA, length (2 bytes), one component and its tables (3), then the
    // first and last coefficient of the scan.
    const std::size_t sos = j.rfind("\xFF\xDA");
    j[sos + 7] = 64;
    j[sos + 8] = 80;
    return j;
}

const BudgetCase kCases[] = {
    // Honest texts.
    // The first 99 rows are lines at tab stops; from row 100 on, a cell's
    // text is wider than its column (it takes two lines), and the rest is
    // laid out as tables of 25 rows of 5 cells (kMaxCellsPerTable).
    {"WriterTable300Rows", [] { return ht::writerTable(300, 5); }, 1500, 9, 0, 0, {}, 0, 0, {}, false, false, false, 0,
     {}, 0, 99},
    {"WriterFixtureWithNestedTable", [] { return fixture("table.rtf"); }, 4, 1, 0, 0, {}},
    // One PNG and one JPEG of 12 x 6 pixels; the JPEG is baseline, one scan.
    {"WriterFixturePictures", [] { return fixture("media.rtf"); }, 0, 0, 0, 2 * 12 * 6, {}, 1},
    {"ProgressiveJpeg", [] { return ht::jpegPicture(ht::progressiveJpegRepeatingLastScan(256, 128, 0), 720); },
     0, 0, 0, 256 * 128, {}, 2},
    // A manual of 2,000 paragraphs, each a heading in 16 point with an inch
    // of space around it and a paragraph of text: its bound passes the
    // budget, its height stays far below.
    {"LongManual", [] {
         std::string rtf = "{\\rtf1\\ansi ";
         for (int i = 0; i < 2000; ++i)
             rtf += "\\pard\\sb720\\sa720\\fs32 Abschnitt " + std::to_string(i) +
                    "\\par\\pard\\fs24 " + ht::repeat("Die Werte des Helden werden neu berechnet. ", 10) + "\\par\n";
         return rtf + "}";
     }, 0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    {"PhotoShownSmall", [] { return pictureRtf(ht::png(2000, 1500, Qt::darkGreen), "\\picwgoal1440\\pichgoal1080"); },
     0, 0, 0, 2000 * 1500, {}},
    // The help text that comes with the program.
    {"ShippedHelpText", [] { return fixture("../../../data/Update V 1.26.txt"); }, 0, 0, 0, 0, {}},
    // Line spacing of 132 lines (\slmult) counts as kMaxLineMultiple lines.
    {"LineSpacingOf132Lines", [] { return rtf("\\sl31680\\slmult1 " + ht::repeat("x\\par ", 10000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    // Indents wider than the window leave a line of kMinLineWidth.
    {"IndentsWiderThanTheWindow", [] { return rtf("\\li31680\\ri31680 " + ht::repeat("a ", 460000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    // A word of a million letters is broken wherever the line ends.
    {"OneLongWord", [] { return rtf(std::string(1'000'000, 'x')); }, 0, 0, 0, 0, {}, 0, 0, {}, false, false, true},

    // Hostile texts.
    // The wide row's letters fit their cells: a line at tab stops.
    {"OneWideRowThenSingleCells", [] { return ht::raggedTable(63, 4000, "xxx"); }, 63 + 4000, 40, 0, 0, {}, 0, 0, {},
     false, false, false, 0, {}, 0, 1},
    // Rows that show nothing are empty lines, not empty cells.
    {"OneWideRowThenBlankRows", [] { return ht::raggedTable(63, 110000); }, 63, 0, 0, 0, {}, 0, 0, {}, false, true,
     false, 0, {}, 110000, 1},
    // Rows of 63 cells of three letters, too narrow for them: laid out
    // as cells only as far as the cell window takes them (6 rows), the rest
    // are lines of text.
    {"CellsPastTheCellWindow", [] { return ht::wideRows(700, 0); }, kWindowRows * 63, kWindowRows / 2,
     700 - kWindowRows, 0, {}, 0, 0, {}, false, false, true, 0, {}, 0, 0, 1},
    // Cells of a letter each: past kFreeTableCells, a part is laid out only
    // while the cells come to one for every 4 characters in them.
    {"SingleLetterCells", [] { return ht::raggedTable(1, 4000, "x"); }, 511, 0, 3490, 0, {}, 0, 0, {}, false, false,
     false, 0, {}, 0, 511},
    {"HugePictureShownSmall", [] { return pictureRtf(claimedPng(10000, 10000), "\\picwgoal1440\\pichgoal1440"); },
     0, 0, 0, 0, {1, 1}},
    {"ScaledFarBeyondTheScreen", [] { return pictureRtf(claimedPng(999999, 100), "\\picscalex10000\\picscaley10000"); },
     0, 0, 0, 0, {1, 1}},
    // One picture shown at eight sizes is decoded at each of them.
    {"PicturesPastThePixelBudget", [] { return atSizes(ht::png(3000, 3000, Qt::darkBlue), 8); }, 0, 0, 0, 7 * kBig, {1, 1}},
    // A progressive JPEG whose last scan comes a hundred times more: read up
    // to the first scan past the budget, then an empty frame.
    {"RepeatedLastScan", [] { return ht::jpegPicture(ht::progressiveJpegRepeatingLastScan(256, 128, 100), 720); },
     0, 0, 0, 256 * 128, {1, 1}, kld::rtf::kMaxJpegScans + 1, 1},
    // A JPEG that libjpeg reads with a warning shows what it holds; one it
    // cannot read at all is an empty frame of its size.
    {"JpegCutShort", [] { return ht::jpegPicture(jpegCutShort(), 3000); }, 0, 0, 0, 200 * 100, {}, 1},
    {"JpegWithBytesBeforeItsEnd", [] { return ht::jpegPicture(ht::withBytesBeforeTheEnd(ht::baselineJpeg(200, 100), 40), 3000); },
     0, 0, 0, 200 * 100, {}, 1},
    {"JpegUnreadable", [] { return ht::jpegPicture(jpegUnreadable(), 3000); }, 0, 0, 0, 200 * 100, {1, 1}, 1},
    // Spacing that piles up, each paragraph's inside the reader's limit: 22
    // inches each, and an inch each in a longer text.
    {"SpacingOf22Inches", [] { return ht::spacing(3945, 31680); }, 0, 0, 0, 0, {}, 0, 0, {3945 - 1000, 3945}, false, false, true},
    {"SpacingOfAnInch", [] { return ht::spacing(30000, 1440); }, 0, 0, 0, 0, {}, 0, 0, {30000 - 20000, 30000}, false, false, true},
    // Tall lines and tall characters pile up just as well, also within one
    // paragraph.
    {"ExactLinesOf22Inches", [] { return rtf(ht::repeat("\\pard\\sl-31680 x\\par\n", 3945)); },
     0, 0, 0, 0, {}, 0, 0, {3945 - 1000, 3945}, false, false, true},
    {"ExactLinesInOneParagraph", [] { return rtf("\\sl-31680 " + ht::repeat("x ", 30000)); },
     0, 0, 0, 0, {}, 0, 0, {1, 1}, false, false, true},
    {"LargestCharacters", [] { return rtf("\\fs3276 " + ht::repeat("x\\par\n", 6000)); },
     0, 0, 0, 0, {}, 0, 0, {6000 - 1000, 6000}, false, false, true},
    {"LargestCharactersInOneParagraph", [] { return rtf("\\fs3276 " + std::string(3000, 'x')); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    // 2,100 pictures of 40 x 41 pixels scaled a hundred times, in one
    // paragraph: each about 4,000 pixels high, so some 490 fill the budget
    // and the rest run on as low frames.
    {"ScaledPicturesInOneParagraph", [] {
         const std::string picture = "{\\pict\\pngblip\\picscalex10000\\picscaley10000 " +
                                     ht::hex(ht::png(40, 41, Qt::darkRed)) + "}";
         return rtf(ht::repeat(picture, 2100));
     }, 0, 0, 0, 40 * 41, {2100 - 2'000'000 / 4000, 2100 - 2'000'000 / 4200}, 0, 0, {1, 1}, false, false, true},
    // Tabs in a line narrowed by its indents, each tab a line of its own.
    {"TabsInANarrowLine", [] { return rtf("\\li31680\\ri31680 " + ht::repeat("\\tab ", 250000)); },
     0, 0, 0, 0, {}, 0, 0, {1, 1}, false, false, true},
    // One line of large characters: past the budget it runs on in 12 point.
    {"OneLongLineOfLargeCharacters", [] { return rtf("\\fs72 " + ht::repeat("abc ", 250000)); },
     0, 0, 0, 0, {}, 0, 0, {1, 1}, false, false, true},
    // Tables: the padding of many rows; many paragraphs in one cell, and a
    // cell one pixel wide with every character a line of its own, both past
    // what a row may hold.
    // The rows of the part past the budget that got no text are left out.
    {"PaddedRows", [] { return rtf(ht::repeat("\\trowd\\clpadt31680\\clpadb31680\\clpadft3\\clpadfb3\\cellx2000\\pard\\intbl x\\cell\\row\n", 1000)); },
     500, 0, 0, 0, {}, 0, 0, {470, 530}, false, false, true, 60, {}, 0, 473},
    {"ParagraphsInOneCell", [] { return rtf("\\trowd\\cellx2000\\pard\\intbl " + ht::repeat("\\sb1440 x\\par ", 30000) + "\\cell\\row"); },
     1, 1, 0, 0, {}, 0, 0, {}, false, false, true},
    // Past kMaxRowChars in one row the rest of the table goes on as text.
    {"NarrowCellOfLargeCharacters", [] { return rtf("\\trowd\\cellx15\\pard\\intbl\\fs72 " + std::string(50000, 'x') + "\\cell\\row"); },
     1, 1, 0, 0, {}, 0, 0, {}, false, false, true},
    // Line ends and nothing else, three times the paragraph budget: the
    // reader joins them, 200 to a paragraph; past the height budget they run
    // on, empty lines in a row leaving one mark.
    {"LineEnds", [] { return ht::lineEnds(3 * kld::rtf::kMaxParagraphs); }, 0, 0, 0, 0, {}, 0, 0,
     {1, 200}, false, false, true},
    // Rows past the cell window, and so many of them that past the block
    // budget they go on as lines of the block before.
    // After rows of 63 cells up to the cell window, empty rows: each an
    // empty line, counted at the height of the document's font.
    {"RowsPastTheBlockBudget", [] { return ht::wideRows(700, 70000); }, kWindowRows * 63, kWindowRows / 2,
     700 - kWindowRows + 70000, 0, {}, 0, 0, {}, false, true, true, 0, {}, 0, 0, 1},
    // Characters of the smallest size: their bound passes the budget only
    // after some 1.5 million of them, which Qt then lays out in parts.
    {"SmallestCharacters", [] { return rtf("\\fs1 " + ht::repeat("ab ", 700000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    // Empty paragraphs take the document's font whatever size their
    // characters would have: their lines stay within the bound of it.
    {"EmptyParagraphsOfLargeCharacters", [] { return rtf("\\fs3276 " + ht::repeat("\\par ", 40000)); },
     0, 0, 0, 0, {}},
    // A turn of format at every letter: the blocks hold fewer letters, as
    // Qt's layout shapes each run on its own.
    {"FormatAtEveryLetter", [] { return rtf(ht::repeat("{\\b x}y", 100000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true},
    // Characters outside the Basic Multilingual Plane, each two UTF-16 units
    // (a surrogate pair), in one word of 10,000: never split, they come in
    // by steps like any other. At 200 point they pass the height budget and
    // run on in 12 point; at 72 point their bound passes it and the text is
    // measured, but whole within it; at 24 point, and as plain text (UTF-8)
    // in the document's own font, they are whole in one step.
    {"Emoji200Point", [] { return rtf("\\fs400 " + ht::repeat("\\u-10179?\\u-8704?", 10000)); },
     0, 0, 0, 0, {}, 0, 0, {1, 1}, false, false, true, 0, {4, 12}},
    {"Emoji72Point", [] { return rtf("\\fs144 " + ht::repeat("\\u-10179?\\u-8704?", 10000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, true, 0, {2, 6}},
    {"Emoji24Point", [] { return rtf("\\fs48 " + ht::repeat("\\u-10179?\\u-8704?", 10000)); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, false, 0, {1, 1}},
    // The same as plain text (UTF-8), in the text area's own font.
    {"EmojiPlainText", [] { return ht::repeat("\U0001F600", 10000); },
     0, 0, 0, 0, {}, 0, 0, {}, false, false, false, 0, {1, 1}},
};

class HelpTextBudgets : public testing::TestWithParam<BudgetCase> {};

TEST_P(HelpTextBudgets, CostStaysWithinTheCountedBudgets)
{
    const BudgetCase& c = GetParam();
    const Built b = c.steps.hi > 0 ? build(c.bytes(), static_cast<int>(c.steps.hi)) : build(c.bytes());
    ASSERT_TRUE(b.whole) << "not whole after " << b.cost.steps << " steps, at a height of " << b.cost.height;
    EXPECT_GE(b.cost.steps, c.steps.lo);
    EXPECT_LE(b.cost.tableCells, c.cells);
    EXPECT_GE(b.cost.tableCells, c.cells - c.cellsFewer);
    EXPECT_EQ(b.cost.tables, c.tables);
    EXPECT_EQ(b.cost.rowsAsText, c.rowsAsText);
    EXPECT_EQ(b.cost.blankRows, c.blankRows);
    EXPECT_EQ(b.cost.gridRows, c.gridRows);
    EXPECT_EQ(b.cost.windowRows, c.windowRows);
    EXPECT_EQ(b.cost.decodedPixels, c.decoded);
    EXPECT_GE(b.cost.pictureFrames, c.frames.lo);
    EXPECT_LE(b.cost.pictureFrames, c.frames.hi);
    EXPECT_EQ(b.cost.jpegScans, c.scans);
    EXPECT_EQ(b.cost.picturesStopped, c.stopped);
    EXPECT_GE(b.cost.flatParagraphs, c.flat.lo);
    EXPECT_LE(b.cost.flatParagraphs, c.flat.hi);
    EXPECT_EQ(b.cost.cutParagraphs > 0, c.cut);
    EXPECT_EQ(b.cost.joinedLines > 0, c.joined);
    EXPECT_EQ(b.cost.measurements > 0, c.measured);
    EXPECT_LE(b.cost.tableCells, kld::rtf::kMaxTableCells);
    EXPECT_LE(b.cost.decodedPixels, kld::rtf::kMaxDecodedPixels);
    EXPECT_EQ(b.cost.blocks, b.doc->blockCount());
    // Put in by steps of bounded work: a step goes past kStepWork by at
    // most one piece of text with its block, or one laid-out table part of
    // the widest rows (a block per cell).
    constexpr long long kWidestPart = kld::rtf::kMaxRowsPerTable * 63LL * (16 + 8);
    EXPECT_LE(b.cost.largestStep, kld::rtf::kStepWork + std::max<long long>(kld::rtf::kMaxBlockChars + 2 * 16, kWidestPart));
    EXPECT_GE(b.cost.steps, work(b.cost) / (kld::rtf::kStepWork + kWidestPart));
    // Qt is asked to lay out no more at a time than a layout part and the
    // step that completed it, the whole text at the first measurement too.
    EXPECT_LE(b.cost.largestLayoutPart, kld::rtf::kLayoutPart + kld::rtf::kStepWork + kld::rtf::kMaxBlockChars);
    if (c.measured) EXPECT_GT(b.cost.firstLayoutPart, 0);
    // No block holds more than its share: characters, and lines the reader
    // and the builder joined. Past the block budget a new block starts
    // only when the one before is full.
    long long chars = 0;
    for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next()) {
        ASSERT_LE(block.length() - 1, kld::rtf::kMaxBlockChars);
        // Each run of one format, and each tab, costs Qt's layout about as
        // much as 16 characters more (measured, not taken from the builder).
        // A line separator the block budget put in may start a run of its
        // own, and a row shown as text puts the tabs (at most one per cell)
        // or the space before a cell's text after the last piece that
        // fitted.
        qsizetype runs = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) ++runs;
        const qsizetype tabs = block.text().count(QChar('\t'));
        constexpr qsizetype kRunCost = 16;
        constexpr qsizetype kSeparatorSlack = kRunCost + 63 * (1 + kRunCost);
        ASSERT_LE(block.length() - 1 + (runs + tabs) * kRunCost,
                  kld::rtf::kMaxBlockChars + block.text().count(QChar::LineSeparator) * kRunCost + kSeparatorSlack)
            << runs << " runs";
        // No character is split: each half of a surrogate pair stands
        // beside its other half.
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool high = text.at(i).isHighSurrogate();
            const bool low = text.at(i).isLowSurrogate();
            if (!high && !low) continue;
            ASSERT_TRUE(high && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                << "half a character at " << i << " of a block " << text.size() << " long";
            ++i;
        }
        ASSERT_LE(block.text().count(QChar::LineSeparator), kld::rtf::kMaxJoinedLines + kld::rtf::kMaxLinesPerBlock);
        chars += block.length();
    }
    EXPECT_LE(b.cost.blocks, kld::rtf::kMaxBlocks + b.cost.joinedLines / kld::rtf::kMaxLinesPerBlock +
                                 2 * chars / kld::rtf::kMaxBlockChars + 1);
    // Past the height budget the paragraphs run on, parted by a mark, with
    // no spacing, line spacing or characters larger than the default.
    const QTextBlock lastBlock = b.doc->lastBlock();
    const bool onlyLines = lastBlock.text().count(QChar::LineSeparator) == lastBlock.text().size();
    if (b.cost.flatParagraphs > 1 && !onlyLines) {
        const QTextBlock& block = lastBlock;
        EXPECT_TRUE(block.text().contains(QString::fromUtf8(" \u00B6 "))) << block.text().left(80).toStdString();
        EXPECT_FALSE(block.text().contains(QChar::LineSeparator));
    }
    if (b.cost.flatParagraphs > 0) {
        EXPECT_EQ(lastBlock.blockFormat().topMargin(), 0);
        EXPECT_EQ(lastBlock.blockFormat().bottomMargin(), 0);
        EXPECT_EQ(lastBlock.blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
        for (auto it = lastBlock.begin(); !it.atEnd(); ++it)
            EXPECT_LE(it.fragment().charFormat().fontPointSize(), kld::rtf::kDefaultFontSize / 2);
    }

    // The counts are what the document holds: its tables and their cells,
    // the pixels of its pictures, its frames.
    long long cells = 0;
    const std::vector<QTextTable*> tables = tablesOf(*b.doc);
    for (const QTextTable* t : tables) {
        cells += static_cast<long long>(t->rows()) * t->columns();
        EXPECT_LE(t->rows(), kld::rtf::kMaxRowsPerTable);
        // A row wider than the cell bound is a table of its own.
        if (t->rows() > 1) EXPECT_LE(t->rows() * t->columns(), kld::rtf::kMaxCellsPerTable);
    }
    // Rows shown as lines at tab stops, each with the edges of its cells.
    long long gridRows = 0;
    for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next()) {
        const QVariant edges = block.blockFormat().property(kld::rtf::kGridEdges);
        if (!edges.isValid()) continue;
        ++gridRows;
        cells += edges.value<QList<qreal>>().size() - 1;
    }
    EXPECT_EQ(gridRows, b.cost.gridRows);
    EXPECT_EQ(cells, b.cost.tableCells);
    EXPECT_EQ(static_cast<int>(tables.size()), b.cost.tables);
    // Qt's layout goes on by 2,000 pixels at a time: the cells of the rows
    // that start within any 2,000 pixels of the laid-out text weigh at most
    // kCellWindowWeight (the height bound takes about twice the height).
    if (cells > 0) {
        b.doc->setTextWidth(477);
        QAbstractTextDocumentLayout* layout = b.doc->documentLayout();
        std::vector<std::pair<double, long long>> rows;
        for (QTextTable* t : tables)
            for (int r = 0; r < t->rows(); ++r)
                rows.emplace_back(layout->blockBoundingRect(t->cellAt(r, 0).firstCursorPosition().block()).top(),
                                  kld::rtf::kTableCellWeight * t->columns());
        for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next())
            if (const QVariant edges = block.blockFormat().property(kld::rtf::kGridEdges); edges.isValid())
                rows.emplace_back(layout->blockBoundingRect(block).top(),
                                  kld::rtf::kGridCellWeight * (edges.value<QList<qreal>>().size() - 1));
        std::sort(rows.begin(), rows.end());
        long long weight = 0;
        long long most = 0;
        for (std::size_t from = 0, to = 0; to < rows.size(); ++to) {
            weight += rows[to].second;
            while (rows[to].first - rows[from].first >= 2000) weight -= rows[from++].second;
            most = std::max(most, weight);
        }
        EXPECT_LE(most, kld::rtf::kCellWindowWeight);
    }
    long long kept = 0;
    int frames = 0;
    QStringList held;
    for (const ObjectSeen& o : objectsOf(*b.doc)) {
        EXPECT_LE(o.width, kld::rtf::kMaxPictureSide);
        EXPECT_LE(o.height, kld::rtf::kMaxPictureSide);
        if (o.frame) {
            ++frames;
            continue;
        }
        // Kept no larger than shown (rounded up to whole pixels).
        EXPECT_LE(o.decoded.width(), std::ceil(o.width));
        EXPECT_LE(o.decoded.height(), std::ceil(o.height));
        if (held.contains(o.name)) continue;
        held.append(o.name);
        kept += static_cast<long long>(o.decoded.width()) * o.decoded.height();
    }
    EXPECT_EQ(frames, b.cost.pictureFrames);
    EXPECT_LE(kept, b.cost.keptPixels) << "a picture shown twice at one size is held once";

    // Laid out in the narrowest text area: a text area's document has no
    // page height, Qt's layout treats its largest fixed-point length as the
    // end of one page and never ends once a line crosses it.
    b.doc->setTextWidth(kld::rtf::kNarrowText);
    const double height = b.doc->documentLayout()->documentSize().height();
    // The bound is the most the text can take.
    EXPECT_LE(height, b.cost.heightBound);
    // Qt lays each table part out whole, twice: what that costs, counted
    // from the lines Qt made (a line or a paragraph costs about as much as
    // 32 characters), stays within a part's work and one row's more.
    for (QTextTable* t : tablesOf(*b.doc)) {
        long long work = 0;
        for (QTextBlock block = b.doc->findBlock(t->firstPosition()); block.isValid() && block.position() < t->lastPosition();
             block = block.next())
            work += block.length() + 32 * (1 + block.layout()->lineCount());
        EXPECT_LE(work, 2 * kld::rtf::kMaxBlockChars) << "a table of " << t->rows() << " rows";
    }
    EXPECT_EQ(b.cost.heightBound > kld::rtf::kMaxHeight, c.measured);
    if (b.cost.flatParagraphs == 0) {
        // Within the budget all is laid out as the file asks, and no more
        // than one block's bound past it.
        EXPECT_LE(height, kld::rtf::kMaxHeight + 2 * kld::rtf::kMaxBlockHeight);
        EXPECT_LE(b.cost.height, kld::rtf::kMaxHeight);
    } else {
        // The text runs on only where the measured height passed the budget.
        EXPECT_GT(b.cost.height, kld::rtf::kMaxHeight);
    }
    if (b.cost.cutParagraphs > 0) {
        EXPECT_GT(b.cost.height, kld::rtf::kMaxFlatHeight);
    }
    EXPECT_LE(height, kld::rtf::kMaxFlatHeight + 2 * kld::rtf::kMaxBlockHeight);
    EXPECT_LT(height, kQtPage * 0.6);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpTextBudgets, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Past the cell budget nothing is lost from view: each further row is a line
// with its cells parted by tabs (an empty cell leaves two tabs side by side)
// and the paragraphs of a cell parted by a space.
TEST(HelpTextBudget, RowsPastTheCellBudgetGoOnAsTabSeparatedLines)
{
    const int rows = static_cast<int>(kld::rtf::kMaxTableCells / 3) + 2;
    std::string rtf = "{\\rtf1 vorher\\par\\trowd\\cellx1000\\cellx2000\\cellx3000";
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        rtf += "\\pard\\intbl a" + n + "\\cell\\cell c" + n + " eins\\par zwei\\cell\\row";
    }
    rtf += "\\pard danach\\par}";
    const Built b = build(rtf);
    EXPECT_EQ(b.cost.tableCells, kld::rtf::kMaxTableCells / 3 * 3);
    EXPECT_EQ(b.cost.rowsAsText, 2);
    QTextBlock last = b.doc->lastBlock();
    EXPECT_EQ(last.text(), "danach");
    last = last.previous();
    // Four paragraphs a row: these last rows are also past the reader's
    // paragraph budget, which joined the two paragraphs of the third cell as
    // lines of one.
    static_assert(4 * (kld::rtf::kMaxTableCells / 3) > kld::rtf::kMaxParagraphs);
    const std::string n = std::to_string(rows);
    const std::string lineBreak(kld::rtf::kLineBreak);
    EXPECT_EQ(last.text().toStdString(), "a" + n + "\t\tc" + n + " eins" + lineBreak + "zwei");
    EXPECT_EQ(QTextCursor(last).currentTable(), nullptr);
    EXPECT_EQ(last.previous().text().toStdString(), "a" + std::to_string(rows - 1) + "\t\tc" +
                                                       std::to_string(rows - 1) + " eins" + lineBreak + "zwei");
}

// Rows that show nothing are empty lines in place of empty cells, and take
// the room they took as cells: the text after them stands where it stands
// when those rows are cells (given a white ground, which makes them cells).
// Rows given as "a|_|b": a row with the letter a, a blank row, a row with b;
// B: an empty row with a border below.
struct BlankRowsCase {
    const char* name;
    const char* rows;
    long long blank;  // rows made empty lines
};
class HelpTextBlankRows : public testing::TestWithParam<BlankRowsCase> {};
const BlankRowsCase kBlankRows[] = {
    {"BetweenTwoRows", "a|_|b", 1},
    {"SeveralInARow", "a|_|_|_|b", 3},
    {"FirstRow", "_|a", 1},
    {"LastRow", "a|_", 1},
    {"TheOnlyRow", "_", 1},
    {"WithABorderItIsACell", "a|B|b", 0},
};

TEST_P(HelpTextBlankRows, TakeTheRoomTheyTookAsCells)
{
    const BlankRowsCase& c = GetParam();
    const auto text = [&](bool asCells) {
        std::string rtf = "{\\rtf1{\\colortbl;\\red255\\green255\\blue255;}vorher\\par";
        const std::string rows = c.rows;
        for (std::size_t at = 0; at < rows.size(); at += 2) {
            const char row = rows[at];
            const char* ground = row == '_' && asCells ? "\\clcbpat1" : "";
            const char* border = row == 'B' ? "\\clbrdrb\\brdrs\\brdrw15" : "";
            const std::string letter = row == '_' || row == 'B' ? "" : std::string(1, row);
            rtf += std::string("\\trowd") + ground + border + "\\cellx1500\\pard\\intbl " + letter + "\\cell\\row";
        }
        return rtf + "\\pard danach\\par}";
    };
    const Built lines = build(text(false));
    const Built cells = build(text(true));
    EXPECT_EQ(lines.cost.blankRows, c.blank);
    EXPECT_EQ(cells.cost.blankRows, 0);
    EXPECT_EQ(lines.cost.tableCells + c.blank, cells.cost.tableCells);
    // Where each letter and the paragraph after the table stand.
    const auto top = [](const Built& b, const QString& probe) {
        b.doc->setTextWidth(400);
        // A row of a cell of one line is a line of text after a tab.
        for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next())
            if (block.text() == probe || block.text() == QLatin1Char('\t') + probe)
                return b.doc->documentLayout()->blockBoundingRect(block).top();
        return -1.0;
    };
    for (const char* probe : {"a", "b", "danach"}) {
        const double asCells = top(cells, probe);
        if (asCells < 0) continue;
        EXPECT_NEAR(top(lines, probe), asCells, 1.0) << probe;
    }
    EXPECT_NEAR(lines.doc->documentLayout()->documentSize().height(),
                cells.doc->documentLayout()->documentSize().height(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, HelpTextBlankRows, testing::ValuesIn(kBlankRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A block takes a run of a format of its own for every 8 letters in it and
// 64 more: a paragraph formatted by hand keeps every format; a text that
// turns its format at every letter goes on in the format before past that,
// with every letter in place.
struct RunsCase {
    const char* name;
    std::string (*bytes)();
    bool keepsEveryFormat;
};
class HelpTextRuns : public testing::TestWithParam<RunsCase> {};
const RunsCase kRuns[] = {
    {"WordsFormattedByHand",
     [] {
         std::string words;
         for (int i = 0; i < 40; ++i) words += i % 2 ? "{\\b fett} " : "{\\i schief} ";
         return "{\\rtf1 " + words + "\\par}";
     },
     true},
    {"FormatAtEveryLetter", [] { return "{\\rtf1 " + ht::repeat("{\\b x}y", 20000) + "\\par}"; }, false},
};

TEST_P(HelpTextRuns, AtMostOneRunForEightLetters)
{
    const RunsCase& c = GetParam();
    const std::string bytes = c.bytes();
    const Built b = build(bytes);
    const kld::rtf::Document read = kld::rtf::read(bytes);
    // Every letter in place, in blocks of their own past the block's room.
    QString letters = b.doc->toPlainText();
    letters.remove(QChar('\n'));
    EXPECT_TRUE(letters.toStdString() == read.paragraphs.front().text());
    std::size_t runsRead = read.paragraphs.front().runs.size();
    long long runs = 0;
    for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next()) {
        long long inBlock = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) ++inBlock;
        ASSERT_LE(inBlock, 64 + (block.length() - 1) / 8 + 1);
        runs += inBlock;
    }
    if (c.keepsEveryFormat) {
        EXPECT_EQ(b.cost.runsInFormatBefore, 0);
        EXPECT_EQ(runs, static_cast<long long>(runsRead));
    } else {
        EXPECT_GT(b.cost.runsInFormatBefore, 0);
        EXPECT_LT(runs, static_cast<long long>(runsRead) / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HelpTextRuns, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The same row past the cell budget, with its paragraphs inside the
// paragraph budget: the paragraphs of a cell parted by a space.
TEST(HelpTextBudget, ParagraphsOfACellInARowAsTextArePartedByASpace)
{
    const int columns = 63;
    std::string rtf = "{\\rtf1 \\trowd";
    for (int c = 1; c <= columns; ++c) rtf += "\\cellx" + std::to_string(c * 100);
    const int rows = static_cast<int>(kld::rtf::kMaxTableCells / columns) + 1;
    for (int r = 0; r < rows; ++r) {
        rtf += "\\pard\\intbl eins\\par zwei\\cell";
        for (int c = 1; c < columns; ++c) rtf += "\\cell";
        rtf += "\\row";
    }
    const Built b = build(rtf + "}");
    EXPECT_GE(b.cost.rowsAsText, 1);
    EXPECT_EQ(b.doc->lastBlock().text().toStdString(), "eins zwei" + std::string(columns - 1, '\t'));
}

// Past the height budget the text runs on in one block: each paragraph and
// line after a mark, empty paragraphs and lines in a row leaving one mark,
// tables as their cells' text, pictures as low frames, characters at most
// of the default size.
TEST(HelpTextBudget, TextPastTheHeightBudgetRunsOn)
{
    // One paragraph of 1,000 lines of 22 inches each passes the budget part
    // way, where the laid-out height passes it.
    const std::string rtf = "{\\rtf1 vorher\\par {\\sl-31680 " + ht::repeat("x\\line ", 1000) +
                            "\\par}a\\par\\par\\par {\\fs96 b}\\line\\line c\\par"
                            "\\trowd\\cellx1000\\cellx2000\\intbl d\\cell e\\cell\\row "
                            "{\\pict\\pngblip\\picwgoal2880\\pichgoal1440 " + ht::hex(ht::png(4, 2, Qt::red)) + "}\\par}";
    const Built b = build(rtf);
    EXPECT_EQ(b.cost.flatParagraphs, 1 + 4 + 2 + 1);
    EXPECT_EQ(b.cost.tableCells, 0);
    EXPECT_EQ(b.cost.decodedPixels, 0);
    EXPECT_EQ(b.cost.pictureFrames, 1);
    EXPECT_GT(b.cost.height, kld::rtf::kMaxHeight);
    EXPECT_EQ(b.doc->begin().text(), "vorher");
    const QString mark = QString::fromUtf8(" \u00B6 ");
    const QString tail = mark + "a" + mark + "b" + mark + "c" + mark + "d" + mark + "e" + mark +
                         QChar(QChar::ObjectReplacementCharacter);
    const QString last = b.doc->lastBlock().text();
    EXPECT_TRUE(last.endsWith(tail)) << last.right(40).toStdString();
    EXPECT_TRUE(last.startsWith("x" + mark)) << last.left(40).toStdString();
    // Every line is there, in lines of 22 inches up to the budget and run on
    // after it; the blocks before the last are lines.
    EXPECT_EQ(b.doc->toPlainText().count('x'), 1000);
    double bottom = 0;
    b.doc->setTextWidth(kld::rtf::kNarrowText);
    for (QTextBlock block = b.doc->begin().next(); block.isValid() && block != b.doc->lastBlock(); block = block.next()) {
        EXPECT_FALSE(block.text().contains(mark));
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
        bottom = b.doc->documentLayout()->blockBoundingRect(block).bottom();
    }
    // The text runs on from the first line past the budget.
    EXPECT_GT(bottom, kld::rtf::kMaxHeight - 31680 / 15.0);
    EXPECT_LT(bottom, kld::rtf::kMaxHeight + 31680 / 15.0);
    const std::vector<ObjectSeen> objects = objectsOf(*b.doc);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects[0].frame);
    EXPECT_DOUBLE_EQ(objects[0].height, kld::rtf::kFlatPictureHeight);
    EXPECT_DOUBLE_EQ(objects[0].width, 2 * kld::rtf::kFlatPictureHeight);
}

// Past all budgets, once the laid-out height passes kMaxFlatHeight, the rest
// is left out and the text ends with an ellipsis.
TEST(HelpTextBudget, TextPastTheLastBudgetIsLeftOut)
{
    // Spacing up to the height budget, then paragraphs of 1,500 letters that
    // run on: 3 million letters, some 19 to a line of the narrowest text
    // area, are past the last budget after about two thirds.
    const std::string paragraph(1500, 'w');
    std::string rtf = "{\\rtf1 " + ht::repeat("\\sb31680 x\\par ", 1000) + "\\pard ";
    const int count = 2000;
    for (int i = 0; i < count; ++i) rtf += paragraph + "\\par ";
    const Built b = build(rtf + "}");
    EXPECT_GT(b.cost.cutParagraphs, count / 5);
    EXPECT_LT(b.cost.cutParagraphs, count * 3 / 5);
    EXPECT_GT(b.cost.height, kld::rtf::kMaxFlatHeight);
    b.doc->setTextWidth(kld::rtf::kNarrowText);
    const double height = b.doc->documentLayout()->documentSize().height();
    EXPECT_LE(height, kld::rtf::kMaxFlatHeight + 2 * kld::rtf::kMaxBlockHeight);
    EXPECT_TRUE(b.doc->lastBlock().text().endsWith(QString::fromUtf8("w \u2026")));
}

// Characters outside the Basic Multilingual Plane at 200 point: every one
// of them is there, the first at its size, those past the height budget
// running on at the default size.
TEST(HelpTextBudget, CharactersOutsideThePlaneRunOnWhole)
{
    const Built b = build(rtf("\\fs400 " + ht::repeat("\\u-10179?\\u-8704?", 10000)), 12);
    ASSERT_TRUE(b.whole);
    const QString grin = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(b.doc->toPlainText().count(grin), 10000);
    EXPECT_EQ(b.cost.flatParagraphs, 1);
    EXPECT_EQ(b.doc->begin().begin().fragment().charFormat().fontPointSize(), 200);
    const QTextBlock last = b.doc->lastBlock();
    EXPECT_TRUE(last.text().endsWith(grin));
    EXPECT_EQ(last.begin().fragment().charFormat().fontPointSize(), kld::rtf::kDefaultFontSize / 2);
}

// A JPEG cut short, or with bytes of no meaning before its end, shows what
// Qt's own reader makes of it: the rows it holds, the rest as libjpeg fills
// it in.
TEST(HelpTextBudget, DamagedJpegShowsWhatQtsReaderShows)
{
    for (const std::string& jpeg : {jpegCutShort(), ht::withBytesBeforeTheEnd(ht::baselineJpeg(200, 100), 40)}) {
        const Built b = build(ht::jpegPicture(jpeg, 3000));
        QImage shown;
        for (auto it = b.doc->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                shown = b.doc->resource(QTextDocument::ImageResource,
                                        QUrl(it.fragment().charFormat().toImageFormat().name()))
                            .value<QImage>();
        QByteArray bytes = QByteArray::fromStdString(jpeg);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        const QImage qt = reader.read().convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(qt.isNull());
        ASSERT_EQ(shown.size(), qt.size());
        long long differ = 0;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                const QColor a = shown.pixelColor(x, y), c = qt.pixelColor(x, y);
                differ += std::abs(a.red() - c.red()) > 24 || std::abs(a.green() - c.green()) > 24 ||
                          std::abs(a.blue() - c.blue()) > 24;
            }
        EXPECT_LE(differ, qt.width() * qt.height() / 100);
        // The top rows are the picture's: red grows to the right.
        EXPECT_LT(shown.pixelColor(10, 5).red(), 40);
        EXPECT_GT(shown.pixelColor(190, 5).red(), 215);
    }
}

// A long table is laid out as consecutive tables of at most
// kMaxRowsPerTable rows and kMaxCellsPerTable cells, each ending at the
// first row after it costs kMaxBlockChars (here some 57 rows of two), which
// read as one: every row in order, nothing between them, their column
// widths alike. Its first 99 rows, whose cells hold a line each, are lines
// at tab stops before them.
TEST(HelpTextBudget, LongTableReadsAsOne)
{
    const Built b = build(ht::writerTable(250, 2));
    int lines = 0;
    for (QTextBlock block = b.doc->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(kld::rtf::kGridEdges)) continue;
        const std::string n = std::to_string(++lines);
        EXPECT_EQ(block.text().toStdString(), "\tZeile " + n + ", Spalte 1\tZeile " + n + ", Spalte 2");
    }
    EXPECT_EQ(lines, 99);
    const std::vector<QTextTable*> tables = tablesOf(*b.doc);
    ASSERT_EQ(tables.size(), 3u);
    int row = lines;
    b.doc->setTextWidth(600);
    double bottom = -1;
    for (QTextTable* t : tables) {
        for (int r = 0; r < t->rows(); ++r, ++row) {
            QTextCursor c = t->cellAt(r, 1).firstCursorPosition();
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            EXPECT_EQ(c.selectedText().toStdString(), "Zeile " + std::to_string(row + 1) + ", Spalte 2");
        }
        EXPECT_EQ(t->format().columnWidthConstraints(), tables[0]->format().columnWidthConstraints());
        const QRectF rect = b.doc->documentLayout()->frameBoundingRect(t);
        if (bottom >= 0) {
            EXPECT_NEAR(rect.top(), bottom, 1.0) << "a gap between the parts of one table";
        }
        bottom = rect.bottom();
    }
    EXPECT_EQ(row, 250);
}

// A picture past the pixel budget is an empty frame of the size it would
// have had; the text around it stays.
TEST(HelpTextBudget, PicturePastTheBudgetIsAnEmptyFrameOfItsSize)
{
    const Built b = build(pictureRtf(claimedPng(10000, 10000), "\\picwgoal2880\\pichgoal1440"));
    const std::vector<ObjectSeen> objects = objectsOf(*b.doc);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects[0].frame);
    EXPECT_DOUBLE_EQ(objects[0].width, 192);
    EXPECT_DOUBLE_EQ(objects[0].height, 96);
    EXPECT_EQ(b.doc->toPlainText(), QString("vor %1 nach").arg(QChar(QChar::ObjectReplacementCharacter)));
    // The frame is laid out at its size.
    b.doc->setTextWidth(600);
    EXPECT_GE(b.doc->documentLayout()->blockBoundingRect(b.doc->begin()).height(), 96);
}

// The help window's text area loads into a document of its own; the frame
// keeps its size there, and the plain text its font.
TEST(HelpTextBudget, TextAreaLaysOutTheFrameAndKeepsItsFont)
{
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
    area.LoadFromBytes("erst einfach");
    EXPECT_EQ(area.document()->defaultFont(), area.font());
    area.LoadFromBytes(pictureRtf(claimedPng(10000, 10000), "\\picwgoal2880\\pichgoal1440"));
    QTextDocument* doc = area.document();
    EXPECT_GE(doc->documentLayout()->blockBoundingRect(doc->begin()).height(), 96);
    EXPECT_EQ(doc->toPlainText(), QString("vor %1 nach").arg(QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_FALSE(doc->isUndoRedoEnabled());

    // Spacing that would carry the text past the end of Qt's one page is cut
    // off by the height budget: the text area lays it out to its last line.
    area.LoadFromBytes(ht::spacing(3945, 31680));
    while (area.Loading()) QCoreApplication::processEvents();
    doc = area.document();
    const QRectF last = doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    EXPECT_TRUE(doc->lastBlock().text().endsWith(QString::fromUtf8("x \u00B6 x")));
    EXPECT_GT(last.bottom(), kld::rtf::kMaxHeight / 2);
    EXPECT_LT(last.bottom(), 8'388'607 / 2.0);
}

// A long text comes in one step per turn of the event loop: the window
// handles its other events in between, shows the text before until the new
// one is whole, and a text loaded meanwhile takes the place of the first.
TEST(HelpTextBudget, LongTextComesInWhileTheWindowGoesOnWorking)
{
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
    area.LoadFromBytes("erst einfach");
    EXPECT_FALSE(area.Loading());
    EXPECT_EQ(area.toPlainText(), "erst einfach");

    // 2 MB in one line of words.
    const std::string line = ht::repeat("Die Werte des Helden werden neu berechnet. ", 2'000'000 / 43);
    area.LoadFromBytes(line);
    ASSERT_TRUE(area.Loading());
    EXPECT_EQ(area.toPlainText(), "erst einfach");
    EXPECT_EQ(area.viewport()->cursor().shape(), Qt::BusyCursor);
    int otherEvents = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++otherEvents; });
    other.start(0);
    int turns = 0;
    while (area.Loading()) {
        QCoreApplication::processEvents();
        ++turns;
    }
    other.stop();
    // Built stepwise, as fillDocument builds it, with the other timer's
    // events handled between the steps.
    QTextDocument whole;
    whole.setDefaultFont(area.font());
    const BuildCost cost = kld::rtf::fillDocument(whole, kld::rtf::read(line));
    EXPECT_GT(cost.steps, 20);
    EXPECT_GE(turns, cost.steps - 1);
    EXPECT_GE(otherEvents, cost.steps - 1);
    EXPECT_EQ(area.toPlainText(), whole.toPlainText());
    EXPECT_TRUE(area.toPlainText().startsWith("Die Werte des Helden"));
    EXPECT_NE(area.viewport()->cursor().shape(), Qt::BusyCursor);

    // A text loaded while another is still coming in replaces it at once,
    // and nothing of the first follows.
    area.LoadFromBytes(line);
    ASSERT_TRUE(area.Loading());
    area.LoadFromBytes("zweit");
    EXPECT_FALSE(area.Loading());
    EXPECT_EQ(area.toPlainText(), "zweit");
    EXPECT_NE(area.viewport()->cursor().shape(), Qt::BusyCursor);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(area.toPlainText(), "zweit");

    // Asked for the whole text at once, it waits for the reading and the
    // steps; a text area that goes while its text is read leaves the reading
    // to finish on its own.
    area.LoadFromBytes(line);
    area.FinishLoading();
    EXPECT_FALSE(area.Loading());
    EXPECT_EQ(area.toPlainText(), whole.toPlainText());
    auto* gone = new vcl::TRichEdit(nullptr, "RichEdit1", 0, 0, 477, 450);
    gone->LoadFromBytes(line);
    delete gone;
}

// The characters of the blocks of `doc` that Qt has laid out at the
// document's present width: their first line is as wide as the page less
// its margins.
long long charactersLaidOutAtWidth(const QTextDocument& doc)
{
    const qreal lineWidth = doc.textWidth() - 2 * doc.documentMargin();
    long long characters = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 0 && layout->lineAt(0).width() == lineWidth) characters += block.length();
    }
    return characters;
}

// The most characters Qt lays out at the text area's width in one turn of
// the event loop, turn by turn until the text area's own parts are done;
// the turn that starts with `change` (a load or a resize) counts too.
// inChange: what was laid out within `change` itself.
long long largestTurnOfLayout(vcl::TRichEdit& area, const std::function<void()>& change, int& turns,
                              long long* inChange = nullptr)
{
    long long before = charactersLaidOutAtWidth(*area.document());
    change();
    long long largest = 0;
    turns = 0;
    for (;;) {
        const long long now = charactersLaidOutAtWidth(*area.document());
        if (turns == 0 && inChange) *inChange = now - before;
        largest = std::max(largest, now - before);
        before = now;
        if (!area.LayingOut()) break;
        QCoreApplication::processEvents();
        ++turns;
    }
    return largest;
}

// After a load and after a change of its width (in a turn after the resize),
// the text area lays its text out in parts of some 8,000 characters (at most a block of the builder, and the
// little Qt lays out beyond), one per turn of the event loop, in place of
// Qt's own steps that grow to 200,000 characters; once the parts are done
// the whole text is laid out at the new width, as high as a text area made
// at that width, and the scroll bar reaches as far.
TEST(HelpTextResize, LaysTheTextOutInPartsOnePerTurn)
{
    const std::string line = ht::repeat("Die Werte des Helden werden neu berechnet. ", 1'000'000 / 43);
    constexpr long long kBound = 2 * kld::rtf::kMaxBlockChars + 4096;

    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
    area.show();
    int turns = 0;
    const long long afterLoad = largestTurnOfLayout(area, [&] {
        area.LoadFromBytes(line);
        area.FinishLoading();
    }, turns);
    EXPECT_LE(afterLoad, kBound);
    EXPECT_GE(turns, static_cast<int>(line.size() / kBound));
    const long long characters = area.document()->characterCount();
    EXPECT_EQ(charactersLaidOutAtWidth(*area.document()), characters);

    for (const int width : {300, 477}) {
        SCOPED_TRACE(width);
        long long inResize = -1;
        const long long largest = largestTurnOfLayout(area, [&] { area.resize(width, 450); }, turns, &inResize);
        EXPECT_LE(largest, kBound);
        // The resize itself lays out nothing at the new width: the first
        // part comes in a turn of its own.
        EXPECT_EQ(inResize, 0);
        EXPECT_EQ(area.document()->textWidth(), area.viewport()->width());
        EXPECT_GE(turns, static_cast<int>(line.size() / kBound));
        EXPECT_EQ(charactersLaidOutAtWidth(*area.document()), characters);

        vcl::TRichEdit fresh(nullptr, "RichEdit1", 0, 0, width, 450);
        fresh.show();
        fresh.LoadFromBytes(line);
        fresh.FinishLoading();
        while (fresh.LayingOut()) QCoreApplication::processEvents();
        ASSERT_EQ(fresh.document()->textWidth(), area.document()->textWidth());
        EXPECT_EQ(area.verticalScrollBar()->maximum(), fresh.verticalScrollBar()->maximum());
        EXPECT_GT(area.verticalScrollBar()->maximum(), 1000);
        EXPECT_EQ(area.document()->documentLayout()->documentSize(), fresh.document()->documentLayout()->documentSize());
    }

    // A load or a change of width before the parts are done starts them
    // anew; a text area that goes meanwhile leaves nothing behind.
    area.resize(350, 450);
    QCoreApplication::processEvents();
    ASSERT_TRUE(area.LayingOut());
    area.LoadFromBytes("kurz");
    while (area.LayingOut()) QCoreApplication::processEvents();
    EXPECT_EQ(area.toPlainText(), "kurz");
    auto* gone = new vcl::TRichEdit(nullptr, "RichEdit1", 0, 0, 477, 450);
    gone->show();
    gone->LoadFromBytes(line);
    gone->FinishLoading();
    ASSERT_TRUE(gone->LayingOut());
    delete gone;
    QCoreApplication::processEvents();
}

// A load that fails at any of its points (reading, making the builder, a
// step, showing the text) leaves nothing behind: no load goes on, the text
// before stays on show with its pointer, no later step of it follows, and
// the next load comes in as any other. A short text fails within
// LoadFromBytes; a long one in the event loop, which shows the error.
struct LoadFaultCase {
    const char* name;
    vcl::TRichEdit::LoadPoint point;
    int at;         // fails at the point's at-th call
    bool longText;  // read on a thread of its own and put in by steps
};

void PrintTo(const LoadFaultCase& c, std::ostream* os) { *os << c.name; }

using LoadPoint = vcl::TRichEdit::LoadPoint;
const LoadFaultCase kLoadFaults[] = {
    {"ShortRead", LoadPoint::Read, 1, false},
    {"ShortBuild", LoadPoint::Build, 1, false},
    {"ShortStep", LoadPoint::Step, 1, false},
    {"ShortShow", LoadPoint::Show, 1, false},
    {"LongRead", LoadPoint::Read, 1, true},
    {"LongBuild", LoadPoint::Build, 1, true},
    {"LongFirstStep", LoadPoint::Step, 1, true},
    {"LongLaterStep", LoadPoint::Step, 3, true},
    {"LongShow", LoadPoint::Show, 1, true},
};

class HelpTextLoadFault : public testing::TestWithParam<LoadFaultCase> {
protected:
    void TearDown() override { vcl::TRichEdit::SetLoadFault({}); }
};

TEST_P(HelpTextLoadFault, LeavesNoLoadBehind)
{
    const LoadFaultCase& c = GetParam();
    kldtest::ScriptedDialogs dialogs;
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
    area.LoadFromBytes("erst einfach");
    const Qt::CursorShape pointer = area.viewport()->cursor().shape();
    int calls = 0;
    vcl::TRichEdit::SetLoadFault([&calls, c](LoadPoint point) {
        if (point == c.point && ++calls == c.at) throw std::runtime_error("Zu wenig Arbeitsspeicher");
    });
    // Over kReadAtOnce, in several steps.
    const std::string text = c.longText ? ht::repeat("Die Werte des Helden werden neu berechnet. ", 300'000 / 43)
                                        : std::string("Die Werte des Helden");
    if (c.longText) {
        area.LoadFromBytes(text);
        ASSERT_TRUE(area.Loading());
        for (int turn = 0; turn < 10'000 && area.Loading(); ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Zu wenig Arbeitsspeicher."});
    } else {
        EXPECT_THROW(area.LoadFromBytes(text), std::runtime_error);
    }
    EXPECT_EQ(calls, c.at);
    EXPECT_FALSE(area.Loading());
    EXPECT_EQ(area.toPlainText(), "erst einfach");
    EXPECT_EQ(area.viewport()->cursor().shape(), pointer);
    // Nothing of the failed load follows.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(area.toPlainText(), "erst einfach");
    EXPECT_EQ(calls, c.at);

    vcl::TRichEdit::SetLoadFault({});
    area.LoadFromBytes(text);
    area.FinishLoading();
    EXPECT_FALSE(area.Loading());
    EXPECT_TRUE(area.toPlainText().startsWith("Die Werte des Helden"));
    EXPECT_EQ(area.viewport()->cursor().shape(), pointer);
}

INSTANTIATE_TEST_SUITE_P(Point, HelpTextLoadFault, testing::ValuesIn(kLoadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
