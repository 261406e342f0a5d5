#pragma once
// The tables of a help text's document: rows of cells of one line as lines
// at tab stops, other rows laid out as consecutive tables of rows of one
// shape, within the cell budgets and the cell window (CellWindow), and past
// them rows as lines of text (TableFiller).
#include <QTextCursor>
#include <QTextFormat>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfqt_blocks.h"
#include "platform/rtf/rtfqt_formats.h"
#include "platform/rtf/rtfqt_height.h"
#include "platform/rtf/rtfreader.h"

class QTextTable;

namespace kld::rtf::detail {

// The weight of the table cells in the last kCellWindowHeight pixels of the
// document's height bound, over all its tables.
class CellWindow {
public:
    // Whether a row of cells of `weight` fits at `at` pixels of the height
    // bound; if so, it is counted.
    bool take(double at, long long weight);

private:
    std::deque<std::pair<double, long long>> m_rows;  // where each counted row starts, and its weight
    long long m_weight = 0;
};

// A table being filled, paragraph by paragraph in the order of the file.
// Its rows are laid out as consecutive tables of rows of the same shape, each
// row with the cells the file gives it. Past the document's cell budget the
// rows become lines of text. A row that shows nothing (no text, no picture,
// no border, no background and no padding above or below) is an empty line
// between the parts: the same blank space, where an empty cell would cost
// Qt's layout some twenty times as much.
// Cells looked at (and their text measured) at a time to find the rows
// that can be shown at tab stops.
inline constexpr int kGridCheckCells = 2048;

class TableFiller {
public:
    // paragraphs: the document's paragraphs from the table's first one on.
    TableFiller(const Table& t, int index, std::span<const Paragraph> paragraphs, double dpi, BuildCost& cost,
                BlockMaker& blocks, HeightMeter& meter, CellWindow& window);

    int index() const { return m_index; }

    // Moves cursor to where paragraph p goes, with p's block format.
    // blockFree: the cursor's block is empty and can take the next paragraph.
    void enter(QTextCursor& cursor, bool& blockFree, const Paragraph& p, const QTextBlockFormat& block,
               FormatCache& formats);

    // False when `chars` more characters, `em` pixels wide at most (or a
    // line each, when 0), would make the row that the cursor is in cost more
    // than kMaxRowWork.
    bool takes(qsizetype chars, double em) const { return !m_table || m_rowWork + work(chars, em) <= kMaxRowWork; }

    // How much a bound added to the cell the cursor is in makes its row's
    // bound grow: the row is as tall as its tallest cell.
    double taller(double bound);

    // `chars` characters, `em` pixels wide at most (or a line each, when 0),
    // went into the cell the cursor is in.
    void added(qsizetype chars, double em);

    // Ends the table in the row that the cursor is in, which holds as much
    // as a row may: the rest of the table goes on as text, from the rest of
    // that row's cell on, in the empty block after the table.
    void spill(QTextCursor& cursor, bool& blockFree, FormatCache& formats);

    // The height bound that entering p adds for the rows it reaches: their
    // padding and borders; 0 in a row entered before or shown as text.
    double entering(const Paragraph& p) const;

    // Ends the table: the cursor goes after it. cutShort: the rest of the
    // table runs on as text, and the rows of the open part that got no text
    // are left out.
    void finish(QTextCursor& cursor, bool& blockFree, FormatCache& formats, bool cutShort = false);

private:
    // Lays out the part of the table that holds `row`, as far as the cell
    // budget allows; past it, the rest of the table goes on as text.
    void openPart(QTextCursor& cursor, bool& blockFree, int row, FormatCache& formats);

    // The row that paragraph p goes into.
    int rowOf(const Paragraph& p) const;

    // The end of the run of rows of one shape that holds `row`.
    int segmentEnd(int row) const;

    // The rows of one shape from `row` on that the cell budgets (kMaxTableCells,
    // kFreeTableCells) leave.
    int budgetRows(int row) const;

    // The rows of the part that starts at `row`: rows of one shape, at most
    // kMaxRowsPerTable and kMaxCellsPerTable, as many as the cell budgets
    // (kMaxTableCells, kFreeTableCells) leave (0: none).
    int partRows(int row) const;

    // Padding and borders above and below the cells of `rows` rows from
    // `row` on, for the height bound: the most of each row, as the rows'
    // text is counted by the paragraphs.
    double padding(int row, int rows) const;

    // Gives every cell of the laid-out part its format and puts the cursor
    // in the empty block after it.
    void closePart(QTextCursor& cursor, bool& blockFree, FormatCache& formats);

    // What `chars` more characters of the paragraph being entered cost, as
    // kMaxRowWork counts it.
    qsizetype work(qsizetype chars, double em) const;

    // A row that shows nothing: an empty line, once for the row.
    void enterBlank(QTextCursor& cursor, bool& blockFree, int row, const QTextBlockFormat& block,
                    FormatCache& formats);

    // A row past the cell budget: one line, its cells parted by tabs and the
    // paragraphs within a cell by a space.
    void enterLine(QTextCursor& cursor, bool& blockFree, const Paragraph& p, int row, const QTextBlockFormat& block);

    // How many of the rows from `row` to `end`, from the first on, can be
    // shown as lines with a tab stop per cell (see kGridWidth), at most
    // kGridCheckCells cells' worth; m_gridFormats then holds the block
    // format of each. continuing: they go on from the rows shown so before
    // them, with the same borders.
    int gridRows(int row, int end, bool continuing, FormatCache& formats);

    // A row shown as a line at tab stops: each cell's text after a tab.
    void enterGridLine(QTextCursor& cursor, bool& blockFree, const Paragraph& p, int row,
                       const QTextBlockFormat& block, FormatCache& formats);

    // The rest of the table as text, from the row that the cell window
    // cannot take on.
    void windowFull(QTextCursor& cursor, bool& blockFree, FormatCache& formats);

    // Puts the tabs or the space between cells in (see enterLine).
    void separate(QTextCursor& cursor, const QString& separator);

    // Ends the rows shown as lines at tab stops: the last draws its bottom
    // border.
    void closeGrid(QTextCursor& cursor, bool& blockFree);

    struct Cell {
        bool used = false;
        double spaceAfter = 0;  // pixels after the cell's last paragraph
    };
    const Table& m_def;
    int m_index;
    std::span<const Paragraph> m_paragraphs;  // from the table's first on
    double m_dpi;
    BuildCost& m_cost;
    BlockMaker& m_blocks;
    HeightMeter& m_meter;
    CellWindow& m_window;
    std::vector<int> m_partStart;  // first row of each run of rows of one shape, and of each run of blank rows
    std::vector<bool> m_blank;     // of each row: it shows nothing (see enterBlank)
    // The cursor's block is the empty one Qt keeps after a table, which its
    // layout gives no height.
    bool m_afterTable = false;
    // The laid-out part being filled: the rows m_partBegin to m_partEnd.
    QTextTable* m_table = nullptr;
    std::optional<Border> m_grid;  // the one border of all its cells, drawn by the table
    int m_partBegin = 0;
    int m_partEnd = 0;
    int m_rowsEntered = 0;  // rows of the part that got text, from its first on
    double m_padding = 0;   // their padding and borders
    qsizetype m_partWork = 0;  // what the part costs, as kMaxRowWork counts it
    qsizetype m_rowWork = 0;   // what the row the cursor is in costs
    qsizetype m_paraChars = 0;   // characters of the paragraph being entered
    double m_cellWidth = 0;      // pixels for text in the cell the cursor is in (0: not known)
    int m_cell = 0;             // the cell the cursor is in
    std::vector<double> m_cellBounds;  // height bound of each cell of that row
    double m_rowBound = 0;             // the largest of them
    std::vector<Cell> m_cells;
    std::size_t m_cursorCell = 0;
    // The rows m_partBegin to m_partEnd shown as lines at tab stops, and
    // the block format of each; the first row from which on that was found
    // not to fit.
    bool m_gridLines = false;
    std::vector<QTextBlockFormat> m_gridFormats;
    std::vector<double> m_gridBelow;  // of each: pixels below its text to its bottom border
    std::optional<Border> m_gridBorder;  // their one border, if any
    int m_noGridUntil = 0;
    // Past the cell budget: the row and cell of the line being written.
    bool m_asText = false;
    int m_lineRow = -1;
    int m_lineCell = 0;
    bool m_cellHasText = false;
};

} // namespace kld::rtf::detail
