#pragma once
// A read-only rich-text box: shows a help text with its formatting; the user can
// scroll, select and copy, but not change it.
#include <QPoint>
#include <QString>
#include <QTextEdit>
#include <QUrl>
#include <functional>
#include <string_view>

namespace vcl {

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    TRichEdit(QWidget* parent, const char* name, int left, int top, int width, int height);

    // Replaces the whole content with a help text: rich text (RTF) when the bytes
    // start with "{\rtf", otherwise plain text shown in the element's own font.
    void LoadFromBytes(std::string_view bytes);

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

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The link under the mouse when the left button went down.
    QString m_pressedLink;
    QPoint m_pressedAt;

    // True while the box is its window's focused element, also while the
    // window itself is inactive or hidden.
    bool m_entered = false;
};

} // namespace vcl
