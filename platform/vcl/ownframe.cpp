/*
 * Draws a window's title bar and border as a child widget that covers the whole window, and hands
 * moving and resizing over to the window system. Painting, hit testing and the caption's space all
 * take their places from buttons() and buttonRect(), so what is drawn and what reacts to the mouse
 * stay in step. A press on a button is kept in m_pressed until the left button's release, which
 * decides whether the button acts. An event filter on the window keeps the frame at the window's
 * size and repaints it when the title, icon or activation changes.
 */
#include "platform/vcl/ownframe.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace vcl {

namespace {
// The metrics of Qt's own Wayland frame, so that a window with this frame
// stands beside one with Qt's without a jump in size or look.
constexpr int kButtonSize = 18;
constexpr int kButtonSpacing = 5;
constexpr int kRightMargin = 8;
constexpr int kIconSize = 22;
// Within this distance of a corner, a drag on the border resizes both ways.
constexpr int kCorner = 12;
} // namespace

OwnFrame::OwnFrame(QWidget* window, bool minimizeButton)
    : QWidget(window), m_window(window), m_minimizeButton(minimizeButton)
{
    setObjectName(QStringLiteral("ownFrame"));
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would come only while a button is held, and the resize cursors
    // would not show on hovering.
    setMouseTracking(true);
    setGeometry(window->rect());
    lower();
    window->installEventFilter(this);
    show();
}

QList<OwnFrame::Button> OwnFrame::buttons() const
{
    QList<Button> list;
    if (m_minimizeButton) list << Button::Minimize;
    list << Button::Close;
    return list;
}

// In a window 300 wide with both buttons, Close starts at 300 - 8 - 18 = 274 and Minimize at 274 -
// 23 = 251. For a button not in buttons(), indexOf() gives -1 and the result is the place left of
// the first button, not an empty rectangle.
QRect OwnFrame::buttonRect(Button b) const
{
    const QList<Button> list = buttons();
    const int fromRight = static_cast<int>(list.size() - 1 - list.indexOf(b)); // 0 for the rightmost
    const int left = width() - kRightMargin - kButtonSize - fromRight * (kButtonSize + kButtonSpacing);
    return {left, (kTitleHeight - kButtonSize) / 2, kButtonSize, kButtonSize};
}

QFont OwnFrame::captionFont() const
{
    QFont f = QApplication::font();
    f.setPixelSize(14);
    return f;
}

QRect OwnFrame::captionRect() const
{
    int left = kBorder + kButtonSpacing;
    if (!m_window->windowIcon().isNull()) left += kIconSize + kButtonSpacing;
    // buttons() always holds Close, so first() is valid. At width 300 with an icon and both
    // buttons, the caption gets 35 up to 246, which is 211 pixels.
    const int right = buttonRect(buttons().first()).left() - kButtonSpacing;
    return {left, 0, std::max(0, right - left), kTitleHeight};
}

QString OwnFrame::shownCaption() const
{
    // The title as the window system is given it: Qt's "[*]" mark of unsaved
    // changes already shown as "*" or left out.
    const QString title = m_window->windowHandle() ? m_window->windowHandle()->title() : m_window->windowTitle();
    // Measured with the font that paintEvent draws with; another font would make the text too long
    // or cut it too early.
    return QFontMetrics(captionFont()).elidedText(title, Qt::ElideRight, captionRect().width());
}

void OwnFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    const bool active = m_window->isActiveWindow();
    p.fillRect(rect(), pal.color(QPalette::Active, QPalette::Window));
    // A thin outline, so that the window stands apart from what lies behind it.
    p.setPen(pal.color(QPalette::Active, QPalette::Mid));
    // A one-pixel pen draws the right and bottom lines just past the rectangle, so it is made one
    // smaller to keep them inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QIcon icon = m_window->windowIcon();
    if (!icon.isNull())
        icon.paint(&p, QRect(kBorder + kButtonSpacing, (kTitleHeight - kIconSize) / 2, kIconSize, kIconSize));

    const QColor ink = active ? pal.color(QPalette::Active, QPalette::WindowText)
                              : pal.color(QPalette::Disabled, QPalette::WindowText);
    // The caption stands in the middle of the title bar where it fits there,
    // else as far to the middle as the icon and the buttons let it.
    const QRect area = captionRect();
    const QString caption = shownCaption();
    const QFontMetrics fm(captionFont());
    const int textWidth = fm.horizontalAdvance(caption);
    // With the caption area from 35 up to 246 in a width of 300, a text of 100 is centred at 100,
    // while one of 200 would start at 50 and is moved to 46 to clear the buttons. The inner max
    // keeps the upper bound from falling below the lower, which std::clamp requires.
    const int left = std::clamp((width() - textWidth) / 2, area.left(), std::max(area.left(), area.right() + 1 - textWidth));
    p.setFont(captionFont());
    p.setPen(ink);
    p.setClipRect(area);
    p.drawText(QRect(left, 0, textWidth, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    p.setClipping(false);

    const QList<Button> list = buttons();
    for (int i = 0; i < list.size(); ++i) {
        const QRect r = buttonRect(list[i]);
        if (i == m_pressed) p.fillRect(r, pal.color(QPalette::Active, QPalette::Midlight));
        // Only the cross has slanted lines to smooth; the minimize line is horizontal and stays
        // sharp without it.
        p.setRenderHint(QPainter::Antialiasing, list[i] == Button::Close);
        p.setPen(QPen(ink, 2));
        if (list[i] == Button::Close) {
            const qreal half = r.height() / 4.6;
            const QPointF c = QRectF(r).center();
            p.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
            p.drawLine(c + QPointF(-half, half), c + QPointF(half, -half));
        } else {
            const QRect line = r.adjusted(5, 5, -5, -5);
            p.drawLine(line.bottomLeft(), line.bottomRight());
        }
    }
}

// Only a window fixed in both width and height counts as not resizable.
bool OwnFrame::resizable() const { return m_window->minimumSize() != m_window->maximumSize(); }

// The corner zones run along the border only: in a resizable window, (8, 1) gives left and top,
// while (8, 8) lies off the border and gives nothing.
Qt::Edges OwnFrame::edgesAt(QPoint p) const
{
    Qt::Edges edges;
    if (!resizable()) return edges;
    const bool onLeft = p.x() < kBorder, onRight = p.x() >= width() - kBorder;
    const bool onTop = p.y() < kBorder, onBottom = p.y() >= height() - kBorder;
    const bool onSide = onLeft || onRight, onEnd = onTop || onBottom;
    if (onLeft || (onEnd && p.x() < kCorner)) edges |= Qt::LeftEdge;
    if (onRight || (onEnd && p.x() >= width() - kCorner)) edges |= Qt::RightEdge;
    if (onTop || (onSide && p.y() < kCorner)) edges |= Qt::TopEdge;
    if (onBottom || (onSide && p.y() >= height() - kCorner)) edges |= Qt::BottomEdge;
    return edges;
}

void OwnFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const QList<Button> list = buttons();
    for (int i = 0; i < list.size(); ++i) {
        if (buttonRect(list[i]).contains(pos)) {
            m_pressed = i;
            update();
            return;
        }
    }
    QWindow* handle = m_window->windowHandle();
    if (!handle) return;
    // Edges are tried before the title bar, since the top border lies within its height and would
    // otherwise move the window.
    if (const Qt::Edges edges = edgesAt(pos)) handle->startSystemResize(edges);
    else if (pos.y() < kTitleHeight) handle->startSystemMove();
}

void OwnFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0) return;
    const QList<Button> list = buttons();
    const int pressed = m_pressed;
    // Cleared before the button acts, so that code run by close() finds no button still pressed.
    m_pressed = -1;
    update();
    // A button acts when the press and the release are both on it.
    if (pressed >= list.size() || !buttonRect(list[pressed]).contains(event->position().toPoint())) return;
    if (list[pressed] == Button::Close) m_window->close();
    else m_window->showMinimized();
}

void OwnFrame::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Corners are compared whole and first, because the single-edge tests below would match them
    // too.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge)) shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge)) shape = Qt::SizeVerCursor;
    setCursor(shape);
}

void OwnFrame::leaveEvent(QEvent*)
{
    unsetCursor();
}

bool OwnFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize: setGeometry(m_window->rect()); break;
        case QEvent::WindowTitleChange:
        case QEvent::ModifiedChange:
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange: update(); break;
        default: break;
        }
    }
    // The events are only observed; returning true would keep them from the window itself.
    return false;
}

} // namespace vcl
