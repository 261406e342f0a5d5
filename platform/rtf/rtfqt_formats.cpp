// The formats of a help text's blocks, characters and table cells as Qt takes
// them, the colours of a rich-text page, and the lengths in pixels.
#include "platform/rtf/rtfqt_formats.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QTextOption>
#include <algorithm>
#include <cmath>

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

namespace {

// A page's colours (see pagePalette).
const QColor kPageText(Qt::black);
const QColor kPageGround(Qt::white);
const QColor kPageLink(0, 0, 255);
const QColor kPageLinkVisited(128, 0, 128);

} // namespace

QPalette pagePalette()
{
    QPalette page;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        page.setColor(group, QPalette::Base, kPageGround);
        page.setColor(group, QPalette::Text, kPageText);
        page.setColor(group, QPalette::Link, kPageLink);
        page.setColor(group, QPalette::LinkVisited, kPageLinkVisited);
    }
    return page;
}

} // namespace kld::rtf

namespace kld::rtf::detail {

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

namespace {

// A paragraph's indents in pixels, within the narrowest text area: together
// they leave a line at least kMinLineWidth wide there; larger ones are
// scaled down alike, so that no indent can make every word a line of its own.
struct Indents {
    double left = 0;
    double right = 0;
    double first = 0;  // of the first line, relative to left
};

Indents indents(const Paragraph& p, double dpi)
{
    Indents in;
    // An indent reaching into the page margin is shown at the margin.
    in.left = twipsToPixels(std::max(p.leftIndent, 0), dpi);
    in.right = twipsToPixels(std::max(p.rightIndent, 0), dpi);
    // A hanging first line never starts left of the margin.
    in.first = twipsToPixels(std::max(p.firstLineIndent, -std::max(p.leftIndent, 0)), dpi);
    const double taken = in.left + in.right + std::max(in.first, 0.0);
    const double room = kNarrowText - kMinLineWidth;
    if (taken > room) {
        const double scale = room / taken;
        in.left *= scale;
        in.right *= scale;
        in.first *= scale;
    }
    return in;
}

} // namespace

double lineMultiple(const Paragraph& p)
{
    return std::min(std::abs(p.lineSpacing) / 240.0, kMaxLineMultiple);
}

namespace {

// flat: past the height budget, without spacing and line spacing.
QTextBlockFormat blockFormat(const Paragraph& p, double dpi, bool flat)
{
    QTextBlockFormat f;
    // Left is what a block without an alignment has; leaving it out lets a
    // plain paragraph in a table cell keep the cell's own block format.
    if (p.alignment != Alignment::Left) f.setAlignment(toAlignment(p.alignment));
    const Indents in = indents(p, dpi);
    if (in.left > 0) f.setLeftMargin(in.left);
    if (in.right > 0) f.setRightMargin(in.right);
    if (in.first != 0) {
        f.setTextIndent(in.first);
        if (in.first < 0) {
            // As in word processors, a tab in a hanging first line (after a
            // bullet or number) goes to the left indent, where the other lines
            // start. Qt counts tab positions from where the first line starts.
            f.setTabPositions(QList<QTextOption::Tab>{QTextOption::Tab(-in.first, QTextOption::LeftTab)});
        }
    }
    if (flat) return f;
    if (p.spaceBefore > 0) f.setTopMargin(twipsToPixels(p.spaceBefore, dpi));
    if (p.spaceAfter > 0) f.setBottomMargin(twipsToPixels(p.spaceAfter, dpi));
    switch (p.lineSpacingRule) {
    case LineSpacing::Single: break;
    case LineSpacing::Multiple:
        f.setLineHeight(lineMultiple(p) * 100.0, QTextBlockFormat::ProportionalHeight);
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
        if (!c.color) f.setForeground(kPageLink);
    }
    return f;
}

QTextFrameFormat::BorderStyle borderStyle(const Border& b)
{
    return b.doubled ? QTextFrameFormat::BorderStyle_Double : QTextFrameFormat::BorderStyle_Solid;
}

} // namespace

QColor borderColor(const Border& b)
{
    return b.color ? toColor(*b.color) : QColor(Qt::black);
}

double borderWidth(const Border& b, double dpi)
{
    if (b.width <= 0) return 0;
    if (b.hairline) return 1;
    const double w = std::max(1.0, twipsToPixels(b.width, dpi));
    // A double line needs room for two lines and the gap between them.
    return b.doubled ? std::max(3.0, w * 3) : w;
}

namespace {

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
    const auto brush = [](const Border& b) { return QBrush(borderColor(b)); };
    // Each side as the file gives it: width, style and colour.
    using Width = void (QTextTableCellFormat::*)(qreal);
    using Style = void (QTextTableCellFormat::*)(QTextFrameFormat::BorderStyle);
    using Brush = void (QTextTableCellFormat::*)(const QBrush&);
    const auto side = [&](const Border& b, Width width, Style style, Brush color) {
        if (const double w = borderWidth(b, dpi); w > 0) {
            (f.*width)(w);
            (f.*style)(borderStyle(b));
            (f.*color)(brush(b));
        }
    };
    // In a table that draws its borders as one grid (see insertTable), a
    // cell's own borders would be drawn again inside it.
    if (!key.grid) {
        side(c.top, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
             &QTextTableCellFormat::setTopBorderBrush);
        side(c.left, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
             &QTextTableCellFormat::setLeftBorderBrush);
        side(c.bottom, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
             &QTextTableCellFormat::setBottomBorderBrush);
        side(c.right, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
             &QTextTableCellFormat::setRightBorderBrush);
    }
    switch (c.verticalAlignment) {
    case VerticalAlignment::Top: break;
    case VerticalAlignment::Center: f.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    case VerticalAlignment::Bottom: f.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    }
    if (c.background) f.setBackground(toColor(*c.background));
    return f;
}

} // namespace

const QTextBlockFormat& FormatCache::block(const Paragraph& p, bool flat)
{
    if (m_doc.plainText) return m_plainBlock;
    auto [it, added] = m_blocks.try_emplace(BlockKey(p, flat));
    if (added) it->second = blockFormat(p, m_dpi, flat);
    return it->second;
}

const QTextCharFormat& FormatCache::chars(const CharFormat& c, bool flat)
{
    if (m_doc.plainText) return m_plainChars;
    if (flat && c.fontSize > kDefaultFontSize) {
        CharFormat smaller = c;
        smaller.fontSize = kDefaultFontSize;
        return chars(smaller);
    }
    auto [it, added] = m_chars.try_emplace(c);
    if (added) it->second = charFormat(c, m_doc);
    return it->second;
}

const QTextImageFormat& FormatCache::image(const CharFormat& c, const ImageKey& picture)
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

const QTextTableCellFormat& FormatCache::cell(const CellKey& key)
{
    auto [it, added] = m_cells.try_emplace(key);
    if (added) it->second = cellFormat(key, m_dpi);
    return it->second;
}

} // namespace kld::rtf::detail
