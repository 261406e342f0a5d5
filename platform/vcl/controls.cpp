#include "platform/vcl/controls.h"

#include <algorithm>
#include <tuple>

#include <QAbstractItemView>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QValidator>

#include "platform/vcl/accessibility.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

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

namespace {

// Qt's line edit keeps this many pixels between its text and either side of
// its content rectangle.
constexpr int kLineEditMargin = 2;

// The widths of the texts measured for fitting, kept for the run. A window
// sets the same texts many times while it is built ("0" in each of fifty
// talent fields, then again with its widest number), and measuring a text lays
// it out in full each time. Forgotten when the installed fonts change, and
// anew when it has grown large (captions change with every calculation).
class MeasuredWidths {
public:
    int width(const QFont& font, const QString& text, int textFlags)
    {
        const bool mnemonic = textFlags & Qt::TextShowMnemonic;
        if (!mnemonic && text.isEmpty()) return 0;
        watchFonts();
        // The fonts are few (the window's own and its narrower ones), so they
        // are told apart by comparing them, each with the widths measured in it.
        auto byFont = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const Measured& m) {
            return m.font == font && m.font.families() == font.families() &&
                   m.font.hintingPreference() == font.hintingPreference();
        });
        if (byFont == m_fonts.end()) {
            if (m_fonts.size() >= kMostFonts) m_fonts.clear();
            byFont = m_fonts.insert(m_fonts.end(), Measured{font, {}});
        }
        QHash<QString, int>& widths = byFont->widths[textFlags];
        const auto found = widths.constFind(text);
        if (found != widths.cend()) return *found;
        const QFontMetrics fm(font);
        const int w = mnemonic ? fm.size(textFlags, text).width() : fm.horizontalAdvance(text);
        if (widths.size() >= kMostTexts) widths.clear();
        widths.insert(text, w);
        return w;
    }

private:
    static constexpr size_t kMostFonts = 64;
    static constexpr qsizetype kMostTexts = 2048;

    // The widths in one font, apart for each way of measuring (a button's
    // caption with its access key shown, anything else as a single line).
    struct Measured {
        QFont font;
        QHash<int, QHash<QString, int>> widths;
    };

    // What was measured under one application object holds for it alone.
    void watchFonts()
    {
        if (m_watched == qGuiApp) return;
        m_fonts.clear();
        m_watched = qGuiApp;
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [this] { m_fonts.clear(); });
    }

    std::vector<Measured> m_fonts;
    QPointer<QGuiApplication> m_watched;
};

MeasuredWidths& measuredWidths()
{
    static MeasuredWidths widths;
    return widths;
}

// Gives an element the font in which all its texts fit its room: the window's
// own where they fit in it, else the first narrower one that fits (see
// narrowerFonts), else the one that leaves the least cut. The element's size
// stays as designed. A button's caption is measured as it is shown, without
// its access key's "&".
void fitFont(QWidget* w, const QStringList& texts, const QSize& room, int textFlags = Qt::TextSingleLine)
{
    if (room.width() <= 0) return; // an element the user never sees
    const QFont base = w->parentWidget() ? w->parentWidget()->font() : w->font();
    const auto overflow = [&](const QFont& f) {
        int over = std::max(0, QFontMetrics(f).height() - room.height());
        for (const QString& t : texts) over = std::max(over, measuredWidths().width(f, t, textFlags) - room.width());
        return over;
    };
    int least = overflow(base);
    if (least == 0) {
        if (w->testAttribute(Qt::WA_SetFont)) w->setFont(QFont());
        return;
    }
    QFont best = base;
    for (const QFont& f : narrowerFonts(base)) {
        const int over = overflow(f);
        if (over < least) {
            best = f;
            least = over;
        }
        if (over == 0) break;
    }
    w->setFont(best);
}

// The room a line edit gives its text.
QSize lineEditRoom(const QLineEdit* e, const QRect& contents)
{
    const QMargins m = e->textMargins();
    return {contents.width() - m.left() - m.right() - 2 * kLineEditMargin, contents.height() - m.top() - m.bottom()};
}

} // namespace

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
    fitFont(this, {text()}, contentsRect().size());
    labelCaptionChanged(this);
}

void TLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    updateColour();
}

void TLabel::updateColour()
{
    // Text and ground stay together: a green label keeps its designed black on
    // green; a plain one takes both from the window, so that a dark desktop
    // gives it light text on its dark ground.
    if (m_transparent) {
        setPalette(QPalette());
        setAutoFillBackground(false);
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 128, 0));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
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
    fitFont(this, {text()}, contentsRect().size());
}

std::string TPanel::Caption() const { return text().toStdString(); }

void TPanel::SetCaption(const std::string& caption)
{
    const QString t = QString::fromStdString(caption);
    if (t == text()) return;
    setText(t);
    fitFont(this, {t}, contentsRect().size());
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
    fitText();
    connect(this, &QLineEdit::textChanged, this, [] { notifyEdited(); });
}

void TEdit::fitText()
{
    // The text the program set and the widest number the user may type.
    QStringList texts{text()};
    if (m_maxLength > 0)
        texts << QString(m_maxLength, QLatin1Char('0')) << QLatin1Char('-') + QString(m_maxLength - 1, QLatin1Char('0'));
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    fitFont(this, texts, lineEditRoom(this, style()->subElementRect(QStyle::SE_LineEditContents, &opt, this)));
}

namespace {

QPointer<QAction> g_undoCommand;
QPointer<QAction> g_redoCommand;

// The undo and redo keys: the desktop's standard ones and the window's own.
bool isUndoKey(const QKeyEvent* key)
{
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return true;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* command : {g_undoCommand.data(), g_redoCommand.data()})
        if (command && command->shortcuts().contains(pressed)) return true;
    return false;
}

// Qt's line edit claims the undo and redo keys whenever it may be edited, and
// undoes its own typing with them. Here they always reach the window's
// commands: typing is a step of the sheet like any other, and a second undo
// beside the sheet's would take back typing that the sheet already counts.
bool passesUndoKey(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !isUndoKey(static_cast<QKeyEvent*>(event))) return false;
    event->ignore();
    return true;
}

// A field's own context menu with the sheet's undo and redo in place of the
// field's own (left out while the program has none).
void showFieldMenu(QLineEdit* line, const QPoint& globalPos)
{
    QMenu* menu = line->createStandardContextMenu();
    if (!menu) return;
    // Qt names the field's own entries by their caption (newer Qt also by
    // their object name).
    const auto ownEntry = [menu](const char* name, const QString& caption) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name) || a->text().section(QLatin1Char('\t'), 0, 0) == caption)
                return a;
        return nullptr;
    };
    const std::tuple<const char*, QString, QAction*> swaps[] = {
        {"edit-undo", QLineEdit::tr("&Undo"), g_undoCommand.data()},
        {"edit-redo", QLineEdit::tr("&Redo"), g_redoCommand.data()}};
    for (const auto& [name, caption, command] : swaps) {
        QAction* own = ownEntry(name, caption);
        if (!own) continue;
        if (command) menu->insertAction(own, command);
        menu->removeAction(own);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

} // namespace

void setUndoCommands(QAction* undo, QAction* redo)
{
    g_undoCommand = undo;
    g_redoCommand = redo;
}

bool TEdit::event(QEvent* event)
{
    if (passesUndoKey(event)) return false;
    return QLineEdit::event(event);
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    // Reached only where no command took the key: the field still undoes nothing.
    if (isUndoKey(event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) { showFieldMenu(this, event->globalPos()); }

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (t != this->text()) setText(t);
    // Text set by the program is shown from its start, not scrolled to its end.
    setCursorPosition(0);
    fitText();
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the field shows the start of its text again. A drop-down menu or
    // another program taking the window's activation is not leaving the field.
    if (!focusComesBack(event->reason())) setCursorPosition(0);
}

namespace {

// Refuses typed input beyond a number of characters, and where asked any
// character but the digits 0 to 9 (a sign, a letter, a space): typed or pasted,
// such input is not taken at all. Unlike QLineEdit's own limit it leaves text
// that the program sets alone.
class MaxLengthValidator : public QValidator {
public:
    MaxLengthValidator(int maxLength, bool digitsOnly, QObject* parent)
        : QValidator(parent), m_max(maxLength), m_digitsOnly(digitsOnly)
    {
    }
    State validate(QString& input, int&) const override
    {
        if (m_max > 0 && input.size() > m_max) return Invalid;
        if (m_digitsOnly)
            for (const QChar c : input)
                if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        return Acceptable;
    }
private:
    int m_max;
    bool m_digitsOnly;
};

} // namespace

void TEdit::SetMaxLength(int n)
{
    m_maxLength = n;
    updateValidator();
    fitText();
}

void TEdit::SetDigitsOnly(bool digitsOnly)
{
    m_digitsOnly = digitsOnly;
    updateValidator();
}

void TEdit::updateValidator()
{
    const QValidator* old = validator();
    setValidator(m_maxLength > 0 || m_digitsOnly ? new MaxLengthValidator(m_maxLength, m_digitsOnly, this) : nullptr);
    delete old;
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
    // Every entry fits the closed list's field.
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    QStringList texts{currentText()};
    for (int i = 0; i < count(); ++i) texts << itemText(i);
    fitFont(this, texts, lineEditRoom(lineEdit(), field));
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
    if (passesUndoKey(event)) return false;
    return QComboBox::event(event);
}

void TComboBox::keyPressEvent(QKeyEvent* event)
{
    // Qt's list hands keys it does not take on to its field, which would undo
    // its own typing.
    if (isUndoKey(event)) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (QLineEdit* e = lineEdit())
        showFieldMenu(e, event->globalPos());
    else
        QComboBox::contextMenuEvent(event);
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
    QStyleOptionButton opt;
    initStyleOption(&opt);
    fitFont(this, {text()}, style->subElementRect(QStyle::SE_RadioButtonContents, &opt, this).size(),
            Qt::TextShowMnemonic);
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
    QStyleOptionButton opt;
    initStyleOption(&opt);
    fitFont(this, {text()}, style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).size(),
            Qt::TextShowMnemonic);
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
