#include "platform/vcl/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/vcl/accessibility.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/ownframe.h"

namespace vcl {

namespace {
// The window of this program that was active last. It stays set while another
// program is active, so that coming back can be told from coming from another
// window of this program.
QPointer<QWidget> g_lastActive;
} // namespace

QFont designFont()
{
    static const bool substituted = [] {
        // Where the classic Windows dialog font is missing, a metric-compatible
        // sans serif stands in for it.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

std::vector<QFont> narrowerFonts(const QFont& base)
{
    // The narrow cut of the stand-in (Liberation Sans Narrow comes with the
    // same package as Liberation Sans), at the element's size and then a pixel
    // smaller at a time; last the element's own face, smaller.
    constexpr int kSmallest = 9;
    const int size = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
    std::vector<QFont> out;
    for (int px = size; px >= kSmallest; --px) {
        QFont narrow(base);
        narrow.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
        narrow.setPixelSize(px);
        out.push_back(narrow);
    }
    for (int px = size - 1; px >= kSmallest; --px) {
        QFont smaller(base);
        smaller.setPixelSize(px);
        out.push_back(smaller);
    }
    return out;
}

TForm::TForm()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    setFont(designFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
    installAccessibility();
    if (qApp) qApp->installEventFilter(this);
    applyFlags();
}

TForm::~TForm()
{
    if (qApp) qApp->removeEventFilter(this);
}

std::string TForm::Caption() const { return windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TForm::SetClientSize(int width, int height)
{
    m_client->setFixedSize(width, height);
    if (m_border != TBorderStyle::Sizeable) layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void TForm::SetOuterSize(int width, int height)
{
    // The frame drawn by the desktop is not known before the window is shown;
    // these are the frame sizes of a classic sizeable window.
    constexpr int kFrameWidth = 8;
    constexpr int kFrameHeight = 27;
    resize(width - kFrameWidth, height - kFrameHeight);
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    m_border = style;
    if (style != TBorderStyle::Sizeable && m_client->minimumSize() == m_client->maximumSize())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    applyFlags();
}

void TForm::RemoveMaximize()
{
    m_noMaximize = true;
    applyFlags();
}

void TForm::SetStayOnTop(bool onTop)
{
    m_stayOnTop = onTop;
    applyFlags();
}

void TForm::applyFlags()
{
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    switch (m_border) {
    case TBorderStyle::Dialog: f |= Qt::Dialog; break;
    case TBorderStyle::Single: f |= Qt::WindowMinimizeButtonHint; break;
    case TBorderStyle::Sizeable:
        f |= Qt::WindowMinimizeButtonHint;
        if (!m_noMaximize) f |= Qt::WindowMaximizeButtonHint;
        break;
    }
    // Qt drops the frameless hint beside any button hint; the own frame draws
    // the buttons from the border style instead.
    if (m_ownFrame) f = (f & Qt::WindowType_Mask) | Qt::FramelessWindowHint;
    if (m_stayOnTop) f |= Qt::WindowStaysOnTopHint;
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    if (wasVisible) show();
}

void TForm::SetScreenCenter()
{
    m_center = true;
    m_designed = false;
}

void TForm::SetDesignedPosition(int left, int top)
{
    m_designed = true;
    m_center = false;
    m_left = left;
    m_top = top;
    move(left, top);
}

void TForm::AlignToClient(QWidget* w)
{
    m_clientAligned.push_back(w);
    w->setGeometry(m_client->rect());
}

void TForm::SetVisible(bool visible)
{
    if (visible == isVisible()) return;
    setVisible(visible);
}

void TForm::Close() { close(); }

void TForm::DoCreate()
{
    if (OnCreate) OnCreate();
}

void TForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) m_shownSinceActive = true;
    if (!m_placed) {
        m_placed = true;
        nameFieldsAfterLabels(m_client);
        if (m_center) {
            if (QScreen* s = screen()) {
                const QRect desk = s->geometry();
                const QSize outer = frameGeometry().size();
                const int left = std::max(0, (desk.width() - outer.width()) / 2);
                const int top = std::max(0, (desk.height() - outer.height()) / 2);
                move(desk.left() + left, desk.top() + top);
            }
        } else if (m_designed) {
            move(m_left, m_top);
        }
        keepOnScreen();
    }
    QMainWindow::showEvent(event);
}

QMargins TForm::expectedFrame() const
{
    // Known once the window has been on the screen; before that, a window of
    // this program that is shown has the frame the desktop draws.
    const auto margins = [](const QWidget* w) {
        const QWindow* handle = w ? w->windowHandle() : nullptr;
        return handle && w->isVisible() ? handle->frameMargins() : QMargins();
    };
    QMargins frame = margins(this);
    if (frame.isNull() && Application && Application->MainForm() != this) frame = margins(Application->MainForm());
    return frame;
}

void TForm::keepOnScreen()
{
    // The screen the window's place lies on, else the one it is shown on.
    QScreen* s = QGuiApplication::screenAt(pos() + QPoint(width() / 2, height() / 2));
    if (!s) s = QGuiApplication::screenAt(pos());
    if (!s) s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // Before the window is on the screen its frame is only a guess: its place is
    // looked at again once the desktop has framed it.
    const bool frameKnown = windowHandle() && !windowHandle()->frameMargins().isNull();
    if (!frameKnown && windowHandle() && !m_placeWithFrame) {
        m_placeWithFrame = true;
        windowHandle()->installEventFilter(this);
    }
    const QMargins frame = expectedFrame();
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    // A window the user may resize is made to fit the area; one of fixed size
    // that is larger starts at the area's top left corner.
    if (m_border == TBorderStyle::Sizeable && (width() + frameW > area.width() || height() + frameH > area.height()))
        resize(std::max(minimumWidth(), std::min(width(), area.width() - frameW)),
               std::max(minimumHeight(), std::min(height(), area.height() - frameH)));
    // The frame's corner follows from the inside's place and the frame's
    // margins as the window system gives them now. QWidget::pos() is no help
    // here: it keeps the frame it saw first, which may be none when the window
    // manager framed the window a moment later, and move() places the inside
    // by that same frame (the frame then hung over the screen's top edge).
    const QPoint inside = geometry().topLeft();
    const QPoint corner = inside - QPoint(frame.left(), frame.top());
    const auto into = [](int place, int size, int start, int length) {
        return size >= length ? start : std::clamp(place, start, start + length - size);
    };
    const QPoint place(into(corner.x(), width() + frameW, area.left(), area.width()),
                       into(corner.y(), height() + frameH, area.top(), area.height()));
    if (place == corner) return;
    setGeometry(QRect(inside + (place - corner), size()));
}

void TForm::setVisible(bool visible)
{
    // Left to itself, the window manager gives the keyboard to the window that
    // had it before, which may be another program's: the next Enter would go
    // there. The main window takes it, as it does on Windows. It is asked for
    // before this window goes, so that the window manager hands the keyboard
    // straight from this window to the main window; asked for afterwards, the
    // other program's window would have it for a moment and take the release of
    // the key that closed this window. Read before Qt hides the window, which
    // ends its activation.
    TForm* main = Application && !visible && !m_isMain && isVisible() && isActiveWindow() ? Application->MainForm()
                                                                                          : nullptr;
    if (main && main != this && main->isVisible() && !main->isMinimized()) main->activateWindow();
    if (visible != isVisible()) m_shownBy = visible ? runningStep() : 0;
    QMainWindow::setVisible(visible);
    if (visible) takeOwnFrameIfNeeded();
}

void TForm::takeOwnFrameIfNeeded()
{
    if (m_ownFrame || (windowFlags() & Qt::WindowMaximizeButtonHint)) return;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    // Qt's frame on Wayland exists from the moment the window is shown when the
    // compositor leaves the frame to the program; with server-side frames its
    // margins stay empty. Qt's frame offers a maximize button to every window,
    // so a window without one draws its frame itself. This happens before the
    // window's first picture reaches the screen.
    const QWindow* handle = windowHandle();
    if (!handle || handle->frameMargins().top() <= 0) return;
    m_ownFrame = new OwnFrame(this, m_border != TBorderStyle::Dialog);
    setContentsMargins(OwnFrame::kBorder, OwnFrame::kTitleHeight, OwnFrame::kBorder, OwnFrame::kBorder);
    // A window of fixed size grows by the frame through its layout; a sizeable
    // one keeps the size of its content as it had it inside Qt's frame.
    if (minimumSize() != maximumSize())
        resize(width() + 2 * OwnFrame::kBorder, height() + OwnFrame::kTitleHeight + OwnFrame::kBorder);
    // Frameless: Qt makes the native window anew, without its frame, and shows
    // it again.
    applyFlags();
}

void TForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_isMain && Application) Application->Terminate();
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The activation handler runs when the window has just been shown or the
        // user comes to it from another window of this program; not when the
        // program as a whole becomes active again after another program.
        const bool fromElsewhere = m_shownSinceActive || g_lastActive != this;
        m_shownSinceActive = false;
        g_lastActive = this;
        const unsigned long long shownBy = m_shownBy;
        m_shownBy = 0;
        // A window that a handler has just shown takes its activation as part of
        // that handler's step: one click, one step.
        if (fromElsewhere && OnActivate)
            dispatch(OnActivate, stepName(this), shownBy ? StepKind::Continuation : StepKind::Action, shownBy);
    }
    return QMainWindow::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    // The window is on the screen with its frame: its place is looked at once more.
    if (m_placeWithFrame && watched == windowHandle() && event->type() == QEvent::Expose &&
        !windowHandle()->frameMargins().isNull()) {
        m_placeWithFrame = false;
        windowHandle()->removeEventFilter(this);
        keepOnScreen();
        return false;
    }
    // Message boxes, file dialogs and other top-level windows of this program
    // count as its windows too.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && !qobject_cast<TForm*>(w) && !(w->windowType() == Qt::Popup)) g_lastActive = w;
    }
    if (watched == m_client && event->type() == QEvent::Resize) {
        for (QWidget* w : m_clientAligned) w->setGeometry(m_client->rect());
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) focus = w;

    // The arrow keys move between the two radio buttons of a pair.
    if (auto* radio = qobject_cast<QRadioButton*>(focus); radio && mods == Qt::NoModifier) {
        const int k = key->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right) {
            for (QObject* sibling : radio->parent()->children()) {
                auto* other = qobject_cast<QRadioButton*>(sibling);
                if (other && other != radio && other->autoExclusive()) {
                    // A step of the user's, as a click on it is.
                    dispatch([other] { other->setChecked(true); }, stepName(other));
                    other->setFocus(Qt::TabFocusReason);
                    return true;
                }
            }
        }
    }

    if (mods != Qt::NoModifier) return false;
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (auto* b = qobject_cast<TButton*>(focus)) {
            b->Click();
            return true;
        }
        if (m_default) {
            m_default->Click();
            return true;
        }
    } else if (k == Qt::Key_Escape && m_cancel) {
        m_cancel->Click();
        return true;
    }
    return false;
}

} // namespace vcl
