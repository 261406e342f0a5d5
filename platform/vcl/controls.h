#pragma once
// The elements of the program's windows, each placed at a fixed position and
// size in its window's client area and named after its control.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

enum class StepKind; // platform/vcl/application.h

// True for a focus change that is no leaving of the element: the focus goes
// to the element's own drop-down, a menu or another program's window, and
// comes back to the same element when that closes or the window is active again.
bool focusComesBack(Qt::FocusReason reason);

// Gives a new element its name, parent and place.
void place(QWidget* w, QWidget* parent, const char* name, int left, int top, int width, int height);

// Static text, centred, fixed size, shown as plain text. A label made with a
// caption has a green background, which it keeps when its caption is emptied; a
// label made without one shows the window's background.
class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
           const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Plain labels on a window's background (no green), as in the about box.
    void SetTransparent(bool transparent);
    std::function<void()> OnClick;
protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
private:
    void updateColour();
    bool m_transparent = false;
};

// A panel with a centred plain-text caption: raised for headings, lowered for
// value panels. A screen reader reads a value panel as the label on its row and
// its caption as the value.
class TPanel : public QLabel {
    Q_OBJECT
public:
    enum class Bevel { Raised, Lowered, RaisedDouble };
    TPanel(QWidget* parent, const char* name, int left, int top, int width, int height,
           Bevel bevel, const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool IsValuePanel() const { return m_bevel == Bevel::Lowered; }
private:
    Bevel m_bevel;
};

// The program's undo and redo commands. In every entry field and list the undo
// and redo keys run them, and the field's context menu offers them in place of
// its own "Rückgängig" and "Wiederherstellen": a field keeps no undo of its own.
void setUndoCommands(QAction* undo, QAction* redo);

// A single-line entry field. While it does not have the focus it shows the start
// of its text, also when the text is wider than the field. A text set by the
// program, and a number as long as the user may type, fit the field: where the
// window's font is too wide for them it takes a narrower one.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    TEdit(QWidget* parent, const char* name, int left, int top, int width, int height,
          const std::string& text = {});
    std::string Text() const;
    void SetText(const std::string& text);
    // Limits what the user can type; text set by the program may be longer.
    void SetMaxLength(int n);
    int MaxLength() const { return m_maxLength; }
    // The user can type or paste only the digits 0 to 9.
    void SetDigitsOnly(bool digitsOnly);
protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
private:
    void fitText();
    void updateValidator();
    int m_maxLength = 0;
    bool m_digitsOnly = false;
};

// An editable drop-down list. ItemIndex is the selected entry, -1 for none.
// Only the user changes it (a pick from the drop-down, an arrow key or the wheel,
// or typing an entry's exact text), or the program through SetItemIndex. The
// focus entering or leaving the list changes nothing. OnChange runs only when
// the user changes the list, never when the program sets the index or the text.
// While the list does not have the focus its field shows the start of its text;
// the drop-down is at least as wide as the longest entry.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    TComboBox(QWidget* parent, const char* name, int left, int top, int width, int height,
              const std::vector<std::string>& items, const std::string& text = {});
    int ItemIndex() const { return m_announcing ? m_stableIndex : m_index; }
    void SetItemIndex(int index);
    std::string Text() const;
    void SetText(const std::string& text);
    std::function<void()> OnChange;
    void showPopup() override;
protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
private:
    void userPicked(int index);
    void userTyped(const QString& text);
    void showStart();
    // Runs OnChange for a change by the user (a pick, or a key typed into the
    // field). While the step observer looks, the list still reads as before the
    // change (Qt has shown the new entry already).
    void announceChange(StepKind kind);
    // The focus has left the list: typing in it is a finished entry.
    void leftList();
    // The list's content is the one a later change starts from.
    void settle();
    void showPicked();
    int m_index = -1;
    int m_stableIndex = -1;
    QString m_stableText;
    bool m_announcing = false;
    bool m_typed = false;
};

// A radio button; the buttons with the same parent form one group. Only the
// selected one of a group is a tab stop. A click anywhere in its area selects it.
class TRadioButton : public QRadioButton {
    Q_OBJECT
public:
    TRadioButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                 const std::string& caption);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
protected:
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;
};

// A push button. Click() performs a click as if the user had clicked it.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(QWidget* parent, const char* name, int left, int top, int width, int height,
            const std::string& caption);
    void Click();
    void SetFocus() { setFocus(Qt::OtherFocusReason); }
    std::function<void()> OnClick;
};

// A group frame with its own background colour: an etched frame line whose
// caption is set into the top line near its left end.
class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    TGroupBox(QWidget* parent, const char* name, int left, int top, int width, int height,
              const std::string& caption, const QColor& background);
    // Where the caption is drawn, in the frame's own coordinates.
    QRect CaptionRect() const;
    // The frame line's rectangle.
    QRect FrameRect() const;
protected:
    void paintEvent(QPaintEvent* event) override;
};

// A lowered inset frame that lines an area; it takes no input.
class TBevel : public QFrame {
    Q_OBJECT
public:
    TBevel(QWidget* parent, const char* name, int left, int top, int width, int height);
};

// A picture drawn unscaled from the element's top-left corner and clipped to it.
class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(QWidget* parent, const char* name, int left, int top, int width, int height);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return m_image; }
    std::function<void()> OnClick;
protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
private:
    QImage m_image;
};

} // namespace vcl
