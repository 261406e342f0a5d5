#pragma once
// The title bar and border that a window of this program draws itself where the
// window system leaves that to the program and the toolkit's own frame would
// offer a button the window must not have.
//
// On Wayland without server-side decorations (weston, GNOME) Qt draws every
// window's frame, and its frame always shows a maximize button, whatever the
// window's flags and size say. A window that must not be maximized turns that
// frame off and carries this one instead: icon, caption, the minimize button
// where the window has one, the close button, moving by the title bar and,
// for a window that may be resized, resizing by its edges.
#include <QWidget>

namespace vcl {

class OwnFrame : public QWidget {
    Q_OBJECT
public:
    // The frame's parts, as far as a window shows them.
    enum class Button { Minimize, Close };
    // Thickness of the title bar and of the border on the other three sides.
    static constexpr int kTitleHeight = 30;
    static constexpr int kBorder = 3;

    // Lays itself behind the window's own content, which the window keeps
    // inside the frame through its contents margins.
    OwnFrame(QWidget* window, bool minimizeButton);

    // The buttons on the title bar, from the left.
    QList<Button> buttons() const;
    QRect buttonRect(Button b) const;
    // The title bar's area for the caption, and the caption as drawn there:
    // elided only when the window is too narrow for it.
    QRect captionRect() const;
    QString shownCaption() const;
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges edgesAt(QPoint p) const;
    bool resizable() const;
    QWidget* m_window;
    bool m_minimizeButton;
    int m_pressed = -1;  // index into buttons() of the button pressed, -1 none
};

} // namespace vcl
