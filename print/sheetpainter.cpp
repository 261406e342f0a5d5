#include "print/sheetpainter.h"

#include <algorithm>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPen>

#include "platform/rtl/errors.h"

namespace kld::print {
namespace {

// Page geometry in millimetres of the A4 design.
constexpr double kPageW = 210.0;
constexpr double kPageH = 297.0;
constexpr double kLeft = 15.0;
constexpr double kWidth = kPageW - 2 * kLeft;
constexpr double kTop = 12.0;       // top of the page head
constexpr double kFooterY = 284.0;
constexpr double kBottom = 290.0;   // bottom of the page foot
constexpr double kGap = 4.0;

// Group boxes: heading bar, rows, padding.
constexpr double kHeadH = 6.5;
constexpr double kPad = 2.5;
constexpr double kRowH = 6.0;
constexpr double kTalentRowH = 6.4;
constexpr double kBoxH = 4.6;      // a value box inside a row
constexpr double kNumberBoxW = 13.0;

const QColor kInk(0x22, 0x22, 0x22);
const QColor kGrey(0x6a, 0x6a, 0x6a);
const QColor kHeadFill(0xdd, 0xdd, 0xdd);
const QColor kDerivedFill(0xee, 0xee, 0xee);
const QColor kWarn(0x9a, 0x1c, 0x1c);

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Where the A4 design lands on the device's paper, in millimetres from the top
// left corner of the printable area (where the painter's origin is): scaled
// by `scale` and moved by `x`, `y`.
struct Placement {
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
};

Placement placementFor(const QPageLayout& layout)
{
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    // The whole design on the whole paper, centred.
    Placement p;
    p.scale = std::min(full.width() / kPageW, full.height() / kPageH);
    double left = (full.width() - kPageW * p.scale) / 2;
    double top = (full.height() - kPageH * p.scale) / 2;
    // Where the printer cannot print as close to the edge as the design's own
    // margins, the drawn part shrinks into the printable area.
    const double contentW = kWidth, contentH = kBottom - kTop;
    const bool fits = left + kLeft * p.scale >= paint.left() - 0.01 && top + kTop * p.scale >= paint.top() - 0.01 &&
                      left + (kLeft + contentW) * p.scale <= paint.right() + 0.01 &&
                      top + kBottom * p.scale <= paint.bottom() + 0.01;
    if (!fits && paint.width() > 0 && paint.height() > 0) {
        p.scale = std::min({p.scale, paint.width() / contentW, paint.height() / contentH});
        left = paint.left() + (paint.width() - contentW * p.scale) / 2 - kLeft * p.scale;
        top = paint.top() + (paint.height() - contentH * p.scale) / 2 - kTop * p.scale;
    }
    p.x = left - paint.left();
    p.y = top - paint.top();
    return p;
}

// Drawing in millimetres of the A4 design on the device.
class Sheet {
public:
    Sheet(QPagedPaintDevice& device, QPainter& painter)
        : m_device(device), m_p(painter), m_place(placementFor(device.pageLayout()))
    {
        const double unitsPerMm = device.logicalDpiX() / 25.4;
        m_k = unitsPerMm * m_place.scale;
        m_ox = m_place.x * unitsPerMm;
        m_oy = m_place.y * unitsPerMm;
    }

    QRectF rect(double x, double y, double w, double h) const
    {
        return {m_ox + x * m_k, m_oy + y * m_k, w * m_k, h * m_k};
    }
    QPointF point(double x, double y) const { return {m_ox + x * m_k, m_oy + y * m_k}; }

    QFont font(double points, bool bold = false) const
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(points * m_place.scale);
        f.setBold(bold);
        // A trace of letter spacing keeps the shaper from joining "ff" or "fl" into
        // one glyph, so the text copied out of the PDF reads as it was written.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
        return f;
    }

    // Width of a text in millimetres.
    double width(const QString& text, const QFont& f) const
    {
        return QFontMetricsF(f, &m_device).horizontalAdvance(text) / m_k;
    }

    void pen(const QColor& color, double widthMm, Qt::PenStyle style = Qt::SolidLine)
    {
        QPen p(color);
        p.setWidthF(widthMm * m_k);
        p.setStyle(style);
        m_p.setPen(p);
    }

    void box(double x, double y, double w, double h, const QColor& fill, const QColor& line, double lineW)
    {
        pen(line, lineW);
        m_p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        m_p.drawRect(rect(x, y, w, h));
        m_p.setBrush(Qt::NoBrush);
    }

    void line(double x1, double y1, double x2, double y2, const QColor& color, double w,
              Qt::PenStyle style = Qt::SolidLine)
    {
        pen(color, w, style);
        m_p.drawLine(point(x1, y1), point(x2, y2));
    }

    // Text in a rectangle; too wide a text is shortened with an ellipsis.
    void text(double x, double y, double w, double h, const QString& s, const QFont& f, const QColor& color,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
    {
        m_p.setFont(f);
        pen(color, 0.2);
        const QString shown = QFontMetricsF(f, &m_device).elidedText(s, Qt::ElideRight, w * m_k);
        m_p.drawText(rect(x, y, w, h), static_cast<int>(align), shown);
    }

    // A framed value, right-aligned; values that "Berechnen" writes are shaded.
    void valueBox(double x, double y, double w, const std::string& value, bool derived)
    {
        box(x, y, w, kBoxH, derived ? kDerivedFill : QColor(Qt::white), kInk, 0.2);
        text(x + 1.0, y, w - 2.2, kBoxH, qs(value), font(9.5), Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    }

    // The frame and heading bar of a group; returns the top of its first row.
    double groupFrame(double x, double y, double w, double h, const QString& heading)
    {
        box(x, y, w, kHeadH, kHeadFill, kInk, 0.35);
        text(x + kPad, y, w - 2 * kPad, kHeadH, heading, font(9.5, true), Qt::black);
        box(x, y, w, h, QColor(), kInk, 0.35);
        return y + kHeadH + 1.5;
    }

    void footer(int page, const std::string& producer, int pages = kPageCount)
    {
        line(kLeft, kFooterY, kLeft + kWidth, kFooterY, kInk, 0.25);
        QString note = QStringLiteral("Grau hinterlegt: von „Berechnen“ ermittelte Werte");
        if (!producer.empty()) note += QStringLiteral(" · erstellt mit ") + QString::fromStdString(producer);
        text(kLeft, kFooterY + 1.0, kWidth * 0.75, 5.0, note, font(7), kGrey);
        text(kLeft, kFooterY + 1.0, kWidth, 5.0, QStringLiteral("Seite %1 von %2").arg(page).arg(pages),
             font(7), kGrey, Qt::AlignRight | Qt::AlignVCenter);
    }

    // A framed area with ruled lines to write on.
    void notes(double y, double bottom)
    {
        if (bottom - y < kHeadH + 10.0) return;
        const double top = groupFrame(kLeft, y, kWidth, bottom - y, QStringLiteral("Notizen"));
        for (double ly = top + 6.5; ly < bottom - 2.0; ly += 7.0)
            line(kLeft + kPad, ly, kLeft + kWidth - kPad, ly, kGrey, 0.15);
    }

private:
    QPagedPaintDevice& m_device;
    QPainter& m_p;
    Placement m_place;
    double m_k = 1.0;  // device units per millimetre of the design
    double m_ox = 0.0; // where the design's origin is, in device units
    double m_oy = 0.0;
};

double groupHeight(int rows, double rowH) { return kHeadH + 1.5 + rows * rowH + 1.5; }

double groupHeight(const Group& g) { return groupHeight(g.rows() + (g.rowLabels.empty() ? 0 : 1), kRowH); }

// A group of captions with their value boxes, column by column; its frame is at
// least minHeight tall, so that groups side by side end on one line.
double drawGroup(Sheet& s, const Group& g, const kld::SheetControls& c, double x, double y, double w,
                 double minHeight = 0)
{
    const bool table = !g.rowLabels.empty();
    const double h = std::max(groupHeight(g), minHeight);
    double top = s.groupFrame(x, y, w, h, QString::fromUtf8(g.heading));
    const QFont capFont = s.font(9);

    if (table) {
        double labelW = 0;
        for (const char* l : g.rowLabels) labelW = std::max(labelW, s.width(QString::fromUtf8(l), capFont));
        labelW += 2.0;
        const double cellW = (w - 2 * kPad - labelW) / g.columns;
        const double boxW = std::min(cellW - 1.0, kNumberBoxW);
        for (int col = 0; col < g.columns; ++col) {
            const double bx = x + kPad + labelW + col * cellW + (cellW - boxW);
            s.text(bx, top, boxW - 1.2, kRowH, QString::fromUtf8(g.columnLabels[static_cast<size_t>(col)]),
                   s.font(8, true), kGrey, Qt::AlignRight | Qt::AlignVCenter);
        }
        top += kRowH;
        for (int row = 0; row < g.rows(); ++row) {
            const double ry = top + row * kRowH;
            s.text(x + kPad, ry, labelW, kRowH, QString::fromUtf8(g.rowLabels[static_cast<size_t>(row)]), capFont,
                   Qt::black);
            for (int col = 0; col < g.columns; ++col) {
                const Field* f = g.at(row, col);
                if (!f) continue;
                const double bx = x + kPad + labelW + col * cellW + (cellW - boxW);
                s.valueBox(bx, ry + (kRowH - kBoxH) / 2, boxW, fieldText(c, *f), f->derived());
            }
        }
        return h;
    }

    double capW = 0;
    for (const Field& f : g.fields) capW = std::max(capW, s.width(QString::fromUtf8(f.caption()), capFont));
    const double colGap = 5.0;
    const double cellW = (w - 2 * kPad - (g.columns - 1) * colGap) / g.columns;
    for (int col = 0; col < g.columns; ++col) {
        const double cx = x + kPad + col * (cellW + colGap);
        for (int row = 0; row < g.rows(); ++row) {
            const Field* f = g.at(row, col);
            if (!f) continue;
            const double ry = top + row * kRowH;
            const double room = cellW - capW - 2.0;
            const double boxW = f->kind == Field::Kind::List ? room : std::min(room, kNumberBoxW);
            s.text(cx, ry, cellW - boxW - 1.0, kRowH, QString::fromUtf8(f->caption()), capFont, Qt::black);
            s.valueBox(cx + cellW - boxW, ry + (kRowH - kBoxH) / 2, boxW, fieldText(c, *f), f->derived());
        }
    }
    return h;
}

const Group& group(const char* heading) { return sheetGroup(heading); }

// Page 1: head, class, the six groups, room for notes.
// Where a sheet's pages stand in the file: a sheet alone is pages 1 and 2 of 2;
// in a group's file the pages are counted through the whole file.
struct PageNumbers {
    int first = 1;
    int total = kPageCount;
};

void drawValuesPage(Sheet& s, const PrintedSheet& sheet, PageNumbers numbers)
{
    const kld::SheetControls& c = sheet.controls;
    s.text(kLeft, 12.0, kWidth, 11.0, QStringLiteral("Kelderon – Heldenbogen"), s.font(20, true), Qt::black);
    s.text(kLeft, 12.0, kWidth, 5.5, QStringLiteral("Kld-Zurez"), s.font(8, true), kGrey,
           Qt::AlignRight | Qt::AlignVCenter);
    s.text(kLeft + kWidth / 2, 17.5, kWidth / 2, 5.5, qs(sheet.source), s.font(7.5), kGrey,
           Qt::AlignRight | Qt::AlignVCenter);
    s.line(kLeft, 25.0, kLeft + kWidth, 25.0, kInk, 0.6);
    s.line(kLeft, 26.0, kLeft + kWidth, 26.0, kInk, 0.2);

    // Class with its comment, and the ZAK hint.
    double y = 30.0;
    const double classW = 128.0, classH = 20.0;
    s.box(kLeft, y, classW, classH, QColor(Qt::white), kInk, 0.35);
    s.text(kLeft + kPad, y + 0.8, classW - 2 * kPad, 4.5, QStringLiteral("Klasse des Helden"), s.font(7), kGrey);
    s.text(kLeft + kPad, y + 4.6, classW - 2 * kPad, 9.0, qs(c[kld::List::heldtk].text), s.font(14, true),
           Qt::black);
    s.text(kLeft + kPad, y + 13.6, classW - 2 * kPad, 5.5, qs(classComment(c)), s.font(9), Qt::black);
    const double zakX = kLeft + classW + kGap;
    const double zakW = kWidth - classW - kGap;
    s.box(zakX, y, zakW, classH, QColor(Qt::white), kInk, 0.35);
    s.text(zakX + kPad, y + 0.8, zakW - 2 * kPad, 4.5, QStringLiteral("ZAK-Hinweis"), s.font(7), kGrey);
    s.text(zakX + kPad, y + 5.0, zakW - 2 * kPad, classH - 6.0, qs(c[kld::Panel::zakon]), s.font(12, true),
           Qt::black, Qt::AlignHCenter | Qt::AlignVCenter);
    y += classH + 5.0;

    if (sheet.notice) {
        s.box(kLeft, y, kWidth, 9.0, QColor(0xfb, 0xee, 0xee), kWarn, 0.4);
        s.text(kLeft + kPad, y, kWidth - 2 * kPad, 9.0, qs(*sheet.notice), s.font(10, true), kWarn);
        y += 9.0 + 5.0;
    }

    // "Werte" beside "Sonstige Werte".
    const Group& werte = group("Werte");
    const Group& sonstige = group("Sonstige Werte");
    const double werteW = 38.0;
    const double h1 = std::max(groupHeight(werte), groupHeight(sonstige));
    drawGroup(s, werte, c, kLeft, y, werteW, h1);
    drawGroup(s, sonstige, c, kLeft + werteW + kGap, y, kWidth - werteW - kGap, h1);
    y += h1 + 5.0;

    // Body, family and RZ side by side.
    const Group& body = group("Körperliche Attribute");
    const Group& family = group("Familie");
    const Group& rz = group("RZ / Anfangs RZ");
    const double bodyW = 50.0, familyW = 60.0;
    const double rzW = kWidth - bodyW - familyW - 2 * kGap;
    const double h2 = std::max({groupHeight(body), groupHeight(family), groupHeight(rz)});
    drawGroup(s, body, c, kLeft, y, bodyW, h2);
    drawGroup(s, family, c, kLeft + bodyW + kGap, y, familyW, h2);
    drawGroup(s, rz, c, kLeft + bodyW + familyW + 2 * kGap, y, rzW, h2);
    y += h2 + 5.0;

    y += drawGroup(s, group("Boni / Anfangswerte"), c, kLeft, y, kWidth) + 5.0;

    s.notes(y, kFooterY - 4.0);
    s.footer(numbers.first, sheet.producer, numbers.total);
}

// Page 2: the six talent groups in two columns, as in the talents window.
void drawTalentsPage(Sheet& s, const PrintedSheet& sheet, PageNumbers numbers)
{
    s.text(kLeft, 12.0, kWidth, 11.0, QStringLiteral("Talente"), s.font(20, true), Qt::black);
    s.text(kLeft, 12.0, kWidth, 5.5, QStringLiteral("Kelderon – Heldenbogen"), s.font(8, true), kGrey,
           Qt::AlignRight | Qt::AlignVCenter);
    const kld::Choice& cls = sheet.controls[kld::List::heldtk];
    QString who = cls.index >= 0 ? qs(cls.text) : QString();
    if (!who.isEmpty() && !sheet.source.empty()) who += QStringLiteral(" · ");
    s.text(kLeft + kWidth / 3, 17.5, kWidth * 2 / 3, 5.5, who + qs(sheet.source), s.font(7.5), kGrey,
           Qt::AlignRight | Qt::AlignVCenter);
    s.line(kLeft, 25.0, kLeft + kWidth, 25.0, kInk, 0.6);
    s.line(kLeft, 26.0, kLeft + kWidth, 26.0, kInk, 0.2);

    double top = 30.0;
    if (!sheet.talents) {
        s.text(kLeft, top, kWidth, 5.0, QStringLiteral("Keine Talentwerte gespeichert – die Felder sind zum Ausfüllen."),
               s.font(8.5), kGrey);
        top += 7.0;
    }

    const double colW = (kWidth - kGap) / 2;
    const QFont nameFont = s.font(9.5);
    double bottom = top;
    size_t first = 0;
    double y = top;
    for (size_t g = 0; g < kTalentGroupSizes.size(); ++g) {
        if (g == 3) y = top; // groups 4 to 6 form the right column
        const double x = g < 3 ? kLeft : kLeft + colW + kGap;
        const int count = kTalentGroupSizes[g];
        const double h = groupHeight(count, kTalentRowH);
        double ry = s.groupFrame(x, y, colW, h, qs(sheet.names.groups[g]));
        for (int k = 0; k < count; ++k, ry += kTalentRowH) {
            const size_t t = first + static_cast<size_t>(k);
            const QString name = qs(sheet.names.talents[t]);
            const double boxW = 11.0;
            const double boxX = x + colW - kPad - boxW;
            const double nameRoom = boxX - (x + kPad) - 2.0;
            s.text(x + kPad, ry, nameRoom, kTalentRowH, name, nameFont, Qt::black);
            const double nameEnd = x + kPad + std::min(s.width(name, nameFont), nameRoom);
            if (boxX - nameEnd > 4.0)
                s.line(nameEnd + 1.5, ry + kTalentRowH - 1.6, boxX - 1.5, ry + kTalentRowH - 1.6, kGrey, 0.2,
                       Qt::DotLine);
            const std::string value = sheet.talents ? std::to_string((*sheet.talents)[t]) : std::string();
            s.valueBox(boxX, ry + (kTalentRowH - kBoxH) / 2, boxW, value, false);
        }
        first += static_cast<size_t>(count);
        y += h + 5.0;
        bottom = std::max(bottom, y);
    }

    s.notes(bottom, kFooterY - 4.0);
    s.footer(numbers.first + 1, sheet.producer, numbers.total);
}

// Both pages of one hero; false when the device refuses the second page.
bool drawSheet(QPagedPaintDevice& device, Sheet& s, const PrintedSheet& sheet, PageNumbers numbers = {})
{
    drawValuesPage(s, sheet, numbers);
    if (!device.newPage()) return false;
    drawTalentsPage(s, sheet, numbers);
    return true;
}

// The overview of a group: one row per hero, the columns of the group table,
// derived values shaded as on the sheet; hints below the table. The font
// shrinks until the columns fit the width of the page.
constexpr double kOverviewRowH = 6.0;
constexpr double kOverviewTop = 32.0;

struct OverviewLayout {
    double points = 8.5;
    std::vector<double> widths; // per column, in millimetres, padding included
    int rowsPerPage = 1;
    int pages = 1;
};

OverviewLayout overviewLayout(Sheet& s, const GroupTable& t, size_t columns)
{
    OverviewLayout l;
    const double pad = 2.4;
    const double maxName = 38.0;
    for (;;) {
        const QFont head = s.font(l.points, true), body = s.font(l.points);
        l.widths.assign(columns, 0.0);
        for (size_t c = 0; c < columns; ++c) {
            double w = s.width(qs(t.header[c]), head);
            for (const auto& row : t.rows) w = std::max(w, s.width(qs(row[c]), body));
            if (!t.numeric[c]) w = std::min(w, maxName * l.points / 8.5);
            l.widths[c] = w + pad + 0.8; // a little room, so that rounding never elides a text
        }
        double total = 0;
        for (double w : l.widths) total += w;
        if (total <= kWidth || l.points <= 5.5) {
            // What is left goes to the text columns, so the table spans the page.
            const double spare = std::max(0.0, kWidth - total);
            for (size_t c = 0; c < 2 && c < columns; ++c) l.widths[c] += spare / 2;
            break;
        }
        l.points -= 0.5;
    }
    const double bottom = kFooterY - 6.0;
    l.rowsPerPage = std::max(1, static_cast<int>((bottom - kOverviewTop) / kOverviewRowH) - 1);
    const int rows = static_cast<int>(t.rows.size());
    l.pages = std::max(1, (rows + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

// The hints of the heroes (not loaded, calculation stopped), listed below the table.
std::vector<std::string> overviewHints(const GroupTable& t)
{
    std::vector<std::string> hints;
    for (const auto& row : t.rows)
        if (!row.back().empty()) hints.push_back(row.front() + ": " + row.back());
    return hints;
}

constexpr double kOverviewBottom = kFooterY - 6.0;

// How many pages the overview takes: the table's pages, then as many as the hints need.
int overviewPages(Sheet& s, const GroupTable& t)
{
    const OverviewLayout l = overviewLayout(s, t, t.header.size() - 1);
    const int lastRows = static_cast<int>(t.rows.size()) - (l.pages - 1) * l.rowsPerPage;
    int pages = l.pages;
    for (double hy = kOverviewTop + (lastRows + 1) * kOverviewRowH + 5.0; const std::string& h : overviewHints(t)) {
        (void)h;
        if (hy + 5.0 > kOverviewBottom) {
            ++pages;
            hy = kOverviewTop;
        }
        hy += 5.0;
    }
    return pages;
}

// Draws the overview pages, numbered among `total` pages of the file; false
// when the device refuses a new page. The hints follow the table.
bool drawOverview(QPagedPaintDevice& device, Sheet& s, const GroupTable& t, const std::string& producer, int total)
{
    const size_t columns = t.header.size() - 1; // the hints are listed below the table
    OverviewLayout l = overviewLayout(s, t, columns);
    const std::vector<std::string> hints = overviewHints(t);
    const double bottom = kOverviewBottom;

    const QFont head = s.font(l.points, true), body = s.font(l.points);
    const auto pageHead = [&](int page) {
        s.text(kLeft, 12.0, kWidth, 11.0, QStringLiteral("Gruppenübersicht"), s.font(20, true), Qt::black);
        s.text(kLeft, 12.0, kWidth, 5.5, QStringLiteral("Kelderon – Heldenbogen"), s.font(8, true), kGrey,
               Qt::AlignRight | Qt::AlignVCenter);
        // The heroes printed behind the overview; those not loaded are named below the table.
        const int n = static_cast<int>(t.rows.size() - t.notLoaded);
        QString count = n == 1 ? QStringLiteral("1 Held") : QStringLiteral("%1 Helden").arg(n);
        if (t.notLoaded > 0) count += QStringLiteral(", %1 nicht geladen").arg(t.notLoaded);
        s.text(kLeft + kWidth / 2, 17.5, kWidth / 2, 5.5, count, s.font(7.5), kGrey, Qt::AlignRight | Qt::AlignVCenter);
        s.line(kLeft, 25.0, kLeft + kWidth, 25.0, kInk, 0.6);
        s.line(kLeft, 26.0, kLeft + kWidth, 26.0, kInk, 0.2);
        s.footer(page, producer, total);
    };

    size_t next = 0;
    double y = kOverviewTop;
    for (int page = 1; page <= l.pages; ++page) {
        if (page > 1 && !device.newPage()) return false;
        pageHead(page);
        y = kOverviewTop;
        double x = kLeft;
        s.box(kLeft, y, kWidth, kOverviewRowH, kHeadFill, kInk, 0.35);
        for (size_t c = 0; c < columns; ++c) {
            s.text(x + 1.2, y, l.widths[c] - 2.4, kOverviewRowH, qs(t.header[c]), head, Qt::black,
                   (t.numeric[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            x += l.widths[c];
        }
        y += kOverviewRowH;
        for (int r = 0; r < l.rowsPerPage && next < t.rows.size(); ++r, ++next) {
            const auto& row = t.rows[next];
            x = kLeft;
            for (size_t c = 0; c < columns; ++c) {
                if (t.derived[c]) s.box(x, y, l.widths[c], kOverviewRowH, kDerivedFill, kDerivedFill, 0.01);
                s.text(x + 1.2, y, l.widths[c] - 2.4, kOverviewRowH, qs(row[c]), body, Qt::black,
                       (t.numeric[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                x += l.widths[c];
            }
            y += kOverviewRowH;
        }
        // The rules between the rows over the shading of every row.
        for (double ry = kOverviewTop + 2 * kOverviewRowH; ry < y - 0.01; ry += kOverviewRowH)
            s.line(kLeft, ry, kLeft + kWidth, ry, kGrey, 0.15);
        s.box(kLeft, kOverviewTop, kWidth, y - kOverviewTop, QColor(), kInk, 0.35);
    }

    int page = l.pages;
    y += 5.0;
    for (const std::string& h : hints) {
        if (y + 5.0 > bottom) {
            if (!device.newPage()) return false;
            pageHead(++page);
            y = kOverviewTop;
        }
        s.text(kLeft, y, kWidth, 5.0, qs(h), s.font(8.5), kWarn);
        y += 5.0;
    }
    return true;
}

QPdfWriter& a4(QPdfWriter& writer, const std::string& producer)
{
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Kelderon – Heldenbogen"));
    writer.setCreator(QString::fromStdString(producer));
    return writer;
}

} // namespace

bool paintSheet(QPagedPaintDevice& device, const PrintedSheet& sheet)
{
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    Sheet s(device, painter);
    if (!drawSheet(device, s, sheet)) {
        painter.end();
        return false;
    }
    return painter.end();
}

namespace {

PdfWriterFactory& pdfWriterFactory()
{
    static PdfWriterFactory factory;
    return factory;
}

std::unique_ptr<QPdfWriter> newPdfWriter(QIODevice& out)
{
    return pdfWriterFactory() ? pdfWriterFactory()(out) : std::make_unique<QPdfWriter>(&out);
}

} // namespace

void setPdfWriterFactory(PdfWriterFactory factory) { pdfWriterFactory() = std::move(factory); }

std::string sheetPdf(const PrintedSheet& sheet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        const std::unique_ptr<QPdfWriter> writer = newPdfWriter(buffer);
        if (!paintSheet(a4(*writer, sheet.producer), sheet)) throw InOutError(kPaintFailedError);
    }
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string groupPdf(const GroupTable& overview, const std::vector<PrintedSheet>& sheets,
                     const std::string& producer)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        const std::unique_ptr<QPdfWriter> writer = newPdfWriter(buffer);
        a4(*writer, producer);
        QPainter painter;
        if (!painter.begin(writer.get())) throw InOutError(kPaintFailedError);
        painter.setRenderHint(QPainter::Antialiasing);
        Sheet s(*writer, painter);
        // Every page is numbered among all pages of the file.
        const int first = overviewPages(s, overview);
        const int total = first + kPageCount * static_cast<int>(sheets.size());
        bool drawn = drawOverview(*writer, s, overview, producer, total);
        for (size_t i = 0; drawn && i < sheets.size(); ++i)
            drawn = writer->newPage() &&
                    drawSheet(*writer, s, sheets[i], {first + 1 + kPageCount * static_cast<int>(i), total});
        if (!drawn) {
            painter.end();
            throw InOutError(kPaintFailedError);
        }
        if (!painter.end()) throw InOutError(kPaintFailedError);
    }
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace kld::print
