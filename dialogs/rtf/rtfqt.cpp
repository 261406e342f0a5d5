#include "dialogs/rtf/rtfqt.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTextBlock>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLength>
#include <QTextOption>
#include <QTextTable>
#include <QTextTableCellFormat>
#include <QTextTableFormat>
#include <QUrl>
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kld::rtf {

double twipsToPixels(int twips, double dpi)
{
    return static_cast<double>(twips) * dpi / 1440.0;
}

double screenDpi()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QString pictureResourceName(int index)
{
    return QStringLiteral("kld-picture:%1").arg(index);
}

namespace {

QColor toColor(const Rgb& c)
{
    return QColor(c.red, c.green, c.blue);
}

Qt::Alignment toAlignment(Alignment a)
{
    switch (a) {
    case Alignment::Center: return Qt::AlignHCenter;
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Justify: return Qt::AlignJustify;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

QTextBlockFormat blockFormat(const Paragraph& p, double dpi)
{
    QTextBlockFormat f;
    f.setAlignment(toAlignment(p.alignment));
    // An indent reaching into the page margin is shown at the margin.
    if (p.leftIndent > 0) f.setLeftMargin(twipsToPixels(p.leftIndent, dpi));
    if (p.rightIndent > 0) f.setRightMargin(twipsToPixels(p.rightIndent, dpi));
    if (p.firstLineIndent != 0) {
        // A hanging first line never starts left of the margin.
        const int first = std::max(p.firstLineIndent, -std::max(p.leftIndent, 0));
        f.setTextIndent(twipsToPixels(first, dpi));
        if (first < 0) {
            // As in word processors, a tab in a hanging first line (after a
            // bullet or number) goes to the left indent, where the other lines
            // start. Qt counts tab positions from where the first line starts.
            f.setTabPositions(
                QList<QTextOption::Tab>{QTextOption::Tab(twipsToPixels(-first, dpi), QTextOption::LeftTab)});
        }
    }
    if (p.spaceBefore > 0) f.setTopMargin(twipsToPixels(p.spaceBefore, dpi));
    if (p.spaceAfter > 0) f.setBottomMargin(twipsToPixels(p.spaceAfter, dpi));
    switch (p.lineSpacingRule) {
    case LineSpacing::Single: break;
    case LineSpacing::Multiple:
        f.setLineHeight(p.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        break;
    case LineSpacing::AtLeast:
        f.setLineHeight(twipsToPixels(p.lineSpacing, dpi), QTextBlockFormat::MinimumHeight);
        break;
    case LineSpacing::Exactly:
        f.setLineHeight(twipsToPixels(p.lineSpacing, dpi), QTextBlockFormat::FixedHeight);
        break;
    }
    return f;
}

QTextCharFormat charFormat(const CharFormat& c, const Document& d)
{
    QTextCharFormat f;
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    f.setFontPointSize(c.fontSize / 2.0);
    if (!c.fontFamily.empty()) f.setFontFamilies(QStringList{QString::fromStdString(c.fontFamily)});
    if (c.color) f.setForeground(toColor(*c.color));
    if (c.highlight) f.setBackground(toColor(*c.highlight));
    if (c.link >= 0 && static_cast<std::size_t>(c.link) < d.links.size()) {
        // The target is kept as a string; nothing of it is read as markup.
        f.setAnchor(true);
        f.setAnchorHref(QString::fromStdString(d.links[static_cast<std::size_t>(c.link)]));
        f.setFontUnderline(true);
        if (!c.color) f.setForeground(QGuiApplication::palette().brush(QPalette::Link));
    }
    return f;
}

// The pictures already put into the document, by their bytes: a picture
// that a text repeats (an icon, a bullet image) is decoded and held once.
struct DecodedPicture {
    QString name;  // empty: the bytes cannot be decoded
    QSize size;
};
using PictureCache = std::unordered_map<std::string_view, DecodedPicture>;

// Puts picture `index` into doc as a resource; false when it cannot be decoded.
bool addPicture(QTextDocument& doc, const Picture& p, int index, double dpi, QTextImageFormat& format,
                PictureCache& cache)
{
    auto it = cache.find(p.data);
    if (it == cache.end()) {
        const QByteArray bytes = QByteArray::fromRawData(p.data.data(), static_cast<qsizetype>(p.data.size()));
        const QImage image = QImage::fromData(bytes, p.kind == PictureKind::Png ? "PNG" : "JPEG");
        DecodedPicture decoded;
        if (!image.isNull()) {
            decoded.name = pictureResourceName(index);
            decoded.size = image.size();
            doc.addResource(QTextDocument::ImageResource, QUrl(decoded.name), image);
        }
        it = cache.emplace(std::string_view(p.data), decoded).first;
    }
    const DecodedPicture& decoded = it->second;
    if (decoded.name.isEmpty()) return false;
    format.setName(decoded.name);
    format.setWidth(p.width > 0 ? twipsToPixels(p.width, dpi) : decoded.size.width() * p.scaleX / 100.0);
    format.setHeight(p.height > 0 ? twipsToPixels(p.height, dpi) : decoded.size.height() * p.scaleY / 100.0);
    return true;
}

void insertRuns(QTextCursor& cursor, QTextDocument& doc, const Document& d, const Paragraph& p, double dpi,
                PictureCache& cache)
{
    for (const Run& r : p.runs) {
        if (r.picture >= 0) {
            if (static_cast<std::size_t>(r.picture) >= d.pictures.size()) continue;
            QTextImageFormat image;
            image.merge(charFormat(r.format, d));
            if (addPicture(doc, d.pictures[static_cast<std::size_t>(r.picture)], r.picture, dpi, image, cache))
                cursor.insertImage(image);
            continue;
        }
        cursor.insertText(QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size())),
                          d.plainText ? QTextCharFormat() : charFormat(r.format, d));
    }
}

QTextFrameFormat::BorderStyle borderStyle(const Border& b)
{
    return b.doubled ? QTextFrameFormat::BorderStyle_Double : QTextFrameFormat::BorderStyle_Solid;
}

double borderWidth(const Border& b, double dpi)
{
    if (b.width <= 0) return 0;
    if (b.hairline) return 1;
    const double w = std::max(1.0, twipsToPixels(b.width, dpi));
    // A double line needs room for two lines and the gap between them.
    return b.doubled ? std::max(3.0, w * 3) : w;
}

QTextTableCellFormat cellFormat(const TableRow& row, std::size_t column, double dpi)
{
    QTextTableCellFormat f;
    const double gap = twipsToPixels(row.gap, dpi);
    f.setLeftPadding(gap);
    f.setRightPadding(gap);
    f.setTopPadding(0);
    f.setBottomPadding(0);
    if (column >= row.cells.size()) return f;
    const CellDef& c = row.cells[column];
    if (c.paddingLeft >= 0) f.setLeftPadding(twipsToPixels(c.paddingLeft, dpi));
    if (c.paddingRight >= 0) f.setRightPadding(twipsToPixels(c.paddingRight, dpi));
    if (c.paddingTop >= 0) f.setTopPadding(twipsToPixels(c.paddingTop, dpi));
    if (c.paddingBottom >= 0) f.setBottomPadding(twipsToPixels(c.paddingBottom, dpi));
    const auto brush = [](const Border& b) { return QBrush(b.color ? toColor(*b.color) : QColor(Qt::black)); };
    f.setTopBorder(borderWidth(c.top, dpi));
    f.setTopBorderStyle(borderStyle(c.top));
    f.setTopBorderBrush(brush(c.top));
    f.setLeftBorder(borderWidth(c.left, dpi));
    f.setLeftBorderStyle(borderStyle(c.left));
    f.setLeftBorderBrush(brush(c.left));
    f.setBottomBorder(borderWidth(c.bottom, dpi));
    f.setBottomBorderStyle(borderStyle(c.bottom));
    f.setBottomBorderBrush(brush(c.bottom));
    f.setRightBorder(borderWidth(c.right, dpi));
    f.setRightBorderStyle(borderStyle(c.right));
    f.setRightBorderBrush(brush(c.right));
    switch (c.verticalAlignment) {
    case VerticalAlignment::Top: f.setVerticalAlignment(QTextCharFormat::AlignTop); break;
    case VerticalAlignment::Center: f.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    case VerticalAlignment::Bottom: f.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    }
    if (c.background) f.setBackground(toColor(*c.background));
    return f;
}

// A table as its rows define it: as many columns as the fullest row, the
// column widths of the row that defines the most cells.
QTextTable* insertTable(QTextCursor& cursor, const Table& t, double dpi)
{
    int columns = 1;
    const TableRow* widest = nullptr;
    for (const TableRow& r : t.rows) {
        columns = std::max(columns, r.cellCount);
        if (!widest || r.cells.size() > widest->cells.size()) widest = &r;
    }
    const int rows = std::max(1, static_cast<int>(t.rows.size()));
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setMargin(0);
    if (widest) {
        format.setAlignment(toAlignment(widest->alignment));
        if (widest->leftEdge > 0 && widest->alignment == Alignment::Left)
            format.setLeftMargin(twipsToPixels(widest->leftEdge, dpi));
        QList<QTextLength> widths;
        int left = widest->leftEdge;
        for (int c = 0; c < columns; ++c) {
            if (static_cast<std::size_t>(c) < widest->cells.size() && widest->cells[static_cast<std::size_t>(c)].rightEdge > left) {
                const int right = widest->cells[static_cast<std::size_t>(c)].rightEdge;
                widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(right - left, dpi)));
                left = right;
            } else {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        format.setColumnWidthConstraints(widths);
    }
    QTextTable* table = cursor.insertTable(rows, columns, format);
    for (int r = 0; r < static_cast<int>(t.rows.size()); ++r) {
        const TableRow& row = t.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            cell.setFormat(cellFormat(row, static_cast<std::size_t>(c), dpi));
        }
    }
    return table;
}

// Word processors keep the space after a cell's last paragraph inside the
// cell, where Qt's layout drops it: it becomes part of the cell's padding.
void keepLastSpaceInCells(QTextTable* table)
{
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            const double after = cell.lastCursorPosition().block().blockFormat().bottomMargin();
            if (after <= 0) continue;
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBottomPadding(f.bottomPadding() + after);
            cell.setFormat(f);
        }
    }
}

} // namespace

void fillDocument(QTextDocument& doc, const Document& d)
{
    fillDocument(doc, d, screenDpi());
}

void fillDocument(QTextDocument& doc, const Document& d, double dpi)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // The cursor's block is still empty and can take the next paragraph.
    bool blockFree = true;
    int tableIndex = -1;
    QTextTable* table = nullptr;
    std::vector<bool> cellUsed;
    PictureCache pictures;
    for (const Paragraph& p : d.paragraphs) {
        const QTextBlockFormat block = d.plainText ? QTextBlockFormat() : blockFormat(p, dpi);
        const bool inTable = !d.plainText && p.table >= 0 && static_cast<std::size_t>(p.table) < d.tables.size();
        if (table && (!inTable || p.table != tableIndex)) {
            keepLastSpaceInCells(table);
            // Go on after the table, in the empty block that follows it.
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            table = nullptr;
            tableIndex = -1;
            blockFree = true;
        }
        if (inTable && !table) {
            if (!blockFree) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            tableIndex = p.table;
            table = insertTable(cursor, d.tables[static_cast<std::size_t>(p.table)], dpi);
            cellUsed.assign(static_cast<std::size_t>(table->rows() * table->columns()), false);
        }
        if (table) {
            const int row = std::clamp(p.row, 0, table->rows() - 1);
            const int column = std::clamp(p.cell, 0, table->columns() - 1);
            const auto used = static_cast<std::size_t>(row * table->columns() + column);
            cursor = table->cellAt(row, column).lastCursorPosition();
            if (cellUsed[used]) {
                cursor.insertBlock(block, QTextCharFormat());
            } else {
                cursor.setBlockFormat(block);
                cellUsed[used] = true;
            }
            insertRuns(cursor, doc, d, p, dpi, pictures);
            continue;
        }
        if (blockFree) {
            cursor.setBlockFormat(block);
            blockFree = false;
        } else {
            cursor.insertBlock(block, QTextCharFormat());
        }
        insertRuns(cursor, doc, d, p, dpi, pictures);
    }
    if (table) keepLastSpaceInCells(table);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace kld::rtf
