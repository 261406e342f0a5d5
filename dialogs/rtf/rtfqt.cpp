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
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
    // Left is what a block without an alignment has; leaving it out lets a
    // plain paragraph in a table cell keep the cell's own block format.
    if (p.alignment != Alignment::Left) f.setAlignment(toAlignment(p.alignment));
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

// A picture as the text shows it: which one, at what size.
struct ImageKey {
    QString name;
    double width = 0;
    double height = 0;
};

// Puts picture `index` into doc as a resource; false when it cannot be decoded.
bool addPicture(QTextDocument& doc, const Picture& p, int index, double dpi, ImageKey& format,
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
    format.name = decoded.name;
    format.width = p.width > 0 ? twipsToPixels(p.width, dpi) : decoded.size.width() * p.scaleX / 100.0;
    format.height = p.height > 0 ? twipsToPixels(p.height, dpi) : decoded.size.height() * p.scaleY / 100.0;
    return true;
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

// A table as its rows define it: as many columns as the fullest row, the
// column widths of the row that defines the most cells. The cells get their
// formats when their text is in (see FormatCache::cell).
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
    return cursor.insertTable(rows, columns, format);
}

std::size_t combine(std::size_t seed, std::size_t v)
{
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashRgb(const std::optional<Rgb>& c)
{
    return c ? (std::size_t{1} << 24 | std::size_t{c->red} << 16 | std::size_t{c->green} << 8 | c->blue) : 0;
}

std::size_t hashBorder(const Border& b)
{
    std::size_t h = static_cast<std::size_t>(b.width);
    h = combine(h, std::size_t{b.hairline} | std::size_t{b.doubled} << 1);
    return combine(h, hashRgb(b.color));
}

// Everything of a paragraph that its block format is made of.
struct BlockKey {
    Alignment alignment;
    int leftIndent, firstLineIndent, rightIndent, spaceBefore, spaceAfter;
    LineSpacing lineSpacingRule;
    int lineSpacing;
    explicit BlockKey(const Paragraph& p)
        : alignment(p.alignment), leftIndent(p.leftIndent), firstLineIndent(p.firstLineIndent),
          rightIndent(p.rightIndent), spaceBefore(p.spaceBefore), spaceAfter(p.spaceAfter),
          lineSpacingRule(p.lineSpacingRule), lineSpacing(p.lineSpacing)
    {
    }
    bool operator==(const BlockKey&) const = default;
};

struct BlockKeyHash {
    std::size_t operator()(const BlockKey& k) const
    {
        std::size_t h = static_cast<std::size_t>(k.alignment);
        for (int v : {k.leftIndent, k.firstLineIndent, k.rightIndent, k.spaceBefore, k.spaceAfter,
                      static_cast<int>(k.lineSpacingRule), k.lineSpacing})
            h = combine(h, static_cast<std::size_t>(static_cast<unsigned>(v)));
        return h;
    }
};

struct CharKeyHash {
    std::size_t operator()(const CharFormat& c) const
    {
        std::size_t h = std::size_t{c.bold} | std::size_t{c.italic} << 1 | std::size_t{c.underline} << 2 |
                        std::size_t{c.strike} << 3;
        h = combine(h, static_cast<std::size_t>(static_cast<unsigned>(c.fontSize)));
        h = combine(h, std::hash<std::string>{}(c.fontFamily));
        h = combine(h, hashRgb(c.color));
        h = combine(h, hashRgb(c.highlight));
        return combine(h, static_cast<std::size_t>(static_cast<unsigned>(c.link)));
    }
};

// Everything a table cell's format is made of: its definition (none when the
// row defines fewer cells), the row's gap, and the space after the cell's
// last paragraph, which goes into the bottom padding.
struct CellKey {
    std::optional<CellDef> def;
    int gap = 0;
    double spaceAfter = 0;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const
    {
        std::size_t h = combine(static_cast<std::size_t>(static_cast<unsigned>(k.gap)), std::hash<double>{}(k.spaceAfter));
        if (!k.def) return h;
        const CellDef& c = *k.def;
        for (const Border* b : {&c.top, &c.left, &c.bottom, &c.right}) h = combine(h, hashBorder(*b));
        for (int v : {c.rightEdge, static_cast<int>(c.verticalAlignment), c.paddingLeft, c.paddingTop,
                      c.paddingRight, c.paddingBottom})
            h = combine(h, static_cast<std::size_t>(static_cast<unsigned>(v)));
        return combine(h, hashRgb(c.background));
    }
};

// A cell's format holds only what differs from the table's own: the table has
// no border and no padding, which is what a missing cell border width or
// padding falls back to, and the top is where a cell's text goes unless told
// otherwise. Every property less makes each of the table's cells cheaper for
// Qt to store.
QTextTableCellFormat cellFormat(const CellKey& key, double dpi)
{
    QTextTableCellFormat f;
    double left = twipsToPixels(key.gap, dpi);
    double right = left;
    double top = 0;
    double bottom = 0;
    if (key.def) {
        const CellDef& c = *key.def;
        if (c.paddingLeft >= 0) left = twipsToPixels(c.paddingLeft, dpi);
        if (c.paddingRight >= 0) right = twipsToPixels(c.paddingRight, dpi);
        if (c.paddingTop >= 0) top = twipsToPixels(c.paddingTop, dpi);
        if (c.paddingBottom >= 0) bottom = twipsToPixels(c.paddingBottom, dpi);
    }
    bottom += key.spaceAfter;
    if (left != 0) f.setLeftPadding(left);
    if (right != 0) f.setRightPadding(right);
    if (top != 0) f.setTopPadding(top);
    if (bottom != 0) f.setBottomPadding(bottom);
    if (!key.def) return f;
    const CellDef& c = *key.def;
    const auto brush = [](const Border& b) { return QBrush(b.color ? toColor(*b.color) : QColor(Qt::black)); };
    if (const double w = borderWidth(c.top, dpi); w > 0) {
        f.setTopBorder(w);
        f.setTopBorderStyle(borderStyle(c.top));
        f.setTopBorderBrush(brush(c.top));
    }
    if (const double w = borderWidth(c.left, dpi); w > 0) {
        f.setLeftBorder(w);
        f.setLeftBorderStyle(borderStyle(c.left));
        f.setLeftBorderBrush(brush(c.left));
    }
    if (const double w = borderWidth(c.bottom, dpi); w > 0) {
        f.setBottomBorder(w);
        f.setBottomBorderStyle(borderStyle(c.bottom));
        f.setBottomBorderBrush(brush(c.bottom));
    }
    if (const double w = borderWidth(c.right, dpi); w > 0) {
        f.setRightBorder(w);
        f.setRightBorderStyle(borderStyle(c.right));
        f.setRightBorderBrush(brush(c.right));
    }
    switch (c.verticalAlignment) {
    case VerticalAlignment::Top: break;
    case VerticalAlignment::Center: f.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    case VerticalAlignment::Bottom: f.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    }
    if (c.background) f.setBackground(toColor(*c.background));
    return f;
}

// Each distinct block, character and cell format is built once and then
// handed to Qt again and again: a long help text repeats a handful of
// formats, and building a format costs more than inserting a run.
class FormatCache {
public:
    FormatCache(const Document& d, double dpi) : m_doc(d), m_dpi(dpi) {}

    const QTextBlockFormat& block(const Paragraph& p)
    {
        if (m_doc.plainText) return m_plainBlock;
        auto [it, added] = m_blocks.try_emplace(BlockKey(p));
        if (added) it->second = blockFormat(p, m_dpi);
        return it->second;
    }

    const QTextCharFormat& chars(const CharFormat& c)
    {
        if (m_doc.plainText) return m_plainChars;
        auto [it, added] = m_chars.try_emplace(c);
        if (added) it->second = charFormat(c, m_doc);
        return it->second;
    }

    // A picture with the character format of its run.
    const QTextImageFormat& image(const CharFormat& c, const ImageKey& picture)
    {
        const QTextCharFormat& base = chars(c);
        auto [it, added] = m_images.try_emplace(std::make_tuple(&base, picture.name, picture.width, picture.height));
        if (added) {
            QTextImageFormat& f = it->second;
            f.merge(base);
            f.setName(picture.name);
            f.setWidth(picture.width);
            f.setHeight(picture.height);
        }
        return it->second;
    }

    const QTextTableCellFormat& cell(const CellKey& key)
    {
        auto [it, added] = m_cells.try_emplace(key);
        if (added) it->second = cellFormat(key, m_dpi);
        return it->second;
    }

private:
    const Document& m_doc;
    double m_dpi;
    QTextBlockFormat m_plainBlock;
    QTextCharFormat m_plainChars;
    std::unordered_map<BlockKey, QTextBlockFormat, BlockKeyHash> m_blocks;
    std::unordered_map<CharFormat, QTextCharFormat, CharKeyHash> m_chars;
    std::unordered_map<CellKey, QTextTableCellFormat, CellKeyHash> m_cells;
    // Keyed by the run's character format in m_chars, whose entries stay put.
    std::map<std::tuple<const QTextCharFormat*, QString, double, double>, QTextImageFormat> m_images;
};

void insertRuns(QTextCursor& cursor, QTextDocument& doc, const Document& d, const Paragraph& p, double dpi,
                FormatCache& formats, PictureCache& pictures)
{
    for (const Run& r : p.runs) {
        if (r.picture >= 0) {
            if (static_cast<std::size_t>(r.picture) >= d.pictures.size()) continue;
            ImageKey key;
            if (addPicture(doc, d.pictures[static_cast<std::size_t>(r.picture)], r.picture, dpi, key, pictures))
                cursor.insertImage(formats.image(r.format, key));
            continue;
        }
        cursor.insertText(QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size())),
                          formats.chars(r.format));
    }
}

// A table being filled, paragraph by paragraph in the order of the file.
class TableFiller {
public:
    TableFiller(QTextCursor& cursor, const Table& t, int index, double dpi)
        : m_table(insertTable(cursor, t, dpi)), m_def(t), m_index(index),
          m_cells(static_cast<std::size_t>(m_table->rows() * m_table->columns()))
    {
        // insertTable leaves the cursor in the first cell.
        m_cursorCell = 0;
    }

    int index() const { return m_index; }

    // Moves cursor to where paragraph p goes, with p's block format.
    void enter(QTextCursor& cursor, const Paragraph& p, const QTextBlockFormat& block)
    {
        const int row = std::clamp(p.row, 0, m_table->rows() - 1);
        const int column = std::clamp(p.cell, 0, m_table->columns() - 1);
        const auto target = static_cast<std::size_t>(row * m_table->columns() + column);
        if (target != m_cursorCell) {
            if (target == m_cursorCell + 1 && !m_cells[target].used) {
                // The cursor is at the end of its cell's last block; the next
                // cell's only block starts right after the character that
                // opens that cell. Cheaper than looking the cell up.
                cursor.setPosition(cursor.position() + 1);
            } else {
                cursor = m_table->cellAt(row, column).lastCursorPosition();
            }
            m_cursorCell = target;
        }
        Cell& cell = m_cells[target];
        if (cell.used) {
            cursor.insertBlock(block, QTextCharFormat());
        } else {
            // The cell's own empty block, made with a default format.
            if (block != QTextBlockFormat()) cursor.setBlockFormat(block);
            cell.used = true;
        }
        cell.spaceAfter = block.bottomMargin();
    }

    // Gives every cell its format and returns a cursor in the empty block
    // after the table.
    QTextCursor finish(FormatCache& formats)
    {
        const int columns = m_table->columns();
        for (int r = 0; r < m_table->rows(); ++r) {
            const TableRow* row = static_cast<std::size_t>(r) < m_def.rows.size() ? &m_def.rows[static_cast<std::size_t>(r)] : nullptr;
            for (int c = 0; c < columns; ++c) {
                CellKey key;
                if (row) {
                    key.gap = row->gap;
                    if (static_cast<std::size_t>(c) < row->cells.size()) key.def = row->cells[static_cast<std::size_t>(c)];
                }
                // Word processors keep the space after a cell's last paragraph
                // inside the cell, where Qt's layout drops it: it becomes part
                // of the cell's padding.
                key.spaceAfter = std::max(0.0, m_cells[static_cast<std::size_t>(r * columns + c)].spaceAfter);
                m_table->cellAt(r, c).setFormat(formats.cell(key));
            }
        }
        QTextCursor after = m_table->lastCursorPosition();
        after.movePosition(QTextCursor::NextBlock);
        return after;
    }

private:
    struct Cell {
        bool used = false;
        double spaceAfter = 0;  // pixels after the cell's last paragraph
    };
    QTextTable* m_table;
    const Table& m_def;
    int m_index;
    std::vector<Cell> m_cells;
    std::size_t m_cursorCell = 0;
};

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
    std::optional<TableFiller> table;
    FormatCache formats(d, dpi);
    PictureCache pictures;
    for (const Paragraph& p : d.paragraphs) {
        const QTextBlockFormat& block = formats.block(p);
        const bool inTable = !d.plainText && p.table >= 0 && static_cast<std::size_t>(p.table) < d.tables.size();
        if (table && (!inTable || p.table != table->index())) {
            // Go on after the table, in the empty block that follows it.
            cursor = table->finish(formats);
            table.reset();
            blockFree = true;
        }
        if (inTable && !table) {
            if (!blockFree) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            table.emplace(cursor, d.tables[static_cast<std::size_t>(p.table)], p.table, dpi);
        }
        if (table) {
            table->enter(cursor, p, block);
            insertRuns(cursor, doc, d, p, dpi, formats, pictures);
            continue;
        }
        if (blockFree) {
            cursor.setBlockFormat(block);
            blockFree = false;
        } else {
            cursor.insertBlock(block, QTextCharFormat());
        }
        insertRuns(cursor, doc, d, p, dpi, formats, pictures);
    }
    if (table) table->finish(formats);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace kld::rtf
