#pragma once
// A read-only rich-text box: shows a help text with its formatting; the user can
// scroll, select and copy, but not change it.
#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QCursor>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QUrl>
#include <functional>
#include <memory>
#include <string_view>

namespace vcl {

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    TRichEdit(QWidget* parent, const char* name, int left, int top, int width, int height);
    ~TRichEdit() override;

    // Replaces the whole content with a help text: rich text (RTF) when the bytes
    // start with "{\rtf", otherwise plain text shown in the element's own font.
    // A long text is read on a thread of its own and put into a document of
    // its own in steps (kld::rtf::DocumentBuilder), one per turn of the event
    // loop, so that the window stays responsive while it comes in; the
    // content before stays on show until the new one is whole. A short text
    // is whole on return.
    void LoadFromBytes(std::string_view bytes);

    // True while a text given to LoadFromBytes is still being put in.
    bool Loading() const { return static_cast<bool>(m_load); }

    // Puts the rest of the text being loaded in at once and shows it.
    void FinishLoading();

    // True while the text on show is being laid out anew in parts, after it
    // was shown or the text area's width changed (see LayOutPart).
    bool LayingOut() const { return m_layoutTimer.isActive(); }

    // Runs when the focus enters the box from elsewhere in its window, that is when
    // the box becomes the window's focused element. Getting the focus back because
    // the window is activated again, or after a menu or popup closed, is no entering.
    std::function<void()> OnEnter;

    // A link of the text was clicked: opens http, https and mailto targets
    // through the link opener, and does nothing for any other target.
    void ActivateLink(const QString& target);

    // What opens a link outside the program; by default the desktop's browser
    // or mail program (QDesktopServices::openUrl). Tests put their own in its
    // place; an empty function restores the default.
    using LinkOpener = std::function<void(const QUrl&)>;
    static void SetLinkOpener(LinkOpener opener);

    // The points a load goes through: reading the text (on the reading
    // thread for a long one), making its builder, each step of the builder,
    // and showing the whole text. Tests fail a load at one of them: the load
    // fault, when set, runs before each and may throw, as a failing
    // allocation there would. A load that fails at any point leaves no load
    // behind (Loading() is false) and the content before on show.
    enum class LoadPoint { Read, Build, Step, Show };
    using LoadFault = std::function<void(LoadPoint)>;
    static void SetLoadFault(LoadFault fault);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Draws the grounds and borders of the table rows that the help text
    // shows as lines at tab stops (kld::rtf::kGridWidth), where they meet
    // `area` of the viewport, once Qt has drawn the text there.
    void drawGrids(const QRect& area);

    // A text being put in: what was read, the document it goes into, and the
    // builder that puts it in, step by step.
    struct Load;
    // Makes the builder of a load once its text is read, waiting for the
    // reading where it still runs.
    void StartBuilding();
    // Shows the document of a whole load in place of the content before.
    void ShowLoaded();
    // Runs the builder's next step; false once the text is whole.
    bool StepLoad();
    // No load goes on: its timer stops and the pointer is the one before.
    void EndBusy();
    // A load that failed: it ends, and nothing of it stays.
    void DropLoad();

    // Lays the text on show out anew from its start, in parts, one per turn
    // of the event loop, in place of Qt's own steps; LayOutPart does the next
    // part, and the last one gives the scroll bars the whole text's size.
    void StartLayout();
    void LayOutPart();
    // Gives Qt back the timer of the layout held, whose steps go on from
    // where the parts came to.
    void ReleaseLayout();

    // Eats the timer events of Qt's layout of the text on show while the
    // text area lays it out in parts itself: Qt's own steps on its timer grow
    // to 200,000 characters and hold the window up to several hundred ms.
    class HoldTimers : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
    };

    std::unique_ptr<Load> m_load;
    QBasicTimer m_loadTimer;
    QBasicTimer m_layoutTimer;
    HoldTimers m_holdTimers;
    QPointer<QAbstractTextDocumentLayout> m_heldLayout;  // the layout whose timer is held
    int m_layoutFrom = 0;  // the position in the text on show up to which it is laid out anew
    // The width changed and the text is laid out at the new one in the next
    // turn (see resizeEvent).
    bool m_widthPending = false;
    qreal m_reportedBottom = 0;  // the height laid out that the scroll bars were last given
    QCursor m_cursorBefore;  // the text area's pointer before the load showed it busy
    bool m_busy = false;     // the busy pointer is on show

    // The link under the mouse when the left button went down.
    QString m_pressedLink;
    QPoint m_pressedAt;

    // True while the box is its window's focused element, also while the
    // window itself is inactive or hidden.
    bool m_entered = false;
};

} // namespace vcl
