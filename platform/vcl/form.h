#pragma once
// A top-level window of the program with a client area of fixed-position elements.
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

class QMenuBar;

namespace vcl {

class TButton;
class OwnFrame;

enum class TBorderStyle { Single, Dialog, Sizeable };

// "MS Sans Serif", 8 point (11 pixels), or its stand-in where it does not exist.
QFont designFont();
// The fonts, narrowest last, that an element tries in turn when its texts are
// wider than its room in `base`: the narrow cut of the same design, then
// smaller sizes. Each keeps the element's pixel size as long as it can.
std::vector<QFont> narrowerFonts(const QFont& base);

class TForm : public QMainWindow {
    Q_OBJECT
public:
    TForm();
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // The area below the menu bar in which elements are placed.
    QWidget* Client() const { return m_client; }
    // Fixes the client area's size (for the single and the dialog frame).
    void SetClientSize(int width, int height);
    // The size of the whole window including its frame (for sizeable windows).
    void SetOuterSize(int width, int height);

    void SetBorderStyle(TBorderStyle style);
    // Takes the maximize button off the title bar.
    void RemoveMaximize();
    void SetStayOnTop(bool onTop);

    // Where the window appears when it is first shown.
    void SetScreenCenter();
    void SetDesignedPosition(int left, int top);

    // Keeps an element filling the whole client area as the window is resized.
    void AlignToClient(QWidget* w);

    // Default (Enter) and cancel (Esc) buttons.
    void SetDefaultButton(TButton* b) { m_default = b; }
    void SetCancelButton(TButton* b) { m_cancel = b; }

    bool Visible() const { return isVisible(); }
    // Makes the window visible; does nothing when it already is (not raised, not moved).
    void SetVisible(bool visible);
    // Qt's own showing and hiding: a window of this program that hides while
    // it is active hands the activation to the main window.
    void setVisible(bool visible) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Closes the window: the main window ends the program, any other is hidden.
    void Close();

    // Event handlers.
    std::function<void()> OnCreate;
    std::function<void()> OnActivate;

    void DoCreate();
    void setMainForm(bool isMain) { m_isMain = isMain; }
    bool isMainForm() const { return m_isMain; }
    // The frame the window draws itself (see ownframe.h); nullptr while the
    // window system or Qt draws it.
    OwnFrame* ownFrame() const { return m_ownFrame; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFlags();
    void takeOwnFrameIfNeeded();
    // A window whose place lies outside its screen's available area (a designed
    // place on a smaller or scaled screen) is moved into it, once, as it is
    // first shown.
    void keepOnScreen();
    // The frame the desktop will draw around the window, as far as it is known.
    QMargins expectedFrame() const;
    QWidget* m_client = nullptr;
    TBorderStyle m_border = TBorderStyle::Sizeable;
    bool m_noMaximize = false;
    bool m_stayOnTop = false;
    bool m_center = false;
    bool m_designed = false;
    bool m_placed = false;
    // Its place is looked at again once the desktop has framed it.
    bool m_placeWithFrame = false;
    bool m_isMain = false;
    bool m_shownSinceActive = false;
    // The step whose handler showed the window: the activation that follows
    // belongs to it (0: shown by no handler).
    unsigned long long m_shownBy = 0;
    int m_left = 0;
    int m_top = 0;
    std::vector<QWidget*> m_clientAligned;
    TButton* m_default = nullptr;
    TButton* m_cancel = nullptr;
    OwnFrame* m_ownFrame = nullptr;
};

} // namespace vcl
