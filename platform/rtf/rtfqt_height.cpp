// The height of a help text's document: the bound of its lines, and its
// height as Qt's layout of the narrowest text area gives it, measured in parts.
#include "platform/rtf/rtfqt_height.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "platform/rtf/rtfqt_formats.h"
#include "platform/rtf/rtfqt_pictures.h"

namespace kld::rtf::detail {

namespace {

// Pixels for a character size in half-points.
double fontPixels(int halfPoints, double dpi)
{
    return halfPoints / 2.0 * dpi / 72.0;
}

} // namespace

LineBound::LineBound(const Paragraph& p, double dpi, bool flat, double emptyLine)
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

double LineBound::pixels(int halfPoints) const
{
    return fontPixels(m_flat ? std::min(halfPoints, kDefaultFontSize) : halfPoints, m_dpi);
}

double LineBound::spaced(double height) const
{
    if (m_exactly > 0) return m_exactly;
    return std::max(height, m_atLeast) * m_multiple;
}

double emptyLineHeight(const QFont& font)
{
    const QFontMetricsF m(font);
    return std::ceil(m.ascent()) + std::ceil(m.descent()) + std::max(0.0, m.leading()) + 1;
}

bool HeightMeter::within(double bound, double limit)
{
    if (dueFor(bound, limit)) measure();
    return m_measured <= limit;
}

bool HeightMeter::mustWait(double bound, double limit)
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

void HeightMeter::layOutPart()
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

qsizetype HeightMeter::room(double perChar, double limit) const
{
    const double left = limit - m_measured - m_pending * m_ratio;
    if (perChar <= 0 || left >= 2 * perChar * m_ratio * kMaxBlockChars) return kMaxBlockChars;
    return std::max<qsizetype>(1, static_cast<qsizetype>(left / (2 * perChar * m_ratio)));
}

void HeightMeter::add(double bound)
{
    m_pending += bound;
    m_cost.heightBound += bound;
}

void HeightMeter::settle()
{
    if (m_cost.measurements > 0 && m_doc.characterCount() - m_laidOut >= kLayoutPart) measure();
}

void HeightMeter::done()
{
    if (m_holding) m_doc.documentLayout()->removeEventFilter(&m_timers);
    m_holding = false;
}

bool HeightMeter::dueFor(double bound, double limit) const
{
    const double added = m_pending + bound;
    return m_measured + 2 * added * m_ratio > limit || m_measured + added > limit + kMaxBlockHeight;
}

void HeightMeter::toLayout()
{
    m_cursor.endEditBlock();
    if (m_cost.pictureFrames > 0) drawFrames(m_doc);
    if (m_doc.textWidth() != kNarrowText) m_doc.setTextWidth(kNarrowText);
}

void HeightMeter::measure(long long part)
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

} // namespace kld::rtf::detail
