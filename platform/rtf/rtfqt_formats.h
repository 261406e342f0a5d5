#pragma once
// The Qt formats of a help text: block, character and table cell formats made
// from what the reader read, each distinct one built once (FormatCache).
#include <QColor>
#include <QString>
#include <QTextFormat>
#include <QTextTableCellFormat>
#include <Qt>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/rtf/rtfqt_pictures.h"
#include "platform/rtf/rtfreader.h"

namespace kld::rtf::detail {

Qt::Alignment toAlignment(Alignment a);

// The line spacing a paragraph asks for as a multiple of single lines, at
// most kMaxLineMultiple.
double lineMultiple(const Paragraph& p);

double borderWidth(const Border& b, double dpi);

// The colour a border is drawn in: its own, or black.
QColor borderColor(const Border& b);

QColor toColor(const Rgb& c);

inline std::size_t combine(std::size_t seed, std::size_t v)
{
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hashRgb(const std::optional<Rgb>& c)
{
    return c ? (std::size_t{1} << 24 | std::size_t{c->red} << 16 | std::size_t{c->green} << 8 | c->blue) : 0;
}

inline std::size_t hashBorder(const Border& b)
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
    BlockKey(const Paragraph& p, bool flat)
        : alignment(p.alignment), leftIndent(p.leftIndent), firstLineIndent(p.firstLineIndent),
          rightIndent(p.rightIndent), spaceBefore(flat ? 0 : p.spaceBefore), spaceAfter(flat ? 0 : p.spaceAfter),
          lineSpacingRule(flat ? LineSpacing::Single : p.lineSpacingRule), lineSpacing(flat ? 0 : p.lineSpacing)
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
// row defines fewer cells), the row's gap, the space after the cell's last
// paragraph, which goes into the bottom padding, and whether the table draws
// the cells' borders itself as one grid (then the cell has none of its own).
struct CellKey {
    std::optional<CellDef> def;
    int gap = 0;
    double spaceAfter = 0;
    bool grid = false;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const
    {
        std::size_t h = combine(static_cast<std::size_t>(static_cast<unsigned>(k.gap)), std::hash<double>{}(k.spaceAfter));
        h = combine(h, static_cast<std::size_t>(k.grid));
        if (!k.def) return h;
        const CellDef& c = *k.def;
        for (const Border* b : {&c.top, &c.left, &c.bottom, &c.right}) h = combine(h, hashBorder(*b));
        for (int v : {c.rightEdge, static_cast<int>(c.verticalAlignment), c.paddingLeft, c.paddingTop,
                      c.paddingRight, c.paddingBottom})
            h = combine(h, static_cast<std::size_t>(static_cast<unsigned>(v)));
        return combine(h, hashRgb(c.background));
    }
};

// Each distinct block, character and cell format is built once and then
// handed to Qt again and again: a long help text repeats a handful of
// formats, and building a format costs more than inserting a run.
class FormatCache {
public:
    FormatCache(const Document& d, double dpi) : m_doc(d), m_dpi(dpi) {}

    // flat: past the height budget (see kMaxHeight).
    const QTextBlockFormat& block(const Paragraph& p, bool flat);

    const QTextCharFormat& chars(const CharFormat& c, bool flat = false);

    // A picture with the character format of its run.
    const QTextImageFormat& image(const CharFormat& c, const ImageKey& picture);

    const QTextTableCellFormat& cell(const CellKey& key);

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

} // namespace kld::rtf::detail
