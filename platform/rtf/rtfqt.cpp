#include "platform/rtf/rtfqt.h"

#include <QBrush>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>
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
#include <QTextObjectInterface>
#include <QUrl>
#include "platform/jpeg/jpegdecode.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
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

namespace {

// A page's colours (see pagePalette).
const QColor kPageText(Qt::black);
const QColor kPageGround(Qt::white);
const QColor kPageLink(0, 0, 255);
const QColor kPageLinkVisited(128, 0, 128);
// The outline of an empty picture frame, on the page.
const QColor kFrameLine(160, 160, 160);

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

// The line spacing a paragraph asks for as a multiple of single lines, at
// most kMaxLineMultiple.
double lineMultiple(const Paragraph& p)
{
    return std::min(std::abs(p.lineSpacing) / 240.0, kMaxLineMultiple);
}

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

// Past the height budget, what parts one paragraph or line from the next in
// the text that runs on.
const QString kFlatMark = QStringLiteral(" \u00B6 ");

// The object type under which a picture past the pixel budget stands in
// the text: an empty frame of the picture's size.
constexpr int kPictureFrameObject = QTextFormat::UserObject + 17;

// Draws a picture that was not decoded: the outline of its place, so that the
// reader sees that something is there and how large it is.
class PictureFrameHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureFrameHandler(QObject* parent) : QObject(parent) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return {format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight)};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&) override
    {
        painter->save();
        painter->setPen(QPen(kFrameLine, 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

// Lets the document's layout size and draw empty frames. Only where they are
// needed, and only once the text is in or is to be measured: a document that
// gets its layout after its text is laid out once rather than along with
// every insertion.
void drawFrames(QTextDocument& doc)
{
    if (!doc.findChild<PictureFrameHandler*>())
        doc.documentLayout()->registerHandler(kPictureFrameObject, new PictureFrameHandler(&doc));
}

// Pixels for a character size in half-points.
double fontPixels(int halfPoints, double dpi)
{
    return halfPoints / 2.0 * dpi / 72.0;
}

// The most height a line of a paragraph's block can take, which the height
// bound counts for every character and picture (a line holds at least one):
// twice its characters' size (room for any font's ascent, descent and
// leading, a fallback font's too), or twice a picture's height and that,
// then as the line spacing makes it. A line that holds no character takes
// the block's own character format, which every block made here has from the
// document's default font: its height is that font's, as Qt rounds it. Past
// the height budget (flat) the paragraph has single lines and characters at
// most of the default size.
class LineBound {
public:
    LineBound(const Paragraph& p, double dpi, bool flat, double emptyLine)
        : m_dpi(dpi), m_flat(flat), m_emptyLine(emptyLine)
    {
        if (flat) return;
        switch (p.lineSpacingRule) {
        case LineSpacing::Single: break;
        case LineSpacing::Multiple: m_multiple = std::max(1.0, lineMultiple(p)); break;
        case LineSpacing::AtLeast: m_atLeast = twipsToPixels(p.lineSpacing, dpi); break;
        case LineSpacing::Exactly: m_exactly = twipsToPixels(p.lineSpacing, dpi); break;
        }
        m_spacing = twipsToPixels(std::max(p.spaceBefore, 0), dpi) + twipsToPixels(std::max(p.spaceAfter, 0), dpi);
    }

    // A line of characters of the given size, in half-points.
    double text(int halfPoints) const { return spaced(2 * pixels(halfPoints)); }
    // A line holding a picture `height` pixels high.
    double picture(double height, int halfPoints) const { return spaced(2 * (height + pixels(halfPoints))); }
    // A block of the paragraph: its spacing and one line that holds no
    // character yet (the characters count their own lines).
    double block() const { return m_spacing + spaced(m_emptyLine); }

private:
    // Pixels of characters of the given size, at most the default size
    // past the height budget.
    double pixels(int halfPoints) const
    {
        return fontPixels(m_flat ? std::min(halfPoints, kDefaultFontSize) : halfPoints, m_dpi);
    }

    // A line of the given height as the paragraph's line spacing makes it.
    double spaced(double height) const
    {
        if (m_exactly > 0) return m_exactly;
        return std::max(height, m_atLeast) * m_multiple;
    }

    double m_dpi;
    bool m_flat;
    double m_emptyLine;
    double m_multiple = 1;
    double m_atLeast = 0;
    double m_exactly = 0;
    double m_spacing = 0;
};

// The height of a line that holds no character in the given font, as Qt's
// layout gives it: ascent and descent each rounded up to whole pixels, and
// the font's leading; a pixel more for any rounding of its own.
double emptyLineHeight(const QFont& font)
{
    const QFontMetricsF m(font);
    return std::ceil(m.ascent()) + std::ceil(m.descent()) + std::max(0.0, m.leading()) + 1;
}

// Where a picture stands in the text and how.
struct ImageKey {
    QString name;  // the image resource; empty for an empty frame
    double width = 0;
    double height = 0;
};

enum class PictureShown { Nothing, Image, Frame };

// The pictures already put into the document. A picture that a text repeats
// (an icon, a bullet image) is read once and held once per size it is
// decoded at.
class Pictures {
public:
    Pictures(QTextDocument& doc, BuildCost& cost) : m_doc(doc), m_cost(cost) {}

    // The size the picture is shown at, into key; false when the bytes are
    // no picture, which then shows as nothing. flat: past the height budget,
    // where a picture shows as a low frame.
    bool size(const Picture& p, double dpi, bool flat, ImageKey& key)
    {
        const QSize own = ownSize(p);
        if (own.isEmpty()) return false;
        // The size on the page, in 64 bits of floating point: a file's own
        // pixel size times its scale does not fit an int.
        double width = p.width > 0 ? twipsToPixels(p.width, dpi) : own.width() * (p.scaleX / 100.0);
        double height = p.height > 0 ? twipsToPixels(p.height, dpi) : own.height() * (p.scaleY / 100.0);
        const double fit = std::min({1.0, kMaxPictureSide / width, kMaxPictureSide / height,
                                     flat ? kFlatPictureHeight / height : 1.0});
        key.width = width * fit;
        key.height = height * fit;
        return true;
    }

    // Puts the picture into the document at the size that size() gave key:
    // decoded, or past a budget as an empty frame.
    PictureShown add(const Picture& p, bool flat, ImageKey& key)
    {
        const QSize own = ownSize(p);
        if (own.isEmpty()) return PictureShown::Nothing;
        if (flat) {
            ++m_cost.pictureFrames;
            return PictureShown::Frame;
        }
        // Decoded at the size it is shown, never larger than its own.
        const QSize decoded(static_cast<int>(std::clamp(std::ceil(key.width), 1.0, double(own.width()))),
                            static_cast<int>(std::clamp(std::ceil(key.height), 1.0, double(own.height()))));
        const auto [it, added] = m_decoded.try_emplace(std::make_tuple(std::string_view(p.data), decoded.width(), decoded.height()));
        if (added) {
            const long long pixels = static_cast<long long>(own.width()) * own.height();
            if (pixels > kMaxDecodedPixels - m_cost.decodedPixels) {
                m_decoded.erase(it);
                ++m_cost.pictureFrames;
                return PictureShown::Frame;
            }
            m_cost.decodedPixels += pixels;
            it->second = decode(p, own, decoded);
        }
        if (it->second.frame) {
            ++m_cost.pictureFrames;
            return PictureShown::Frame;
        }
        key.name = it->second.name;
        return key.name.isEmpty() ? PictureShown::Nothing : PictureShown::Image;
    }

private:
    static const char* format(const Picture& p) { return p.kind == PictureKind::Png ? "PNG" : "JPEG"; }

    // The picture's own size, read from its header alone; empty when the
    // bytes are no picture.
    QSize ownSize(const Picture& p)
    {
        const auto [it, added] = m_ownSizes.try_emplace(std::string_view(p.data));
        if (added) {
            QByteArray bytes = QByteArray::fromRawData(p.data.data(), static_cast<qsizetype>(p.data.size()));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, format(p));
            it->second = reader.size();
        }
        return it->second;
    }

    // A decoded picture: its resource name; or an empty frame, when the
    // bytes cannot be read or a budget stopped the decoding.
    struct Decoded {
        QString name;
        bool frame = false;
    };

    // Decodes the picture at the given size and puts it into the document.
    // A JPEG goes through libjpeg, which decodes at a scale of 1/8 to 8/8
    // and stops at the scan and memory budgets.
    Decoded decode(const Picture& p, QSize own, QSize size)
    {
        QImage image;
        if (p.kind == PictureKind::Jpeg) {
            jpeg::JpegLimits limits;
            limits.maxPixels = static_cast<std::size_t>(kMaxDecodedPixels);
            limits.maxScans = kMaxJpegScans;
            limits.maxMemory = kMaxJpegMemory;
            limits.atLeast = size;
            limits.keepWarnings = true;
            jpeg::JpegResult result =
                jpeg::decodeJpeg(reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), limits);
            m_cost.jpegScans += result.scans;
            if (result.stop == jpeg::JpegStop::Scans || result.stop == jpeg::JpegStop::Memory ||
                result.stop == jpeg::JpegStop::Pixels) {
                ++m_cost.picturesStopped;
                return Decoded{{}, true};
            }
            image = std::move(result.image);
        } else {
            QByteArray bytes = QByteArray::fromRawData(p.data.data(), static_cast<qsizetype>(p.data.size()));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, format(p));
            if (size != own) reader.setScaledSize(size);
            image = reader.read();
        }
        // Bytes whose header gives a size but which cannot be read show as
        // the empty frame of that size.
        if (image.isNull()) return Decoded{{}, true};
        // A reader that cannot decode at a smaller size gives the whole
        // picture; it is scaled down once and only the small one is kept.
        if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_cost.keptPixels += static_cast<long long>(size.width()) * size.height();
        const QString name = QStringLiteral("kld-picture:%1").arg(m_count++);
        m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        return Decoded{name, false};
    }

    QTextDocument& m_doc;
    BuildCost& m_cost;
    int m_count = 0;
    std::unordered_map<std::string_view, QSize> m_ownSizes;
    std::map<std::tuple<std::string_view, int, int>, Decoded> m_decoded;
};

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

// A table of `rows` rows shaped like `shape`: the cells the row defines, with
// the column widths of its cell definitions. The cells get their formats when
// their text is in (see FormatCache::cell).
QTextTable* insertTable(QTextCursor& cursor, const TableRow& shape, int rows, double dpi)
{
    const int columns = std::max(1, shape.cellCount);
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setMargin(0);
    format.setAlignment(toAlignment(shape.alignment));
    if (shape.leftEdge > 0 && shape.alignment == Alignment::Left)
        format.setLeftMargin(twipsToPixels(shape.leftEdge, dpi));
    QList<QTextLength> widths;
    int left = shape.leftEdge;
    for (int c = 0; c < columns; ++c) {
        if (static_cast<std::size_t>(c) < shape.cells.size() && shape.cells[static_cast<std::size_t>(c)].rightEdge > left) {
            const int right = shape.cells[static_cast<std::size_t>(c)].rightEdge;
            widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(right - left, dpi)));
            left = right;
        } else {
            widths.append(QTextLength(QTextLength::VariableLength, 0));
        }
    }
    format.setColumnWidthConstraints(widths);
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
    side(c.top, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
         &QTextTableCellFormat::setTopBorderBrush);
    side(c.left, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
         &QTextTableCellFormat::setLeftBorderBrush);
    side(c.bottom, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
         &QTextTableCellFormat::setBottomBorderBrush);
    side(c.right, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
         &QTextTableCellFormat::setRightBorderBrush);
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

    // flat: past the height budget (see kMaxHeight).
    const QTextBlockFormat& block(const Paragraph& p, bool flat)
    {
        if (m_doc.plainText) return m_plainBlock;
        auto [it, added] = m_blocks.try_emplace(BlockKey(p, flat));
        if (added) it->second = blockFormat(p, m_dpi, flat);
        return it->second;
    }

    const QTextCharFormat& chars(const CharFormat& c, bool flat = false)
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

// A picture past the pixel budget: an empty frame of its size, in the
// character format of its run.
QTextCharFormat pictureFrame(const QTextCharFormat& base, const ImageKey& picture)
{
    QTextCharFormat f = base;
    f.setObjectType(kPictureFrameObject);
    f.setProperty(QTextFormat::ImageWidth, picture.width);
    f.setProperty(QTextFormat::ImageHeight, picture.height);
    return f;
}

// Makes the blocks of the document within the block budget: past it, the
// next paragraph goes on in the cursor's block after a line separator, up to
// kMaxLinesPerBlock lines in one block and while that block is less than half
// full. Keeps count of what the cursor's block holds, so that no block takes
// more than kMaxBlockChars characters or kMaxBlockHeight of height bound.
class BlockMaker {
public:
    explicit BlockMaker(BuildCost& cost) : m_cost(cost) {}

    void next(QTextCursor& cursor, const QTextBlockFormat& format)
    {
        if (m_cost.blocks >= kMaxBlocks && m_lines < kMaxLinesPerBlock && 2 * m_chars < kMaxBlockChars &&
            2 * m_bound < kMaxBlockHeight) {
            cursor.insertText(QString(QChar::LineSeparator), QTextCharFormat());
            ++m_lines;
            ++m_cost.joinedLines;
            ++m_chars;
            m_fresh = false;
            m_word = 0;
            return;
        }
        cursor.insertBlock(format, QTextCharFormat());
        ++m_cost.blocks;
        moved();
    }

    // Blocks that a table or Qt made on their own.
    void made(long long blocks)
    {
        m_cost.blocks += blocks;
        moved();
    }

    // The cursor went to another block, which holds nothing yet.
    void moved()
    {
        m_fresh = true;
        m_lines = 0;
        m_chars = 0;
        m_bound = 0;
        m_word = 0;
    }

    // Characters of height bound `perChar` each that still fit into the
    // cursor's block.
    qsizetype room(double perChar) const
    {
        const qsizetype byChars = kMaxBlockChars - m_chars;
        if (perChar <= 0) return byChars;
        return std::min<qsizetype>(byChars, static_cast<qsizetype>((kMaxBlockHeight - m_bound) / perChar));
    }

    // The cursor's block got nothing since it was made or entered.
    bool fresh() const { return m_fresh; }

    void added(qsizetype chars, double bound)
    {
        m_fresh = false;
        m_chars += chars;
        m_bound += bound;
    }

    // How many of the n characters of text from `from` on may go into the
    // cursor's block before a word in it grows longer than kMaxWordChars: a
    // long word costs Qt's line breaking a pass over the rest of it for each
    // line, so it goes on in a further block.
    qsizetype wordFit(const QString& text, qsizetype from, qsizetype n) const
    {
        qsizetype word = m_word;
        for (qsizetype i = 0; i < n; ++i) {
            word = text.at(from + i).isSpace() ? 0 : word + 1;
            if (word > kMaxWordChars) return i;
        }
        return n;
    }

    // Text from `from` on went into the cursor's block.
    void addedText(const QString& text, qsizetype from, qsizetype n, double bound)
    {
        added(n, bound);
        endsWith(text, from, n);
    }

    // The cursor's block ends with the n characters of text from `from` on.
    void endsWith(const QString& text, qsizetype from, qsizetype n)
    {
        qsizetype i = n;
        while (i > 0 && !text.at(from + i - 1).isSpace()) --i;
        m_word = i == 0 ? m_word + n : n - i;
    }

private:
    BuildCost& m_cost;
    qsizetype m_word = 0;  // letters at the end of the cursor's block since its last space
    int m_lines = 0;
    bool m_fresh = true;
    qsizetype m_chars = 0;  // in the cursor's block
    double m_bound = 0;     // of the cursor's block's lines
};

// The next paragraph's block: the cursor's own while it is still empty
// (blockFree), else a new one after it.
void startBlock(QTextCursor& cursor, bool& blockFree, BlockMaker& blocks, const QTextBlockFormat& format)
{
    if (blockFree) {
        cursor.setBlockFormat(format);
        blockFree = false;
        blocks.moved();
    } else {
        blocks.next(cursor, format);
    }
}

// The document's height as Qt lays it out in the narrowest text area. Each
// addition comes with the most height it can take (its bound); the layout is
// asked only when the bounds since it was last asked might carry the height
// past a limit, so a text well within the budgets is never laid out here.
// Qt lays out only what was added since (its layout follows the document's
// changes, which arrive at the end of each edit block).
class HeightMeter {
public:
    HeightMeter(QTextDocument& doc, QTextCursor& cursor, BuildCost& cost) : m_doc(doc), m_cursor(cursor), m_cost(cost) {}

    // True while the document's height stays within limit, with something
    // of the given bound added next. The layout is asked when what was added
    // since, at the ratio of laid-out height to bound seen so far, might
    // come within half of it to the limit, and in any case before the bounds
    // alone could carry the height more than kMaxBlockHeight past it.
    bool within(double bound, double limit)
    {
        if (dueFor(bound, limit)) measure();
        return m_measured <= limit;
    }

    // True when within() would measure the height for the first time: the
    // whole text so far is then laid out first, in parts (see layOutPart),
    // and the caller waits for that before it asks within().
    bool mustWait(double bound, double limit)
    {
        if (m_cost.measurements > 0 || !dueFor(bound, limit)) return false;
        if (!m_layingOut) {
            m_layingOut = true;
            // Qt's layout lays out in steps of its own on a timer, which grow
            // to 200,000 characters: held back while the builder lays out.
            m_doc.documentLayout()->installEventFilter(&m_timers);
            m_holding = true;
            toLayout();
            m_frontier = 0;
        }
        return true;
    }

    // The first layout of the text so far is under way.
    bool layingOut() const { return m_layingOut; }

    // Lays out the next kLayoutPart characters of the text so far; the last
    // part gives the first measurement.
    void layOutPart()
    {
        const long long characters = m_doc.characterCount();
        const long long from = m_frontier;
        m_frontier = std::min(characters, m_frontier + kLayoutPart);
        if (m_frontier < characters) {
            m_doc.documentLayout()->blockBoundingRect(m_doc.findBlock(static_cast<int>(m_frontier)));
            m_cost.largestLayoutPart = std::max(m_cost.largestLayoutPart, m_frontier - from);
            return;
        }
        m_layingOut = false;
        m_cursor.beginEditBlock();
        measure(m_frontier - from);
    }

    // Characters of bound `perChar` each for the next piece before `limit`:
    // half of what is expected to fit, so that near the limit the pieces get
    // smaller and the text runs on close to where the height passes it; at
    // least one.
    qsizetype room(double perChar, double limit) const
    {
        const double left = limit - m_measured - m_pending * m_ratio;
        if (perChar <= 0 || left >= 2 * perChar * m_ratio * kMaxBlockChars) return kMaxBlockChars;
        return std::max<qsizetype>(1, static_cast<qsizetype>(left / (2 * perChar * m_ratio)));
    }

    void add(double bound)
    {
        m_pending += bound;
        m_cost.heightBound += bound;
    }

    // Cell padding of a table that its cells get only once the table is
    // whole, and which the layout does not see before.
    void setUnseen(double height) { m_unseen = height; }

    // Once the height has been measured, Qt's layout follows every addition.
    // At the end of a step, what was added since the last measurement is
    // laid out once it comes to kLayoutPart characters, so that no single
    // layout grows larger than that and a step: a block that was not yet
    // full is laid out again, which is why this is not done at every step.
    void settle()
    {
        if (m_cost.measurements > 0 && m_doc.characterCount() - m_laidOut >= kLayoutPart) measure();
    }

    // The builder is done: Qt's layout goes on in its own steps again.
    void done()
    {
        if (m_holding) m_doc.documentLayout()->removeEventFilter(&m_timers);
        m_holding = false;
    }

private:
    // Eats the timer events of the document's layout.
    class HoldTimers : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
    };

    // The height should be measured before something of the given bound is
    // added: when what was added since the last measurement, at the ratio of
    // laid-out height to bound seen so far, might come within half of it to
    // the limit, and in any case before the bounds alone could carry the
    // height more than kMaxBlockHeight past it.
    bool dueFor(double bound, double limit) const
    {
        const double added = m_pending + bound;
        return m_measured + 2 * added * m_ratio > limit || m_measured + added > limit + kMaxBlockHeight;
    }

    // Hands what was added to Qt's layout of the narrowest text area: ends
    // the edit block and gives the document that width.
    void toLayout()
    {
        m_cursor.endEditBlock();
        if (m_cost.pictureFrames > 0) drawFrames(m_doc);
        if (m_doc.textWidth() != kNarrowText) m_doc.setTextWidth(kNarrowText);
    }

    // part: characters Qt lays out now; by default what was added since the
    // last measurement (the first is laid out in parts before).
    void measure(long long part = -1)
    {
        const long long characters = m_doc.characterCount();
        if (part < 0) part = characters - m_laidOut;
        if (m_cost.measurements == 0) m_cost.firstLayoutPart = characters;
        m_cost.largestLayoutPart = std::max(m_cost.largestLayoutPart, part);
        m_laidOut = characters;
        toLayout();
        const double measured = m_doc.documentLayout()->documentSize().height() + m_unseen;
        m_cursor.beginEditBlock();
        // How much of the bound the layout took: over the whole text so far,
        // or since the last measurement when that is more and was no small
        // sample; no less than a thousandth.
        double ratio = measured / std::max(m_cost.heightBound, 1.0);
        if (m_pending > kMaxBlockHeight / 10) ratio = std::max(ratio, (measured - m_measured) / m_pending);
        m_ratio = std::clamp(ratio, 0.001, 1.0);
        m_measured = measured;
        m_pending = 0;
        m_cost.height = m_measured;
        ++m_cost.measurements;
    }

    QTextDocument& m_doc;
    QTextCursor& m_cursor;
    BuildCost& m_cost;
    double m_measured = 0;
    double m_pending = 0;
    double m_unseen = 0;
    long long m_laidOut = 0;  // characters of the document at the last measurement
    // The first layout in parts: under way, and laid out up to m_frontier.
    bool m_layingOut = false;
    long long m_frontier = 0;
    HoldTimers m_timers;
    bool m_holding = false;  // m_timers holds back the layout's timer
    // Laid-out height per bound at the last measurement; before the first,
    // a half, so that the layout is first asked when the bounds reach the limit.
    double m_ratio = 0.5;
};

// True when the n characters of text from `from` on end between the halves
// of a surrogate pair (a character outside the Basic Multilingual Plane).
bool splitsPair(const QString& text, qsizetype from, qsizetype n)
{
    const qsizetype at = from + n;
    return n > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

// The n characters of text from `from` on, one fewer when they would end
// between the halves of a surrogate pair (which may leave none).
qsizetype wholeCharacters(const QString& text, qsizetype from, qsizetype n)
{
    return splitsPair(text, from, n) ? n - 1 : n;
}

// The length of the character at `from`: 2 for the halves of a surrogate
// pair, else 1.
qsizetype characterLength(const QString& text, qsizetype from)
{
    return splitsPair(text, from, 1) ? 2 : 1;
}

// How many of the `room` characters of text from `from` up to `end` go into
// one piece: all that are left when they fit, else up to a space near the
// end of the room, never between the halves of a surrogate pair. With any
// room at all, at least one whole character: a room of one before a pair
// takes the pair, and the caller, which knows what the block holds, starts
// a new block when that is more than the block can take.
qsizetype pieceLength(const QString& text, qsizetype from, qsizetype end, qsizetype room)
{
    const qsizetype left = end - from;
    if (left <= room) return left;
    if (room <= 0) return 0;
    for (qsizetype n = room; n > 0 && n > room - 256; --n)
        if (text.at(from + n - 1) == QLatin1Char(' ')) return n;
    const qsizetype n = wholeCharacters(text, from, room);
    return n > 0 ? n : characterLength(text, from);
}

// A table being filled, paragraph by paragraph in the order of the file.
// Its rows are laid out as consecutive tables of rows of the same shape, each
// row with the cells the file gives it. Past the document's cell budget the
// rows become lines of text.
class TableFiller {
public:
    TableFiller(const Table& t, int index, double dpi, BuildCost& cost, BlockMaker& blocks, HeightMeter& meter)
        : m_def(t), m_index(index), m_dpi(dpi), m_cost(cost), m_blocks(blocks), m_meter(meter)
    {
        const auto& rows = t.rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (m_partStart.empty() || static_cast<int>(r) - m_partStart.back() >= kMaxRowsPerTable ||
                !sameShape(rows[r], rows[static_cast<std::size_t>(m_partStart.back())]))
                m_partStart.push_back(static_cast<int>(r));
        }
    }

    int index() const { return m_index; }

    // Moves cursor to where paragraph p goes, with p's block format.
    // blockFree: the cursor's block is empty and can take the next paragraph.
    void enter(QTextCursor& cursor, bool& blockFree, const Paragraph& p, const QTextBlockFormat& block,
               FormatCache& formats)
    {
        const int row = rowOf(p);
        // A part that holds much text ends at a row, so that laying it out
        // again, as each measurement of the height does while it is open,
        // stays cheap; the next part takes the rows from there.
        if (!m_asText && (!m_table || row >= m_partEnd ||
                          (row >= m_partBegin + m_rowsEntered && m_partChars > kMaxBlockChars)))
            openPart(cursor, blockFree, row, formats);
        if (m_asText) {
            enterLine(cursor, blockFree, p, row, block);
            return;
        }
        const int columns = m_table->columns();
        const int tableRow = std::clamp(row - m_partBegin, 0, m_table->rows() - 1);
        if (tableRow >= m_rowsEntered) {
            m_rowChars = 0;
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
        added(1);
    }

    // False when `chars` more characters would make the row that the cursor
    // is in hold more than kMaxRowChars.
    bool takes(qsizetype chars) const { return !m_table || m_rowChars + chars <= kMaxRowChars; }

    // How much a bound added to the cell the cursor is in makes its row's
    // bound grow: the row is as tall as its tallest cell.
    double taller(double bound)
    {
        if (!m_table || static_cast<std::size_t>(m_cell) >= m_cellBounds.size()) return bound;
        double& cell = m_cellBounds[static_cast<std::size_t>(m_cell)];
        cell += bound;
        const double grown = std::max(0.0, cell - m_rowBound);
        m_rowBound = std::max(m_rowBound, cell);
        return grown;
    }

    void added(qsizetype chars)
    {
        m_partChars += chars;
        m_rowChars += chars;
    }

    // Ends the table in the row that the cursor is in, which holds as much
    // as a row may: the rest of the table goes on as text, from the rest of
    // that row's cell on, in the empty block after the table.
    void spill(QTextCursor& cursor, bool& blockFree, FormatCache& formats)
    {
        const int row = m_partBegin + m_rowsEntered - 1;
        finish(cursor, blockFree, formats, true);
        m_asText = true;
        m_lineRow = row;
        m_lineCell = m_cell;
        m_cellHasText = true;
    }

    // The height bound that entering p adds for the rows it reaches: their
    // padding and borders; 0 in a row entered before or shown as text.
    double entering(const Paragraph& p) const
    {
        const int row = rowOf(p);
        if (m_asText) return 0;
        if (!m_table || row >= m_partEnd) return padding(row, 1);
        const int next = m_partBegin + m_rowsEntered;
        return row >= next ? padding(next, row + 1 - next) : 0;
    }

    // Ends the table: the cursor goes after it. cutShort: the rest of the
    // table runs on as text, and the rows of the open part that got no text
    // are left out.
    void finish(QTextCursor& cursor, bool& blockFree, FormatCache& formats, bool cutShort = false)
    {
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

private:
    // Lays out the part of the table that holds `row`, as far as the cell
    // budget allows; past it, the rest of the table goes on as text.
    void openPart(QTextCursor& cursor, bool& blockFree, int row, FormatCache& formats)
    {
        finish(cursor, blockFree, formats, true);
        const int rows = partRows(row);
        if (rows <= 0) {
            m_asText = true;
            return;
        }
        const TableRow& shape = m_def.rows[static_cast<std::size_t>(row)];
        const int columns = std::max(1, shape.cellCount);
        if (!blockFree) {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_blocks.made(1);
        }
        m_table = insertTable(cursor, shape, rows, m_dpi);
        // A block for each cell, and one after the table.
        m_blocks.made(static_cast<long long>(rows) * columns + 1);
        m_rowsEntered = 0;
        m_padding = 0;
        m_partChars = 0;
        m_rowChars = 0;
        // insertTable leaves the cursor in the first cell.
        m_cursorCell = 0;
        m_partBegin = row;
        m_partEnd = row + rows;
        m_cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), Cell{});
        m_cost.tableCells += static_cast<long long>(rows) * columns;
        ++m_cost.tables;
    }

    // The row that paragraph p goes into.
    int rowOf(const Paragraph& p) const
    {
        const int lastRow = static_cast<int>(m_def.rows.size()) - 1;
        return std::clamp(p.row, 0, std::max(lastRow, 0));
    }

    // The rows of the part that starts at `row`: rows of one shape, at most
    // kMaxRowsPerTable, as many as the cell budget leaves (0: none).
    int partRows(int row) const
    {
        const auto next = std::upper_bound(m_partStart.begin(), m_partStart.end(), row);
        const int end = next == m_partStart.end() ? static_cast<int>(m_def.rows.size()) : *next;
        const int columns = std::max(1, m_def.rows[static_cast<std::size_t>(row)].cellCount);
        const long long fit = (kMaxTableCells - m_cost.tableCells) / columns;
        return static_cast<int>(std::clamp<long long>(std::min<long long>(end - row, fit), 0, end - row));
    }

    // Padding and borders above and below the cells of `rows` rows from
    // `row` on, for the height bound: the most of each row, as the rows'
    // text is counted by the paragraphs.
    double padding(int row, int rows) const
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

    // Gives every cell of the laid-out part its format and puts the cursor
    // in the empty block after it.
    void closePart(QTextCursor& cursor, bool& blockFree, FormatCache& formats)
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
                m_table->cellAt(r, c).setFormat(formats.cell(key));
            }
        }
        m_meter.setUnseen(0);
        cursor = m_table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        m_blocks.moved();
        blockFree = true;
        m_table = nullptr;
    }

    // A row past the cell budget: one line, its cells parted by tabs and the
    // paragraphs within a cell by a space.
    void enterLine(QTextCursor& cursor, bool& blockFree, const Paragraph& p, int row, const QTextBlockFormat& block)
    {
        if (row != m_lineRow) {
            startBlock(cursor, blockFree, m_blocks, block);
            m_lineRow = row;
            m_lineCell = 0;
            m_cellHasText = false;
            ++m_cost.rowsAsText;
        }
        if (p.cell > m_lineCell) {
            cursor.insertText(QString(p.cell - m_lineCell, QChar('\t')), QTextCharFormat());
            m_lineCell = p.cell;
        } else if (m_cellHasText) {
            cursor.insertText(QStringLiteral(" "), QTextCharFormat());
        }
        m_cellHasText = true;
    }

    struct Cell {
        bool used = false;
        double spaceAfter = 0;  // pixels after the cell's last paragraph
    };
    const Table& m_def;
    int m_index;
    double m_dpi;
    BuildCost& m_cost;
    BlockMaker& m_blocks;
    HeightMeter& m_meter;
    std::vector<int> m_partStart;  // first row of each run of rows of one shape
    // The laid-out part being filled: the rows m_partBegin to m_partEnd.
    QTextTable* m_table = nullptr;
    int m_partBegin = 0;
    int m_partEnd = 0;
    int m_rowsEntered = 0;  // rows of the part that got text, from its first on
    double m_padding = 0;   // their padding and borders
    qsizetype m_partChars = 0;  // characters and blocks in the part
    qsizetype m_rowChars = 0;   // characters and blocks in the row the cursor is in
    int m_cell = 0;             // the cell the cursor is in
    std::vector<double> m_cellBounds;  // height bound of each cell of that row
    double m_rowBound = 0;             // the largest of them
    std::vector<Cell> m_cells;
    std::size_t m_cursorCell = 0;
    // Past the cell budget: the row and cell of the line being written.
    bool m_asText = false;
    int m_lineRow = -1;
    int m_lineCell = 0;
    bool m_cellHasText = false;
};

// Puts a read help text into a document, paragraph by paragraph, within the
// budgets (see rtfqt.h).
class Builder {
public:
    Builder(QTextDocument& doc, const Document& d, double dpi, BuildCost& cost)
        : m_doc(doc), m_d(d), m_dpi(dpi), m_cost(cost), m_cursor(&doc), m_formats(d, dpi), m_pictures(doc, cost),
          m_blocks(cost), m_meter(doc, m_cursor, cost), m_emptyLine(emptyLineHeight(doc.defaultFont()))
    {
        m_cursor.beginEditBlock();
        m_cost.blocks = 1;  // the document's first block
        m_meter.add(LineBound(Paragraph(), dpi, false, m_emptyLine).block());
    }

    // Puts in the next paragraphs until this step has done its share of
    // the work (see kStepWork), or the text is all in. False once it is.
    bool step()
    {
        if (m_meter.layingOut()) {
            ++m_cost.steps;
            m_meter.layOutPart();
            return true;
        }
        m_stepStart = work();
        m_stepMeasurements = m_cost.measurements;
        m_stepPixels = m_cost.decodedPixels;
        ++m_cost.steps;
        while (m_next < m_d.paragraphs.size()) {
            const Paragraph& p = m_d.paragraphs[m_next];
            const bool done = m_paused ? resume(p) : paragraph(p);
            m_paused = !done;
            if (done) ++m_next;
            // The next paragraph starts a block of its own, unless it runs on
            // or is joined to the block before.
            if (m_paused || stepFull(!m_flat && m_cost.blocks < kMaxBlocks)) break;
        }
        m_cost.largestStep = std::max(m_cost.largestStep, work() - m_stepStart);
        if (m_next < m_d.paragraphs.size()) {
            m_meter.settle();
            return true;
        }
        finish();
        return false;
    }

    // Qt's layout of the document goes on in its own steps again.
    void done() { m_meter.done(); }

private:
    // The work done so far, in units of one character put in: a block or a
    // table cell costs Qt more than a character.
    long long work() const { return m_chars + 16 * m_cost.blocks + 8 * m_cost.tableCells; }

    // This step has done its share: kStepPixels of pictures decoded, or
    // kStepWork units of work or the height measured, each of which may
    // take a while. Once the height has been measured, Qt may lay out what
    // was added at the end of a step; such a step ends where a block does
    // (blockEnds: the next text goes into a new block), so that no block is
    // laid out twice.
    bool stepFull(bool blockEnds) const
    {
        if (m_cost.decodedPixels - m_stepPixels >= kStepPixels) return true;
        if (work() - m_stepStart < kStepWork && m_cost.measurements == m_stepMeasurements) return false;
        return m_cost.measurements == 0 || blockEnds || m_blocks.fresh();
    }

    // The cursor's block cannot take another piece of characters of bound
    // perChar each (with a mark before them in the text that runs on).
    bool blockFull(double perChar) const
    {
        return m_blocks.room(perChar) <= static_cast<qsizetype>(kFlatMark.size());
    }

    // The next line separator in the run's text from `from` on (-1: none),
    // looked for once however many steps the text takes.
    qsizetype nextSeparator(const QString& text, qsizetype from)
    {
        if (&text != &m_text || m_separatorFrom < 0 || from < m_separatorFrom ||
            (m_separatorAt >= 0 && from > m_separatorAt)) {
            m_separatorAt = text.indexOf(QChar::LineSeparator, from);
            m_separatorFrom = from;
        }
        return m_separatorAt;
    }

    // Stops the paragraph being put in at run `run`, character `from`, in
    // the text that runs on or not; the next step goes on from there.
    bool pause(std::size_t run, qsizetype from, bool flat)
    {
        m_pauseRun = run;
        m_pauseFrom = from;
        m_pauseFlat = flat;
        return false;
    }

    // Goes on with the paragraph where the step before stopped.
    bool resume(const Paragraph& p)
    {
        if (m_pauseBefore) {
            m_pauseBefore = false;
            return paragraph(p);
        }
        if (m_pauseFlat) return flatParagraph(p, m_pauseRun, m_pauseFrom, true);
        return runs(p, LineBound(p, m_dpi, false, m_emptyLine), m_pauseRun, m_pauseFrom);
    }

    // The run's text, converted once however many steps it takes.
    const QString& textOf(const Run& r)
    {
        if (&r != m_textRun) {
            m_text = QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size()));
            m_textRun = &r;
            m_separatorFrom = -1;
        }
        return m_text;
    }

    // Puts paragraph p in; false when the step stopped part way.
    bool paragraph(const Paragraph& p)
    {
        if (m_cut) {
            ++m_cost.flatParagraphs;
            ++m_cost.cutParagraphs;
            return true;
        }
        if (m_flat) return flatParagraph(p, 0, 0);
        const bool inTable = !m_d.plainText && p.table >= 0 && static_cast<std::size_t>(p.table) < m_d.tables.size() &&
                             !m_d.tables[static_cast<std::size_t>(p.table)].rows.empty();
        if (m_table && (!inTable || p.table != m_table->index())) {
            // Go on after the table.
            m_table->finish(m_cursor, m_blockFree, m_formats);
            m_table.reset();
        }
        if (inTable && !m_table)
            m_table = std::make_unique<TableFiller>(m_d.tables[static_cast<std::size_t>(p.table)], p.table, m_dpi, m_cost,
                                                    m_blocks, m_meter);
        const LineBound lines(p, m_dpi, false, m_emptyLine);
        const double entering = lines.block() + (m_table ? m_table->entering(p) : 0);
        if (m_meter.mustWait(entering, kMaxHeight)) {
            // Taken up again from its start, which the table's part above
            // allows: a table is left or entered once.
            m_pauseBefore = true;
            return false;
        }
        if (!m_meter.within(entering, kMaxHeight)) {
            goFlat();
            return flatParagraph(p, 0, 0);
        }
        const QTextBlockFormat& block = m_formats.block(p, false);
        m_paragraphBlock = block;
        if (m_table)
            m_table->enter(m_cursor, m_blockFree, p, block, m_formats);
        else
            startBlock(m_cursor, m_blockFree, m_blocks, block);
        addBound(lines.block());
        return runs(p, lines, 0, 0);
    }

    void finish()
    {
        // Past the last budget the text ends with an ellipsis where the rest
        // was left out.
        if (m_cost.cutParagraphs > 0) m_cursor.insertText(QStringLiteral(" \u2026"), QTextCharFormat());
        if (m_table) m_table->finish(m_cursor, m_blockFree, m_formats);
        m_cursor.endEditBlock();
    }

    // Counts the bound of what went in: in a table cell only as far as it
    // makes its row taller, as the cells of a row stand side by side.
    void addBound(double bound) { m_meter.add(m_table ? m_table->taller(bound) : bound); }

    // From here on the text runs on (see kMaxHeight).
    void goFlat()
    {
        m_flat = true;
        if (m_table) {
            m_table->finish(m_cursor, m_blockFree, m_formats, true);
            m_table.reset();
        }
    }

    // A paragraph that holds more than one block may goes on in a further
    // block of its format, without space or a first-line indent in between.
    void continueBlock()
    {
        QTextBlockFormat format = m_cursor.blockFormat();
        if (format.bottomMargin() != 0) {
            QTextBlockFormat before = format;
            before.setBottomMargin(0);
            m_cursor.setBlockFormat(before);
        }
        format.setTopMargin(0);
        format.setTextIndent(0);
        m_cursor.insertBlock(format, QTextCharFormat());
        m_blocks.made(1);
        addBound(LineBound(Paragraph(), m_dpi, false, m_emptyLine).block());
    }

    // A table row that would hold more than kMaxRowChars with `chars` more
    // ends the table: the rest goes on as text, in p's block format after
    // the table. True when it did.
    bool makeRoom(qsizetype chars)
    {
        if (!m_table || m_table->takes(chars)) return false;
        m_table->spill(m_cursor, m_blockFree, m_formats);
        startBlock(m_cursor, m_blockFree, m_blocks, m_paragraphBlock);
        return true;
    }

    // The picture a run shows, with its key at the size it is shown (an empty
    // frame one line high when `flat`); nullptr for a picture the document does
    // not hold or one without a size.
    const Picture* pictureOf(const Run& r, bool flat, ImageKey& key)
    {
        if (static_cast<std::size_t>(r.picture) >= m_d.pictures.size()) return nullptr;
        const Picture& picture = m_d.pictures[static_cast<std::size_t>(r.picture)];
        return m_pictures.size(picture, m_dpi, flat, key) ? &picture : nullptr;
    }

    // The runs of paragraph p, from run `run` and its character `start` on,
    // into the cursor's block and as many further blocks as they need; once
    // the height passes the budget, the rest of them runs on. False when the
    // step stopped part way.
    bool runs(const Paragraph& p, const LineBound& lines, std::size_t run, qsizetype start)
    {
        for (std::size_t i = run; i < p.runs.size(); ++i) {
            const Run& r = p.runs[i];
            if (r.picture >= 0) {
                if (stepFull(false)) return pause(i, 0, false);
                ImageKey key;
                const Picture* shown = pictureOf(r, false, key);
                if (!shown) continue;
                const Picture& picture = *shown;
                const double bound = lines.picture(key.height, r.format.fontSize);
                if (m_meter.mustWait(bound, kMaxHeight)) return pause(i, 0, false);
                if (!m_meter.within(bound, kMaxHeight)) {
                    goFlat();
                    return flatParagraph(p, i, 0);
                }
                makeRoom(1);
                if (m_blocks.room(bound) < 1) continueBlock();
                switch (m_pictures.add(picture, false, key)) {
                case PictureShown::Image: m_cursor.insertImage(m_formats.image(r.format, key)); break;
                case PictureShown::Frame:
                    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                        pictureFrame(m_formats.chars(r.format), key));
                    break;
                case PictureShown::Nothing: continue;
                }
                m_blocks.added(1, bound);
                addBound(bound);
                ++m_chars;
                if (m_table) m_table->added(1);
                continue;
            }
            const QString& text = textOf(r);
            const double perChar = lines.text(r.format.fontSize);
            for (qsizetype from = i == run ? start : 0; from < text.size();) {
                if (stepFull(blockFull(perChar))) return pause(i, from, false);
                // Near the budget in smaller pieces, so that the text runs on
                // from the line where the laid-out height passes it.
                const qsizetype blockRoom = m_blocks.room(perChar);
                qsizetype n = pieceLength(text, from, text.size(), std::min(blockRoom, m_meter.room(perChar, kMaxHeight)));
                n = wholeCharacters(text, from, m_blocks.wordFit(text, from, n));
                if (n <= 0 || n > blockRoom) {
                    // The block cannot take the next whole character (or a
                    // word would grow too long): a new block can. One that
                    // holds nothing yet takes a character whatever its room,
                    // so that every piece puts something in.
                    if (!m_blocks.fresh()) {
                        continueBlock();
                        continue;
                    }
                    n = characterLength(text, from);
                }
                const double bound = static_cast<double>(n) * perChar;
                if (m_meter.mustWait(bound, kMaxHeight)) return pause(i, from, false);
                if (!m_meter.within(bound, kMaxHeight)) {
                    goFlat();
                    return flatParagraph(p, i, from);
                }
                if (makeRoom(n)) continue;
                m_cursor.insertText(text.mid(from, n), m_formats.chars(r.format));
                m_blocks.addedText(text, from, n, bound);
                addBound(bound);
                m_chars += n;
                if (m_table) m_table->added(n);
                from += n;
            }
        }
        return true;
    }

    // A new block of text that runs on, in p's block format without spacing.
    void flatBlock(const Paragraph& p, const LineBound& lines)
    {
        startBlock(m_cursor, m_blockFree, m_blocks, m_formats.block(p, true));
        // A block that the block budget joined to the one before may still be
        // half full.
        m_flatOpen = true;
        m_markPending = false;
        m_meter.add(lines.block());
    }

    // Puts `n` characters (the picture's, or text from `from` on) into the
    // text that runs on, after a mark when a paragraph or line ended before
    // them. False when the height passed kMaxFlatHeight first.
    bool flatPiece(const Paragraph& p, const LineBound& lines, qsizetype n, double perChar,
                   const std::function<void(qsizetype)>& insert)
    {
        const auto markSize = static_cast<qsizetype>(kFlatMark.size());
        const bool mark = m_flatOpen && m_markPending;
        const bool newBlock = !m_flatOpen || m_blocks.room(perChar) < n + (mark ? markSize : 0);
        // The height is asked before a new block is made, so that the text
        // never ends in an empty one.
        if (!m_meter.within(static_cast<double>(n + markSize) * perChar + (newBlock ? lines.block() : 0),
                            kMaxFlatHeight))
            return false;
        if (newBlock) flatBlock(p, lines);
        const bool markNow = m_markPending;
        const double bound = static_cast<double>(n + (markNow ? markSize : 0)) * perChar;
        if (markNow) {
            m_cursor.insertText(kFlatMark, QTextCharFormat());
            m_blocks.endsWith(kFlatMark, 0, markSize);
        }
        m_markPending = false;
        insert(n);
        m_chars += n + (markNow ? markSize : 0);
        m_blocks.added(n + (markNow ? markSize : 0), bound);
        m_meter.add(bound);
        return true;
    }

    // Puts paragraph p, from its run `run` and that run's character `from`
    // on, into the text past the height budget: each piece of text between
    // line breaks after a mark when a paragraph or line ended before it, so
    // that empty paragraphs and lines in a row leave a single mark; a new
    // block whenever the one before is full. Past kMaxFlatHeight the rest
    // is left out. resumed: the step before stopped in this paragraph. False
    // when this step stops part way.
    bool flatParagraph(const Paragraph& p, std::size_t run, qsizetype start, bool resumed = false)
    {
        if (!resumed) ++m_cost.flatParagraphs;
        const LineBound lines(p, m_dpi, true, m_emptyLine);
        const auto cut = [&] {
            m_cut = true;
            ++m_cost.cutParagraphs;
            return true;
        };
        for (std::size_t i = run; i < p.runs.size(); ++i) {
            const Run& r = p.runs[i];
            if (r.picture >= 0) {
                if (stepFull(false)) return pause(i, 0, true);
                ImageKey key;
                const Picture* shown = pictureOf(r, true, key);
                if (!shown) continue;
                const Picture& picture = *shown;
                const bool put = flatPiece(p, lines, 1, lines.picture(key.height, r.format.fontSize), [&](qsizetype) {
                    m_pictures.add(picture, true, key);
                    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                        pictureFrame(m_formats.chars(r.format, true), key));
                });
                if (!put) return cut();
                continue;
            }
            const QString& text = textOf(r);
            const double perChar = lines.text(r.format.fontSize);
            const QTextCharFormat& format = m_formats.chars(r.format, true);
            for (qsizetype from = i == run ? start : 0; from < text.size();) {
                const qsizetype at = nextSeparator(text, from);
                const qsizetype end = at < 0 ? text.size() : at;
                while (from < end) {
                    if (stepFull(blockFull(perChar))) return pause(i, from, true);
                    const qsizetype room = std::min(m_blocks.room(perChar) - kFlatMark.size(),
                                                    m_meter.room(perChar, kMaxFlatHeight));
                    // At least one whole character, never half a surrogate pair.
                    const qsizetype one = characterLength(text, from);
                    qsizetype n = std::max(one, pieceLength(text, from, end, room));
                    if (m_flatOpen && wholeCharacters(text, from, m_blocks.wordFit(text, from, n)) == 0)
                        flatBlock(p, lines);
                    n = std::max(one, wholeCharacters(text, from, m_blocks.wordFit(text, from, n)));
                    if (!flatPiece(p, lines, n, perChar,
                                   [&](qsizetype k) { m_cursor.insertText(text.mid(from, k), format); }))
                        return cut();
                    m_blocks.endsWith(text, from, n);
                    from += n;
                }
                if (at < 0) break;
                m_markPending = m_flatOpen;
                from = at + 1;
            }
        }
        m_markPending = m_flatOpen;
        return true;
    }

    QTextDocument& m_doc;
    const Document& m_d;
    double m_dpi;
    BuildCost& m_cost;
    QTextCursor m_cursor;
    // The cursor's block is still empty and can take the next paragraph.
    bool m_blockFree = true;
    std::unique_ptr<TableFiller> m_table;
    FormatCache m_formats;
    Pictures m_pictures;
    BlockMaker m_blocks;
    HeightMeter m_meter;
    // Past the height budget the text runs on (see kMaxHeight); past
    // kMaxFlatHeight the rest is left out.
    bool m_flat = false;
    bool m_cut = false;
    bool m_flatOpen = false;     // a block of the text that runs on is open
    bool m_markPending = false;  // a paragraph or line ended since its last text
    QTextBlockFormat m_paragraphBlock;  // of the paragraph being put in
    double m_emptyLine;  // height of a line without characters (see LineBound)
    // Where the steps stand: the next paragraph, and in it where the step
    // before stopped (m_paused).
    std::size_t m_next = 0;
    bool m_paused = false;
    bool m_pauseBefore = false;  // the paused paragraph has not begun
    std::size_t m_pauseRun = 0;
    qsizetype m_pauseFrom = 0;
    bool m_pauseFlat = false;
    long long m_chars = 0;  // characters put in
    // The work, measurements and decoded pixels when this step began.
    long long m_stepStart = 0;
    int m_stepMeasurements = 0;
    long long m_stepPixels = 0;
    // The text of the run being put in (see textOf).
    const Run* m_textRun = nullptr;
    QString m_text;
    // The next line separator in it at or after m_separatorFrom (-1: none;
    // m_separatorFrom -1: not looked for).
    qsizetype m_separatorFrom = -1;
    qsizetype m_separatorAt = -1;
};

} // namespace

class DocumentBuilder::Impl {
public:
    Impl(QTextDocument& doc, const Document& d, double dpi) : m_doc(doc), m_undo(prepare(doc))
    {
        m_builder = std::make_unique<Builder>(doc, d, dpi, m_cost);
    }

    bool step()
    {
        if (!m_builder) return false;
        if (m_builder->step()) return true;
        m_builder->done();
        m_builder.reset();
        m_doc.setUndoRedoEnabled(m_undo);
        if (m_cost.pictureFrames > 0) drawFrames(m_doc);
        return false;
    }

    const BuildCost& cost() const { return m_cost; }

private:
    // Empties the document for the text, without an undo history; returns
    // whether it had one.
    static bool prepare(QTextDocument& doc)
    {
        const bool undo = doc.isUndoRedoEnabled();
        doc.setUndoRedoEnabled(false);
        doc.clear();
        // Lines wrap as in the text area, which the height is measured for:
        // at word boundaries, and a word longer than the line wherever it ends.
        QTextOption wrap = doc.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrap);
        return undo;
    }

    QTextDocument& m_doc;
    bool m_undo;
    BuildCost m_cost;
    std::unique_ptr<Builder> m_builder;
};

DocumentBuilder::DocumentBuilder(QTextDocument& doc, const Document& d, double dpi)
    : m_impl(std::make_unique<Impl>(doc, d, dpi))
{
}

DocumentBuilder::~DocumentBuilder() = default;

bool DocumentBuilder::step() { return m_impl->step(); }

const BuildCost& DocumentBuilder::cost() const { return m_impl->cost(); }

BuildCost fillDocument(QTextDocument& doc, const Document& d, double dpi)
{
    DocumentBuilder builder(doc, d, dpi);
    while (builder.step()) {
    }
    return builder.cost();
}

BuildCost fillDocument(QTextDocument& doc, const Document& d)
{
    return fillDocument(doc, d, screenDpi());
}

} // namespace kld::rtf

#include "rtfqt.moc"
