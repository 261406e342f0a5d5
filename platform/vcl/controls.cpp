#include "platform/vcl/controls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QValidator>

#include "platform/vcl/accessibility.h"
#include "platform/vcl/application.h"

namespace vcl {

bool focusComesBack(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

void place(QWidget* w, QWidget* parent, const char* name, int left, int top, int width, int height)
{
    w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
}

// --- TLabel ---------------------------------------------------------------

TLabel::TLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
               const std::string& caption)
    : QLabel(parent)
{
    place(this, parent, name, left, top, width, height);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    // The colour belongs to the label, not to its caption of the moment: a label
    // designed without a caption is a bare click area on the window's background.
    m_transparent = caption.empty();
    updateColour();
    SetCaption(caption);
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    labelCaptionChanged(this);
}

void TLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    updateColour();
}

void TLabel::updateColour()
{
    QPalette p = palette();
    const bool green = !m_transparent;
    p.setColor(QPalette::Window, green ? QColor(0, 128, 0) : parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                                            : p.color(QPalette::Window));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(green);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        dispatch(OnClick, stepName(this));
}

// --- TPanel ---------------------------------------------------------------

TPanel::TPanel(QWidget* parent, const char* name, int left, int top, int width, int height, Bevel bevel,
               const std::string& caption)
    : QLabel(parent), m_bevel(bevel)
{
    installAccessibility();
    place(this, parent, name, left, top, width, height);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    switch (bevel) {
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    case Bevel::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::RaisedDouble:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(2);
        break;
    }
    setText(QString::fromStdString(caption));
}

std::string TPanel::Caption() const { return text().toStdString(); }

void TPanel::SetCaption(const std::string& caption)
{
    const QString t = QString::fromStdString(caption);
    if (t == text()) return;
    setText(t);
    // A screen reader reads a value panel as its label and its value: both its
    // name and its value change.
    if (IsValuePanel() && QAccessible::isActive()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleValueChangeEvent valued(this, t);
        QAccessible::updateAccessibility(&valued);
    }
}

// --- TEdit ----------------------------------------------------------------

TEdit::TEdit(QWidget* parent, const char* name, int left, int top, int width, int height, const std::string& text)
    : QLineEdit(parent)
{
    place(this, parent, name, left, top, width, height);
    setText(QString::fromStdString(text));
    setCursorPosition(0);
    connect(this, &QLineEdit::textChanged, this, [] { notifyEdited(); });
}

namespace {

// Qt's line edit claims the undo and redo keys whenever it may be edited, so a
// window's own undo would never get them from a field. A field keeps them only
// while it has typing of its own to undo or redo.
bool keepsUndoKey(QEvent* event, const QLineEdit* line)
{
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo)) return line->isUndoAvailable();
    if (key->matches(QKeySequence::Redo)) return line->isRedoAvailable();
    return true;
}

} // namespace

bool TEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !keepsUndoKey(event, this)) {
        event->ignore();
        return false;
    }
    return QLineEdit::event(event);
}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (t != this->text()) setText(t);
    // Text set by the program is shown from its start, not scrolled to its end.
    setCursorPosition(0);
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the field shows the start of its text again. A drop-down menu or
    // another program taking the window's activation is not leaving the field.
    if (!focusComesBack(event->reason())) setCursorPosition(0);
}

namespace {

// Refuses typed input beyond a number of characters. Unlike QLineEdit's own
// limit it leaves text that the program sets alone.
class MaxLengthValidator : public QValidator {
public:
    MaxLengthValidator(int maxLength, QObject* parent) : QValidator(parent), m_max(maxLength) {}
    State validate(QString& input, int&) const override
    {
        return input.size() <= m_max ? Acceptable : Invalid;
    }
private:
    int m_max;
};

} // namespace

void TEdit::SetMaxLength(int n)
{
    m_maxLength = n;
    setValidator(n > 0 ? new MaxLengthValidator(n, this) : nullptr);
}

// --- TComboBox ------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const std::vector<std::string>& items, const std::string& text)
    : QComboBox(parent)
{
    installAccessibility();
    place(this, parent, name, left, top, width, height);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    for (const auto& item : items) addItem(QString::fromStdString(item));
    setCurrentIndex(-1);
    setEditText(QString::fromStdString(text));
    showStart();
    settle();
    // When its field finishes editing (the focus leaves, Enter) Qt's list looks
    // the text up and selects the entry it names, reporting that as a pick. The
    // selection here changes only by the user's pick or typing, or by the program.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    lineEdit()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, &TComboBox::userPicked);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::userTyped);
    connect(this, &QComboBox::editTextChanged, this, [] { notifyEdited(); });
}

bool TComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && lineEdit() && !keepsUndoKey(event, lineEdit())) {
        event->ignore();
        return false;
    }
    return QComboBox::event(event);
}

void TComboBox::SetItemIndex(int index)
{
    {
        const QSignalBlocker block(this);
        if (index < 0 || index >= count()) {
            m_index = -1;
            setCurrentIndex(-1);
            setEditText(QString());
        } else {
            m_index = index;
            setCurrentIndex(-1);
            setCurrentIndex(index);
            setEditText(itemText(index));
        }
    }
    showStart();
    if (!m_announcing) settle();
}

std::string TComboBox::Text() const
{
    return (m_announcing ? m_stableText : currentText()).toStdString();
}

void TComboBox::settle()
{
    m_stableIndex = m_index;
    m_stableText = currentText();
}

void TComboBox::announceChange(StepKind kind)
{
    // A list without a handler changes the sheet too: its change is a step (a
    // pick) or part of the typing since the last step all the same. Until the
    // handler starts, the list still reads as it was before the user's change,
    // so that the step observer sees the state before it.
    m_announcing = true;
    dispatch(
        [this] {
            m_announcing = false;
            if (OnChange) OnChange();
        },
        stepName(this), kind);
    m_announcing = false;
    settle();
}

void TComboBox::leftList()
{
    if (!m_typed) return;
    m_typed = false;
    finishEntry();
}

void TComboBox::SetText(const std::string& text)
{
    {
        const QSignalBlocker block(this);
        setEditText(QString::fromStdString(text));
    }
    showStart();
    if (!m_announcing) settle();
}

void TComboBox::showStart()
{
    if (QLineEdit* e = lineEdit()) e->setCursorPosition(0);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The field hands its focus events on to the list; leaving the list shows the
    // start of its text again (not for its own drop-down or another program).
    if (watched == lineEdit() && event->type() == QEvent::FocusOut) {
        if (!focusComesBack(static_cast<QFocusEvent*>(event)->reason())) {
            showStart();
            leftList();
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (!focusComesBack(event->reason())) {
        showStart();
        leftList();
    }
}

void TComboBox::showPopup()
{
    // The drop-down shows every entry uncut; the box itself keeps its size.
    QAbstractItemView* v = view();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, v->sizeHintForIndex(model()->index(i, modelColumn())).width());
    int needed = widest + 2 * v->frameWidth();
    if (count() > maxVisibleItems()) needed += v->verticalScrollBar()->sizeHint().width();
    v->setMinimumWidth(std::max(width(), needed));
    QComboBox::showPopup();
}

void TComboBox::userPicked(int index)
{
    m_index = index;
    showPicked();
    // A pick from the drop-down is finished by Qt after this signal: the
    // drop-down closes and gives the field its focus and text back, which
    // leaves the cursor at the end. The entry is shown from its start again
    // once that is done.
    QMetaObject::invokeMethod(this, [this] { showPicked(); }, Qt::QueuedConnection);
    m_typed = false;
    announceChange(StepKind::Action);
}

void TComboBox::showPicked()
{
    // The picked entry is shown from its start, selected as a whole; not once
    // the user has typed something else.
    QLineEdit* e = lineEdit();
    if (!e || m_index < 0 || e->text() != itemText(m_index)) return;
    const int len = static_cast<int>(e->text().size());
    e->setSelection(len, -len);
}

void TComboBox::userTyped(const QString& text)
{
    // A typed text selects the entry it names exactly, or none.
    m_index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Qt's own current entry follows a text that names one, so that the arrow
    // keys step on from the entry typed. The text is that entry's already, so
    // Qt leaves the field and its cursor alone. A text that names none leaves
    // Qt's entry where it was: setting none would empty the field.
    if (m_index >= 0 && currentIndex() != m_index) {
        const QSignalBlocker block(this);
        setCurrentIndex(m_index);
    }
    m_typed = true;
    announceChange(StepKind::Typing);
}

// --- TRadioButton ---------------------------------------------------------

namespace {

// The style of a radio button whose click area is the button's whole area, as
// a screen reader and the mouse see it, not only its mark and caption.
class WholeAreaRadioStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_RadioButtonClickRect && option) return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace


TRadioButton::TRadioButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                           const std::string& caption)
    : QRadioButton(QString::fromStdString(caption), parent)
{
    place(this, parent, name, left, top, width, height);
    setAutoExclusive(true);
    auto* style = new WholeAreaRadioStyle;
    style->setParent(this);
    setStyle(style);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QRadioButton::toggled, this,
            [this](bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); });
    connect(this, &QRadioButton::toggled, this, [] { notifyEdited(); });
}

bool TRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TRadioButton::nextCheckState()
{
    // A click or the space key selects the button: one step of the user's.
    dispatch([this] { QRadioButton::nextCheckState(); }, stepName(this));
}

// --- TButton --------------------------------------------------------------

TButton::TButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                 const std::string& caption)
    : QPushButton(QString::fromStdString(caption), parent)
{
    place(this, parent, name, left, top, width, height);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TButton::Click()
{
    if (OnClick) dispatch(OnClick, stepName(this));
}

// --- TGroupBox ------------------------------------------------------------

TGroupBox::TGroupBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const std::string& caption, const QColor& background)
    : QGroupBox(QString::fromStdString(caption), parent)
{
    place(this, parent, name, left, top, width, height);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    setAutoFillBackground(true);
}

QRect TGroupBox::CaptionRect() const
{
    const QFontMetrics fm(font());
    if (title().isEmpty()) return {};
    return QRect(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
}

QRect TGroupBox::FrameRect() const
{
    // The top line runs through the middle of the caption.
    const QFontMetrics fm(font());
    return rect().adjusted(0, fm.height() / 2, 0, 0);
}

void TGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect f = FrameRect();
    // An etched line: a dark line with a light one just inside and below it.
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(f.adjusted(0, 0, -2, -2));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(f.adjusted(1, 1, -1, -1));
    const QRect cap = CaptionRect();
    if (cap.isEmpty()) return;
    p.fillRect(cap, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, title());
}

// --- TBevel ---------------------------------------------------------------

TBevel::TBevel(QWidget* parent, const char* name, int left, int top, int width, int height) : QFrame(parent)
{
    place(this, parent, name, left, top, width, height);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lower();
}

// --- TImage ---------------------------------------------------------------

TImage::TImage(QWidget* parent, const char* name, int left, int top, int width, int height) : QWidget(parent)
{
    place(this, parent, name, left, top, width, height);
}

void TImage::SetPicture(const QImage& image)
{
    m_image = image;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.drawImage(QPoint(0, 0), m_image);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        dispatch(OnClick, stepName(this));
}

} // namespace vcl
