// The tables of a help text: rows at tab stops, the parts laid out as tables
// and their cells' formats, the budgets of cells and of what a row may hold,
// the cell window, and the rows shown as text past them.
#include "platform/rtf/rtfqt_tables.h"

#include <QChar>
#include <QFontMetricsF>
#include <QList>
#include <QTextOption>
#include <QString>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableCell>
#include <QTextTableFormat>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kld::rtf::detail {

namespace {

// Rows that can share one laid-out table: the same cells at the same places.
bool sameShape(const TableRow& a, const TableRow& b)
{
    if (a.cellCount != b.cellCount || a.leftEdge != b.leftEdge || a.alignment != b.alignment ||
        a.cells.size() != b.cells.size())
        return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].rightEdge != b.cells[i].rightEdge) return false;
    return true;
}

// Whether a cell of the row has a border on any side.
bool bordered(const TableRow& row)
{
    const auto drawn = [](const Border& b) { return b.width > 0 || b.hairline; };
    return std::any_of(row.cells.begin(), row.cells.end(), [&](const CellDef& c) {
        return drawn(c.top) || drawn(c.left) || drawn(c.bottom) || drawn(c.right);
    });
}

// The one border every side of every cell of the rows has, when they all
// have the same: a single line of one width and colour, the rows defining
// each of their cells. Word processors save most tables so.
std::optional<Border> sameBorderEverywhere(const TableRow* first, const TableRow* end, int columns)
{
    if (first == end || first->cells.empty()) return std::nullopt;
    const Border b = first->cells.front().top;
    if ((b.width <= 0 && !b.hairline) || b.doubled) return std::nullopt;
    for (const TableRow* row = first; row != end; ++row) {
        if (row->cells.size() != static_cast<std::size_t>(columns)) return std::nullopt;
        for (const CellDef& c : row->cells)
            if (c.top != b || c.left != b || c.bottom != b || c.right != b) return std::nullopt;
    }
    return b;
}

// A table of `rows` rows shaped like `shape`: the cells the row defines, with
// the column widths of its cell definitions. The cells get their formats when
// their text is in (see FormatCache::cell).
//
// Borders of neighbouring cells are drawn as one line, as a word processor
// draws them. Where every side of every cell has the same line (`grid`), the
// table draws it: each cell gets a border of that width, and the cells
// overlap by it, so that neighbouring borders fall on one line; each column
// is narrower by the line, so that the columns stand where the file puts
// them. Otherwise Qt draws the borders of the cells collapsed into one, which
// costs its layout more than half again as much per cell. A table without
// borders draws none, and needs no collapsing.
//
// A table whose columns all have their widths is given the width they make
// up: given the page's width, Qt measures all its cells, finds the table
// wider than the page, and measures them all once more.
QTextTable* insertTable(QTextCursor& cursor, const TableRow& shape, int rows, bool withBorders,
                        const std::optional<Border>& grid, double dpi)
{
    const int columns = std::max(1, shape.cellCount);
    const double line = grid ? std::max(1.0, std::round(borderWidth(*grid, dpi))) : 0.0;
    QTextTableFormat format;
    format.setBorder(line);
    format.setBorderCollapse(withBorders && !grid);
    format.setCellSpacing(-line);
    format.setCellPadding(0);
    format.setMargin(0);
    if (grid) {
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(borderColor(*grid));
    }
    format.setAlignment(toAlignment(shape.alignment));
    double margin = 0;
    if (shape.leftEdge > 0 && shape.alignment == Alignment::Left) {
        margin = twipsToPixels(shape.leftEdge, dpi);
        format.setLeftMargin(margin);
    }
    QList<QTextLength> widths;
    bool allFixed = true;
    double total = margin + 2 * line;
    int left = shape.leftEdge;
    for (int c = 0; c < columns; ++c) {
        if (static_cast<std::size_t>(c) < shape.cells.size() && shape.cells[static_cast<std::size_t>(c)].rightEdge > left) {
            const int right = shape.cells[static_cast<std::size_t>(c)].rightEdge;
            const double width = std::max(1.0, twipsToPixels(right - left, dpi) - line);
            widths.append(QTextLength(QTextLength::FixedLength, width));
            total += width + line;
            left = right;
        } else {
            widths.append(QTextLength(QTextLength::VariableLength, 0));
            allFixed = false;
        }
    }
    format.setColumnWidthConstraints(widths);
    // Qt rounds each column to whole pixels: a pixel each to spare.
    if (allFixed) format.setWidth(QTextLength(QTextLength::FixedLength, total + columns + 1));
    return cursor.insertTable(rows, columns, format);
}

} // namespace

bool CellWindow::take(double at, long long weight)
{
    while (!m_rows.empty() && m_rows.front().first < at - kCellWindowHeight) {
        m_weight -= m_rows.front().second;
        m_rows.pop_front();
    }
    if (m_weight + weight > kCellWindowWeight) return false;
    m_rows.emplace_back(at, weight);
    m_weight += weight;
    return true;
}

TableFiller::TableFiller(const Table& t, int index, std::span<const Paragraph> paragraphs, double dpi, BuildCost& cost,
                         BlockMaker& blocks, HeightMeter& meter, CellWindow& window)
    : m_def(t), m_index(index), m_paragraphs(paragraphs), m_dpi(dpi), m_cost(cost), m_blocks(blocks), m_meter(meter),
      m_window(window)
{
    const auto& rows = t.rows;
    // Rows that draw nothing of their own, unless a paragraph puts something
    // in. A table's paragraphs come one after the other.
    m_blank.assign(rows.size(), false);
    for (std::size_t r = 0; r < rows.size(); ++r)
        m_blank[r] = !bordered(rows[r]) &&
                     std::none_of(rows[r].cells.begin(), rows[r].cells.end(), [](const CellDef& c) {
                         return c.background || c.paddingTop > 0 || c.paddingBottom > 0;
                     });
    for (const Paragraph& p : paragraphs) {
        if (p.table != index) break;
        if (!p.runs.empty()) m_blank[static_cast<std::size_t>(rowOf(p))] = false;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto start = m_partStart.empty() ? 0 : static_cast<std::size_t>(m_partStart.back());
        if (m_partStart.empty() || m_blank[r] != m_blank[start] || !sameShape(rows[r], rows[start]))
            m_partStart.push_back(static_cast<int>(r));
    }
}

void TableFiller::enterBlank(QTextCursor& cursor, bool& blockFree, int row, const QTextBlockFormat& block,
                             FormatCache& formats)
{
    finish(cursor, blockFree, formats, true);
    if (row == m_lineRow) return;
    // The empty block after a table would take no height: the line is a
    // block of its own after it.
    if (m_afterTable) blockFree = false;
    m_afterTable = false;
    startBlock(cursor, blockFree, m_blocks, block);
    m_lineRow = row;
    ++m_cost.blankRows;
}

void TableFiller::enter(QTextCursor& cursor, bool& blockFree, const Paragraph& p, const QTextBlockFormat& block,
                        FormatCache& formats)
{
    const int row = rowOf(p);
    if (!m_asText && m_blank[static_cast<std::size_t>(row)]) {
        enterBlank(cursor, blockFree, row, block, formats);
        return;
    }
    m_afterTable = false;
    // A part that holds much text ends at a row, so that laying it out
    // again, as each measurement of the height does while it is open,
    // stays cheap; the next part takes the rows from there.
    // Rows shown at tab stops go on as long as the next ones can be.
    if (!m_asText && m_gridLines && row == m_partEnd && row < segmentEnd(m_partBegin))
        if (const int more = gridRows(row, row + budgetRows(row), true, formats); more > 0) {
            m_cost.tableCells += static_cast<long long>(more) * m_def.rows[static_cast<std::size_t>(row)].cellCount;
            m_partEnd = row + more;
        }
    if (!m_asText && ((!m_table && !m_gridLines) || row >= m_partEnd ||
                      (m_table && row >= m_partBegin + m_rowsEntered && m_partWork > kMaxBlockChars)))
        openPart(cursor, blockFree, row, formats);
    if (m_asText) {
        enterLine(cursor, blockFree, p, row, block);
        return;
    }
    if (m_gridLines) {
        enterGridLine(cursor, blockFree, p, row, block, formats);
        return;
    }
    const int columns = m_table->columns();
    const int tableRow = std::clamp(row - m_partBegin, 0, m_table->rows() - 1);
    if (tableRow >= m_rowsEntered && m_rowsEntered > 0 && !m_window.take(m_cost.heightBound, kTableCellWeight * columns)) {
        windowFull(cursor, blockFree, formats);
        enterLine(cursor, blockFree, p, row, block);
        return;
    }
    if (tableRow >= m_rowsEntered) {
        m_rowWork = 0;
        m_cellBounds.assign(static_cast<std::size_t>(columns), 0.0);
        m_rowBound = 0;
    }
    if (tableRow >= m_rowsEntered) {
        // The padding of the rows entered, counted as they are entered;
        // the layout sees it only once the cells get their formats.
        const double added = padding(m_partBegin + m_rowsEntered, tableRow + 1 - m_rowsEntered);
        m_meter.add(added);
        m_padding += added;
        m_meter.setUnseen(m_padding);
        m_rowsEntered = tableRow + 1;
    }
    const int column = std::clamp(p.cell, 0, columns - 1);
    const auto target = static_cast<std::size_t>(tableRow * columns + column);
    if (target != m_cursorCell) {
        if (target == m_cursorCell + 1 && !m_cells[target].used) {
            // The cursor is at the end of its cell's last block; the next
            // cell's only block starts right after the character that
            // opens that cell. Cheaper than looking the cell up.
            cursor.setPosition(cursor.position() + 1);
        } else {
            cursor = m_table->cellAt(tableRow, column).lastCursorPosition();
        }
        m_cursorCell = target;
        m_blocks.moved();
    }
    Cell& cell = m_cells[target];
    if (cell.used) {
        m_blocks.next(cursor, block);
    } else {
        // The cell's own empty block, made with a default format.
        if (block != QTextBlockFormat()) cursor.setBlockFormat(block);
        cell.used = true;
    }
    cell.spaceAfter = block.bottomMargin();
    m_cell = column;
    // The room for text in the cell, between its edges and its padding.
    const TableRow& def = m_def.rows[static_cast<std::size_t>(row)];
    m_cellWidth = 0;
    if (static_cast<std::size_t>(column) < def.cells.size()) {
        const int left = column == 0 ? def.leftEdge : def.cells[static_cast<std::size_t>(column) - 1].rightEdge;
        const CellDef& c = def.cells[static_cast<std::size_t>(column)];
        const int padding =
            (c.paddingLeft >= 0 ? c.paddingLeft : def.gap) + (c.paddingRight >= 0 ? c.paddingRight : def.gap);
        m_cellWidth = std::max(0.0, twipsToPixels(c.rightEdge - left - padding, m_dpi));
    }
    // The paragraph: a block of its own and its first line.
    m_paraChars = 0;
    ++m_cost.tableChars;
    m_partWork += 1 + kTableBlockWork + kTableLineWork;
    m_rowWork += 1 + kTableBlockWork + kTableLineWork;
}

double TableFiller::taller(double bound)
{
    if ((!m_table && !m_gridLines) || static_cast<std::size_t>(m_cell) >= m_cellBounds.size()) return bound;
    double& cell = m_cellBounds[static_cast<std::size_t>(m_cell)];
    cell += bound;
    const double grown = std::max(0.0, cell - m_rowBound);
    m_rowBound = std::max(m_rowBound, cell);
    return grown;
}

qsizetype TableFiller::work(qsizetype chars, double em) const
{
    if (chars <= 0) return 0;
    const qsizetype perLine =
        m_cellWidth > 0 && em > 0 ? std::max<qsizetype>(1, static_cast<qsizetype>(m_cellWidth / em)) : 1;
    // The lines the paragraph's text may take past its first.
    const auto lines = [perLine](qsizetype n) { return n <= 0 ? 0 : (n - 1) / perLine; };
    return chars + kTableLineWork * (lines(m_paraChars + chars) - lines(m_paraChars));
}

void TableFiller::added(qsizetype chars, double em)
{
    const qsizetype w = work(chars, em);
    m_partWork += w;
    m_rowWork += w;
    m_paraChars += chars;
    if (m_table || m_gridLines) m_cost.tableChars += chars;
}

void TableFiller::spill(QTextCursor& cursor, bool& blockFree, FormatCache& formats)
{
    const int row = m_partBegin + m_rowsEntered - 1;
    finish(cursor, blockFree, formats, true);
    m_asText = true;
    m_lineRow = row;
    m_lineCell = m_cell;
    m_cellHasText = true;
}

double TableFiller::entering(const Paragraph& p) const
{
    const int row = rowOf(p);
    if (m_asText || m_blank[static_cast<std::size_t>(row)]) return 0;
    if (m_gridLines && row < m_partEnd) return row != m_lineRow ? padding(row, 1) : 0;
    if (!m_table || row >= m_partEnd) return padding(row, 1);
    const int next = m_partBegin + m_rowsEntered;
    return row >= next ? padding(next, row + 1 - next) : 0;
}

void TableFiller::finish(QTextCursor& cursor, bool& blockFree, FormatCache& formats, bool cutShort)
{
    if (m_gridLines) {
        closeGrid(cursor, blockFree);
        return;
    }
    if (!m_table) return;
    if (cutShort && m_rowsEntered > 0 && m_rowsEntered < m_table->rows()) {
        const int left = m_table->rows() - m_rowsEntered;
        m_table->removeRows(m_rowsEntered, left);
        const long long cells = static_cast<long long>(left) * m_table->columns();
        m_cost.tableCells -= cells;
        m_blocks.made(-cells);
    }
    closePart(cursor, blockFree, formats);
}

void TableFiller::openPart(QTextCursor& cursor, bool& blockFree, int row, FormatCache& formats)
{
    finish(cursor, blockFree, formats, true);
    const int rows = partRows(row);
    if (rows <= 0) {
        m_asText = true;
        return;
    }
    const TableRow& shape = m_def.rows[static_cast<std::size_t>(row)];
    const int columns = std::max(1, shape.cellCount);
    // The rows of this shape as lines at tab stops, as many as the cell
    // budgets allow: one check for all of them.
    if (row >= m_noGridUntil) {
        const int budget = budgetRows(row);
        if (const int lines = gridRows(row, row + budget, false, formats); lines > 0) {
            if (!m_window.take(m_cost.heightBound, kGridCellWeight * columns)) {
                windowFull(cursor, blockFree, formats);
                return;
            }
            m_gridLines = true;
            m_partBegin = row;
            m_partEnd = row + lines;
            m_rowsEntered = 0;
            m_lineRow = -1;
            m_cost.tableCells += static_cast<long long>(lines) * columns;
            return;
        }
        m_noGridUntil = row + budget;
    }
    // The first row's cells, which the window must take.
    if (!m_window.take(m_cost.heightBound, kTableCellWeight * columns)) {
        windowFull(cursor, blockFree, formats);
        return;
    }
    if (!blockFree) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_blocks.made(1);
    }
    const auto first = m_def.rows.begin() + row;
    const TableRow* begin = &*first;
    m_grid = sameBorderEverywhere(begin, begin + rows, columns);
    m_table = insertTable(cursor, shape, rows, std::any_of(first, first + rows, bordered), m_grid, m_dpi);
    // A block for each cell, and one after the table.
    m_blocks.made(static_cast<long long>(rows) * columns + 1);
    m_rowsEntered = 0;
    m_padding = 0;
    m_partWork = 0;
    m_rowWork = 0;
    // insertTable leaves the cursor in the first cell.
    m_cursorCell = 0;
    m_partBegin = row;
    m_partEnd = row + rows;
    m_cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), Cell{});
    m_cost.tableCells += static_cast<long long>(rows) * columns;
    ++m_cost.tables;
}

int TableFiller::rowOf(const Paragraph& p) const
{
    const int lastRow = static_cast<int>(m_def.rows.size()) - 1;
    return std::clamp(p.row, 0, std::max(lastRow, 0));
}

int TableFiller::segmentEnd(int row) const
{
    const auto next = std::upper_bound(m_partStart.begin(), m_partStart.end(), row);
    return next == m_partStart.end() ? static_cast<int>(m_def.rows.size()) : *next;
}

int TableFiller::budgetRows(int row) const
{
    const int end = segmentEnd(row);
    const int columns = std::max(1, m_def.rows[static_cast<std::size_t>(row)].cellCount);
    const long long cells = std::min(kMaxTableCells, kFreeTableCells + m_cost.tableChars / kCharsPerTableCell);
    const long long fit = (cells - m_cost.tableCells) / columns;
    return static_cast<int>(std::clamp<long long>(fit, 0, end - row));
}

int TableFiller::partRows(int row) const
{
    const int columns = std::max(1, m_def.rows[static_cast<std::size_t>(row)].cellCount);
    // A row wider than a part's cells is a part of its own.
    const long long most = std::min<long long>(kMaxRowsPerTable, std::max(1, kMaxCellsPerTable / columns));
    return static_cast<int>(std::min<long long>(budgetRows(row), most));
}

double TableFiller::padding(int row, int rows) const
{
    double sum = 0;
    for (int r = row; r < row + rows; ++r) {
        double most = 0;
        for (const CellDef& c : m_def.rows[static_cast<std::size_t>(r)].cells)
            most = std::max(most, twipsToPixels(std::max(c.paddingTop, 0), m_dpi) +
                                      twipsToPixels(std::max(c.paddingBottom, 0), m_dpi) +
                                      borderWidth(c.top, m_dpi) + borderWidth(c.bottom, m_dpi));
        sum += most;
    }
    return sum;
}

void TableFiller::closePart(QTextCursor& cursor, bool& blockFree, FormatCache& formats)
{
    const int columns = m_table->columns();
    for (int r = 0; r < m_table->rows(); ++r) {
        const TableRow& row = m_def.rows[static_cast<std::size_t>(m_partBegin + r)];
        for (int c = 0; c < columns; ++c) {
            CellKey key;
            key.gap = row.gap;
            if (static_cast<std::size_t>(c) < row.cells.size()) key.def = row.cells[static_cast<std::size_t>(c)];
            // Word processors keep the space after a cell's last paragraph
            // inside the cell, where Qt's layout drops it: it becomes part
            // of the cell's padding.
            key.spaceAfter = std::max(0.0, m_cells[static_cast<std::size_t>(r * columns + c)].spaceAfter);
            key.grid = m_grid.has_value();
            m_table->cellAt(r, c).setFormat(formats.cell(key));
        }
    }
    m_meter.setUnseen(0);
    cursor = m_table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    m_blocks.moved();
    blockFree = true;
    m_afterTable = true;
    m_table = nullptr;
}

void TableFiller::enterLine(QTextCursor& cursor, bool& blockFree, const Paragraph& p, int row,
                            const QTextBlockFormat& block)
{
    if (row != m_lineRow) {
        startBlock(cursor, blockFree, m_blocks, block);
        m_lineRow = row;
        m_lineCell = 0;
        m_cellHasText = false;
        ++m_cost.rowsAsText;
    }
    if (p.cell > m_lineCell) {
        separate(cursor, QString(p.cell - m_lineCell, QChar('\t')));
        m_lineCell = p.cell;
    } else if (m_cellHasText) {
        separate(cursor, QStringLiteral(" "));
    }
    m_cellHasText = true;
}

void TableFiller::windowFull(QTextCursor& cursor, bool& blockFree, FormatCache& formats)
{
    finish(cursor, blockFree, formats, true);
    m_asText = true;
    ++m_cost.windowRows;
}

void TableFiller::separate(QTextCursor& cursor, const QString& separator)
{
    // The tabs or the space go on in the format of the text before them, so
    // that they start no run of their own (Qt shapes each run on its own),
    // but never as part of a link.
    QTextCharFormat format = cursor.charFormat();
    const bool ownRun = format.isAnchor();
    if (ownRun) {
        format = QTextCharFormat();
        m_blocks.otherRun();
    }
    cursor.insertText(separator, format);
    m_blocks.added(separator.size(), 0, ownRun ? 1 : 0);
    m_blocks.addedTabs(separator, 0, separator.size());
}

int TableFiller::gridRows(int row, int end, bool continuing, FormatCache& formats)
{
    // At most kGridCheckCells cells are looked at in one go (each is
    // measured); a run of rows that goes on is checked again from there.
    end = std::min(end, row + std::max(1, kGridCheckCells / std::max(1, m_def.rows[static_cast<std::size_t>(row)].cellCount)));
    if (end <= row) return 0;
    const TableRow& shape = m_def.rows[static_cast<std::size_t>(row)];
    const int columns = shape.cellCount;
    if (columns < 1 || shape.alignment != Alignment::Left || shape.cells.size() != static_cast<std::size_t>(columns))
        return 0;
    // The rows go as far as the first that cannot be a line.
    int fit = end;
    const auto cut = [&fit](int r) { fit = std::min(fit, r); };
    // One line for all borders (the first row's), or none.
    const TableRow* first = &shape;
    const std::optional<Border> grid = continuing ? m_gridBorder : sameBorderEverywhere(first, first + 1, columns);
    for (int r = row; r < fit; ++r) {
        const TableRow& def = m_def.rows[static_cast<std::size_t>(r)];
        const bool same = grid ? sameBorderEverywhere(&def, &def + 1, columns) == grid : !bordered(def);
        if (!same) cut(r);
    }
    const double line = grid ? std::max(1.0, std::round(borderWidth(*grid, m_dpi))) : 0.0;
    // The cells' edges, from the line's start: where the table would stand.
    const double margin = shape.leftEdge > 0 ? twipsToPixels(shape.leftEdge, m_dpi) : 0.0;
    QList<qreal> edges{margin};
    int left = shape.leftEdge;
    for (const CellDef& c : shape.cells) {
        if (c.rightEdge <= left) return 0;
        edges.append(margin + twipsToPixels(c.rightEdge - shape.leftEdge, m_dpi));
        left = c.rightEdge;
    }
    // Each cell's paragraph: one line of text, its width measured. A cell
    // of more characters than this holds more than a line in any table of
    // a help text; it is not measured.
    constexpr std::size_t kMostLetters = 512;
    const auto rows = static_cast<std::size_t>(end - row);
    const auto cells = rows * static_cast<std::size_t>(columns);
    std::vector<double> width(cells, 0.0);
    std::vector<Alignment> alignment(cells, Alignment::Left);
    std::vector<double> after(rows, 0.0);
    std::vector<int> lastCell(rows, -1);
    std::vector<std::size_t> letters(rows, 0);
    std::vector<const Paragraph*> firstOfRow(rows, nullptr);
    for (const Paragraph& p : m_paragraphs) {
        if (p.table != m_index) break;
        const int r = rowOf(p);
        if (r < row) continue;
        if (r >= fit) break;
        const auto at = static_cast<std::size_t>(r - row);
        // One paragraph to a cell, of single line spacing or a multiple
        // of the font's, the same in all the row's cells (it is the row's
        // block's), without indents.
        if (!firstOfRow[at]) firstOfRow[at] = &p;
        const Paragraph& head = *firstOfRow[at];
        std::size_t count = 0;
        for (const Run& run : p.runs) count += run.text.size();
        if (p.cell < 0 || p.cell >= columns || p.cell <= lastCell[at] ||
            (p.lineSpacingRule != LineSpacing::Single && p.lineSpacingRule != LineSpacing::Multiple) ||
            p.lineSpacingRule != head.lineSpacingRule || p.lineSpacing != head.lineSpacing || p.leftIndent != 0 ||
            p.rightIndent != 0 || p.firstLineIndent != 0 || count > kMostLetters) {
            cut(r);
            break;
        }
        lastCell[at] = p.cell;
        letters[at] += count;
        double w = 0;
        bool oneLine = true;
        for (const Run& run : p.runs) {
            if (run.picture >= 0 || run.text.find('\t') != std::string::npos ||
                run.text.find(kLineBreak) != std::string::npos) {
                oneLine = false;
                break;
            }
            const QString text = QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
            w += QFontMetricsF(formats.chars(run.format).font()).horizontalAdvance(text);
        }
        if (!oneLine) {
            cut(r);
            break;
        }
        const std::size_t i = at * static_cast<std::size_t>(columns) + static_cast<std::size_t>(p.cell);
        width[i] = w;
        alignment[i] = p.alignment;
        after[at] = std::max(after[at], twipsToPixels(std::max(p.spaceAfter, 0), m_dpi));
    }
    if (!continuing) {
        m_gridFormats.clear();
        m_gridBelow.clear();
        m_gridBorder = grid;
    }
    const std::size_t before = m_gridFormats.size();
    for (int r = row; r < fit; ++r) {
        const auto at = static_cast<std::size_t>(r - row);
        // A row must be one line of one block: every row has its
        // paragraphs, and its text and tabs leave the block room.
        if (lastCell[at] < 0 || static_cast<std::ptrdiff_t>(letters[at]) + 16 * columns > kMaxBlockChars / 2) break;
        const TableRow& def = m_def.rows[static_cast<std::size_t>(r)];
        double top = 0;
        double bottom = 0;
        QList<QTextOption::Tab> tabs;
        bool fits = true;
        for (int c = 0; c < columns && fits; ++c) {
            const CellDef& cell = def.cells[static_cast<std::size_t>(c)];
            const double padLeft = twipsToPixels(cell.paddingLeft >= 0 ? cell.paddingLeft : def.gap, m_dpi);
            const double padRight = twipsToPixels(cell.paddingRight >= 0 ? cell.paddingRight : def.gap, m_dpi);
            top = std::max(top, twipsToPixels(std::max(cell.paddingTop, 0), m_dpi));
            bottom = std::max(bottom, twipsToPixels(std::max(cell.paddingBottom, 0), m_dpi));
            const double from = edges[c] + line + padLeft;
            const double to = edges[c + 1] - padRight;
            const std::size_t i = at * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
            fits = width[i] <= to - from;
            // Qt's layout passes over a tab stop at the line's very start.
            switch (alignment[i]) {
            case Alignment::Center: tabs.append(QTextOption::Tab((from + to) / 2, QTextOption::CenterTab)); break;
            case Alignment::Right: tabs.append(QTextOption::Tab(to, QTextOption::RightTab)); break;
            default: tabs.append(QTextOption::Tab(std::max(from, 0.1), QTextOption::LeftTab)); break;
            }
        }
        if (!fits) break;
        QTextBlockFormat format;
        const QTextBlockFormat& spaced = formats.block(*firstOfRow[at], false);
        format.setLineHeight(spaced.lineHeight(), spaced.lineHeightType());
        format.setNonBreakableLines(true);
        format.setTabPositions(tabs);
        // Qt's table rounds each row's height to whole pixels: so does the
        // room between two rows' text.
        format.setTopMargin(m_gridBelow.size() == before && !continuing ? line + top
                                                                         : std::round(m_gridBelow.back() + top) + line);
        format.setProperty(kGridEdges, QVariant::fromValue(edges));
        if (std::any_of(def.cells.begin(), def.cells.end(), [](const CellDef& c) { return c.background.has_value(); })) {
            QList<QColor> grounds;
            for (const CellDef& cell : def.cells) grounds.append(cell.background ? toColor(*cell.background) : QColor());
            format.setProperty(kGridGrounds, QVariant::fromValue(grounds));
            format.setProperty(kGridAbove, line + top);
            format.setProperty(kGridBelow, bottom + after[at]);
        }
        if (grid) {
            format.setProperty(kGridWidth, line);
            format.setProperty(kGridColor, borderColor(*grid));
            format.setProperty(kGridAbove, line + top);
            format.setProperty(kGridBelow, bottom + after[at]);
        }
        m_gridFormats.push_back(format);
        m_gridBelow.push_back(bottom + after[at]);
    }
    return static_cast<int>(m_gridFormats.size() - before);
}

void TableFiller::enterGridLine(QTextCursor& cursor, bool& blockFree, const Paragraph& p, int row,
                                const QTextBlockFormat& block, FormatCache& formats)
{
    if (row != m_lineRow) {
        if (m_lineRow >= 0 &&
            !m_window.take(m_cost.heightBound, kGridCellWeight * m_def.rows[static_cast<std::size_t>(row)].cellCount)) {
            windowFull(cursor, blockFree, formats);
            enterLine(cursor, blockFree, p, row, block);
            return;
        }
        startBlock(cursor, blockFree, m_blocks, m_gridFormats[static_cast<std::size_t>(row - m_partBegin)]);
        // The padding and borders above and below the row's text, which its
        // block's margins take.
        m_meter.add(padding(row, 1));
        m_lineRow = row;
        m_lineCell = -1;
        m_rowsEntered = row - m_partBegin + 1;
        m_rowWork = 0;
        m_cellBounds.assign(static_cast<std::size_t>(m_def.rows[static_cast<std::size_t>(row)].cellCount), 0.0);
        m_rowBound = 0;
        ++m_cost.gridRows;
    }
    // A tab before each cell's text, the first one's too.
    if (p.cell > m_lineCell) separate(cursor, QString(p.cell - m_lineCell, QChar('\t')));
    m_lineCell = p.cell;
    m_cell = p.cell;
    m_cellWidth = 0;
    m_paraChars = 0;
    ++m_cost.tableChars;
}

void TableFiller::closeGrid(QTextCursor& cursor, bool& blockFree)
{
    if (m_lineRow >= m_partBegin && m_lineRow < m_partEnd) {
        // The last row shown draws its bottom border, and the text after it
        // starts below that.
        QTextBlockFormat format = cursor.blockFormat();
        format.setBottomMargin(m_gridBelow[static_cast<std::size_t>(m_lineRow - m_partBegin)] +
                               format.doubleProperty(kGridWidth));
        format.setProperty(kGridLast, true);
        cursor.setBlockFormat(format);
        blockFree = false;
    }
    // Rows of the run that got no text are not shown.
    const int left = m_partEnd - m_partBegin - m_rowsEntered;
    if (left > 0) m_cost.tableCells -= static_cast<long long>(left) * m_def.rows[static_cast<std::size_t>(m_partBegin)].cellCount;
    m_gridLines = false;
    m_afterTable = false;
    m_lineRow = -1;
}

} // namespace kld::rtf::detail
