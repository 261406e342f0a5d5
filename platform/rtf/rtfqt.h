#pragma once
// Puts a read help text into a QTextDocument for the help window's text area.
#include <cstddef>
#include <memory>

#include "platform/rtf/rtfreader.h"

class QPalette;
class QTextDocument;

namespace kld::rtf {

// Pixels for a length in twips (1/1440 inch) at the given dots per inch.
double twipsToPixels(int twips, double dpi);

// The logical dots per inch of the screen, by which Qt turns point sizes into
// pixels; 96 without a screen.
double screenDpi();

// What one help text may cost in the document built from it, whatever the file
// holds. A help text comes from the working folder, which after a load is the
// hero's folder, so it may well be someone else's file.
//
// Table cells that Qt lays out, over the whole document. Every row gets only
// the cells the file gives it; the rows past this budget are shown as text,
// one line per row with its cells separated by tabs.
inline constexpr long long kMaxTableCells = 40'000;
// Past kFreeTableCells, a table part is laid out only while the document's
// table cells come to at most one for every kCharsPerTableCell characters
// (and paragraphs) in the cells before it; past that the rest of the table is
// shown as text too. Qt's layout goes on by at least 2,000 characters at a
// time and lays out a table whole: a table of a letter per cell packed a
// thousand cells into that, and took the help window 20 ms a turn.
inline constexpr long long kFreeTableCells = 256;
inline constexpr long long kCharsPerTableCell = 4;
// Rows and cells of one laid-out table. Qt's layout of a single table takes
// longer per row the longer the table is, and Qt lays out a table whole each
// time the text area's width changes, so a long table is laid out as
// consecutive tables of at most this many rows and cells (and at least one
// row), which look like one.
inline constexpr int kMaxRowsPerTable = 100;
inline constexpr int kMaxCellsPerTable = 128;
// A run of rows of one shape whose every cell holds one line of text that
// fits it (no pictures, no tabs, one line spacing for the row, single or a
// multiple), in a table placed at the left with columns of fixed widths and
// one line for its borders or none, is not laid out as a table: each row is
// a line of text with a tab stop at each cell, and the text area draws the
// cells' grounds under it and the borders around it. Qt's layout of a table
// cell costs about four times what a tab stop costs it, and Qt lays out all
// tables again whenever the text area's width changes. These block
// properties tell the text area what to draw (QTextFormat::UserProperty is
// 0x100000): the line's width in pixels (none when 0), its colour, the left
// edge of every cell and the right edge of the last (pixels from the line's
// start; also in a row without borders), the room above the line's text up
// to the top border and below it to the bottom one, whether the row is the
// last of its run (it draws its bottom border too), and the ground of each
// cell (a list of colours, an invalid one for a cell without; only in a row
// with grounds).
//
// Qt's layout goes on by at least 2,000 pixels of height at a time, and
// again by as much each time the text area's width changes: what those
// pixels hold is what one turn of the help window waits for. Table cells
// are what packs the most work into them (a row of 63 narrow cells is one
// line high), so the cells of the document's last kCellWindowHeight pixels
// (of the height bound, which a line takes about twice its height in) may
// weigh at most kCellWindowWeight: a cell of a laid-out table weighs
// kTableCellWeight, one shown at a tab stop kGridCellWeight, as Qt's
// layout spends about four times as much on the one. A table row past that
// ends the table; the rest of it is shown as text.
inline constexpr double kCellWindowHeight = 4000;
inline constexpr long long kCellWindowWeight = 1024;
inline constexpr long long kTableCellWeight = 4;
inline constexpr long long kGridCellWeight = 1;
inline constexpr int kGridWidth = 0x100000 + 1;
inline constexpr int kGridColor = 0x100000 + 2;
inline constexpr int kGridEdges = 0x100000 + 3;
inline constexpr int kGridAbove = 0x100000 + 4;
inline constexpr int kGridBelow = 0x100000 + 5;
inline constexpr int kGridLast = 0x100000 + 6;
inline constexpr int kGridGrounds = 0x100000 + 7;
// Picture pixels decoded, over the whole document (a picture's own width
// times its height, as a decoder has to go through all of them). A picture
// past this budget shows as an empty frame of its size.
inline constexpr long long kMaxDecodedPixels = 64'000'000;
// A picture is shown at most this many pixels wide and high (a large screen);
// a larger one is scaled down, keeping its proportions.
inline constexpr double kMaxPictureSide = 4096;

// Scans of one JPEG picture. A progressive JPEG may repeat a scan any number
// of times, and each costs about a pass over the whole picture; honest files
// have up to a dozen. A picture with more shows as an empty frame of its size.
inline constexpr int kMaxJpegScans = 32;
// Memory libjpeg may take for one picture: a progressive picture keeps all
// its coefficients, two bytes per pixel and component (a grey 8000 x 8000
// takes 128 MB). A picture that needs more shows as an empty frame.
inline constexpr long kMaxJpegMemory = 200L << 20;
// Text blocks of the document: paragraphs, table cells and table rows shown
// as text. Each costs some hundred bytes and its share of the layout. Past
// this budget a paragraph (or a row shown as text) goes on in the block
// before as a further line, parted by a line separator (U+2028), up to
// kMaxLinesPerBlock lines in one block.
inline constexpr long long kMaxBlocks = 60'000;
inline constexpr int kMaxLinesPerBlock = 200;
// The narrowest text area the help window allows, in pixels. The height
// budget is measured at this width; a wider text area is no taller.
inline constexpr double kNarrowText = 300;
// Indents leave a line at least this wide in the narrowest text area: larger
// indents are scaled down alike.
inline constexpr double kMinLineWidth = 100;
// Line spacing is at most this many single lines.
inline constexpr double kMaxLineMultiple = 5;
// What one block may hold, so that laying it out costs at most a known
// amount and it cannot reach far down: at most kMaxBlockChars characters
// (UTF-16 units), and lines whose bound comes to at most kMaxBlockHeight.
// The bound of a line is the most it can take: each character or picture is
// counted as a line of its own, twice as high as its characters' size (or
// the picture's height and that), times its line spacing. A paragraph that
// holds more goes on in further blocks of its format, without space between.
inline constexpr std::ptrdiff_t kMaxBlockChars = 16 * 1024;
inline constexpr double kMaxBlockHeight = 600'000;
// What laying out one table row may cost, counted in characters: Qt lays a
// row out whole, twice (once to measure its cells, once to place them). A
// character counts 1, each line it may start kTableLineWork more, each
// paragraph kTableBlockWork more: a line costs Qt about as much as 32
// characters, a paragraph as much again. A cell's text may start a line for
// every so many characters of its size as the cell is wide (one each, in a
// cell narrower than a character). Past this the rest of the table goes on
// as text, from there on, as past the cell budget. A laid-out table part
// ends at the first row after it costs kMaxBlockChars, and the next part
// goes on from that row.
inline constexpr std::ptrdiff_t kMaxRowWork = kMaxBlockChars;
inline constexpr std::ptrdiff_t kTableLineWork = 32;
inline constexpr std::ptrdiff_t kTableBlockWork = 32;
// Letters of one word in a block: a longer word, which Qt breaks wherever a
// line ends, goes on in a further block.
inline constexpr std::ptrdiff_t kMaxWordChars = 1024;
// Height of the document in pixels, as Qt's layout lays it out in a text
// area kNarrowText wide. Qt lays out the document of a text area as one page
// 8,388,607 pixels high (its largest fixed-point length, INT_MAX / 256); a
// line that spacing, its own height or only the lines before it carry past
// that page's end sends the layout into a loop that never ends, and long
// before that the layout of some hundred thousand lines takes seconds.
//
// The builder counts the bound of all it puts in and asks Qt's layout for
// the height only when what was added since, at the ratio of laid-out height
// to bound seen so far, might pass a budget, and in any case before the
// bounds alone could pass it by kMaxBlockHeight (a text whose bound stays
// within the budget is not laid out while it is built). Once the laid-out height passes
// kMaxHeight, the rest of the text runs on: its paragraphs and lines follow
// each other, parted by " ¶ " (empty paragraphs in a row by one), a new block
// whenever one is full; without spacing and line spacing, in characters at
// most of the default size, tables as their cells' text, and pictures as an
// empty frame at most kFlatPictureHeight high, keeping their proportions.
// Once it passes kMaxFlatHeight, the rest is left out and the text ends with
// " …". As no block's bound exceeds kMaxBlockHeight, the laid-out height
// stays below kMaxFlatHeight + 2 * kMaxBlockHeight, well short of Qt's page.
inline constexpr double kMaxHeight = 2'000'000;
inline constexpr double kMaxFlatHeight = 2 * kMaxHeight;
inline constexpr double kFlatPictureHeight = 16;

// What building a document cost, counted as the budgets above count it.
struct BuildCost {
    long long tableCells = 0;     // cells of laid-out tables
    long long tableChars = 0;     // characters and paragraphs put into their cells
    int tables = 0;               // laid-out tables (a long table counts once per part)
    int rowsAsText = 0;           // table rows shown as text lines past the cell budget
    long long gridRows = 0;       // table rows shown as lines of text at tab stops, their borders drawn around them
    long long windowRows = 0;     // table rows shown as text past the cell window (see kCellWindowWeight), also in rowsAsText
    long long blankRows = 0;      // table rows that show nothing, shown as empty lines
    long long decodedPixels = 0;  // picture pixels decoded
    long long keptPixels = 0;     // pixels of the pictures the document holds
    int pictureFrames = 0;        // pictures shown as an empty frame past a budget
    int jpegScans = 0;            // JPEG scans read, over all pictures
    int picturesStopped = 0;      // JPEG pictures stopped by the scan or memory budget (also frames)
    long long blocks = 0;         // text blocks made
    long long joinedLines = 0;    // paragraphs and rows put into the block before, past the block budget
    long long runsInFormatBefore = 0;  // runs of text shown in the format of the run before, past the run budget
    double height = 0;            // the height Qt's layout gave at the last measurement, pixels (0: none)
    double heightBound = 0;       // the most height what the document holds can take, pixels
    int measurements = 0;         // times the height was taken from Qt's layout while building
    long long flatParagraphs = 0; // paragraphs past the height budget (cut ones too)
    long long cutParagraphs = 0;  // paragraphs left out past kMaxFlatHeight
    int steps = 0;                // steps the text was put in by (see DocumentBuilder)
    long long largestStep = 0;    // the most work one step did, counted as kStepWork counts it
    // Characters of the document when the height was first measured, and
    // the most characters Qt's layout was asked to lay out in one call: a
    // part of the first layout, or what was added since the measurement
    // before.
    long long firstLayoutPart = 0;
    long long largestLayoutPart = 0;
};

// The work one step of building a document does, counted in characters put
// in; a block counts as 16 characters and a table cell as 8, for what Qt
// spends on each. A step ends once it has done this much, and also after
// the height was measured or kStepPixels picture pixels decoded (a larger
// picture is decoded in one step). The first time the height is measured,
// the text so far is laid out in parts of kLayoutPart characters, one per
// step; after that, Qt lays out what the steps added at the end of the step
// that brings it to kLayoutPart characters, or sooner when the height
// budget asks for it.
inline constexpr long long kStepWork = 32 * 1024;
inline constexpr long long kLayoutPart = 4 * kStepWork;
inline constexpr long long kStepPixels = 1'000'000;

// The colours of a page of rich text: dark text on white, links in blue, as
// a word processor shows a document whatever the desktop's theme. Only these
// roles are set; the rest (selection, scroll bars) stays the desktop's.
QPalette pagePalette();

// Replaces the whole content of doc with d, within the budgets above: one
// block per paragraph with its alignment, indents, spacing and line spacing;
// one fragment per run with its
// character format, links as anchors; tables as QTextTable with their column
// widths, cell borders, padding and alignment; PNG and JPEG pictures as images
// held as resources of doc, decoded at the size they are shown. Lengths in
// twips become pixels at dpi. A plain-text document gets no formats, so it
// shows in doc's default font. Leaves doc's undo history empty.
BuildCost fillDocument(QTextDocument& doc, const Document& d, double dpi);
BuildCost fillDocument(QTextDocument& doc, const Document& d);

// Builds the document as fillDocument does, in steps, so that a window can
// go on handling its events between them: each step does at most about
// kStepWork of work (one piece of text, a picture or a table part more).
// doc and d must outlive the builder; doc is not to be changed meanwhile.
class DocumentBuilder {
public:
    DocumentBuilder(QTextDocument& doc, const Document& d, double dpi);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // Puts in the next part of the text. False once all of it is in, and
    // the document is whole.
    bool step();
    const BuildCost& cost() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kld::rtf
