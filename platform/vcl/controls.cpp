#include "platform/vcl/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

#include "platform/vcl/application.h"

namespace vcl {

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
    setAutoFillBackground(true);
    SetCaption(caption);
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    updateColour();
}

void TLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    updateColour();
}

void TLabel::updateColour()
{
    QPalette p = palette();
    const bool green = !m_transparent && !text().isEmpty();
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
        dispatch(OnClick);
}

// --- TPanel ---------------------------------------------------------------

TPanel::TPanel(QWidget* parent, const char* name, int left, int top, int width, int height, Bevel bevel,
               const std::string& caption)
    : QLabel(parent)
{
    place(this, parent, name, left, top, width, height);
    setAlignment(Qt::AlignCenter);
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
void TPanel::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

// --- TEdit ----------------------------------------------------------------

TEdit::TEdit(QWidget* parent, const char* name, int left, int top, int width, int height, const std::string& text)
    : QLineEdit(parent)
{
    place(this, parent, name, left, top, width, height);
    setText(QString::fromStdString(text));
}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (t != this->text()) setText(t);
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
    place(this, parent, name, left, top, width, height);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    for (const auto& item : items) addItem(QString::fromStdString(item));
    setCurrentIndex(-1);
    setEditText(QString::fromStdString(text));
    connect(this, qOverload<int>(&QComboBox::activated), this, &TComboBox::userPicked);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::userTyped);
}

void TComboBox::SetItemIndex(int index)
{
    const QSignalBlocker block(this);
    if (index < 0 || index >= count()) {
        m_index = -1;
        setCurrentIndex(-1);
        setEditText(QString());
        return;
    }
    m_index = index;
    setCurrentIndex(-1);
    setCurrentIndex(index);
    setEditText(itemText(index));
}

std::string TComboBox::Text() const { return currentText().toStdString(); }

void TComboBox::SetText(const std::string& text)
{
    const QSignalBlocker block(this);
    setEditText(QString::fromStdString(text));
}

void TComboBox::userPicked(int index)
{
    m_index = index;
    if (OnChange) dispatch(OnChange);
}

void TComboBox::userTyped(const QString& text)
{
    // A typed text selects the entry it names exactly, or none.
    m_index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (OnChange) dispatch(OnChange);
}

// --- TRadioButton ---------------------------------------------------------

TRadioButton::TRadioButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                           const std::string& caption)
    : QRadioButton(QString::fromStdString(caption), parent)
{
    place(this, parent, name, left, top, width, height);
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QRadioButton::toggled, this,
            [this](bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); });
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
    if (OnClick) dispatch(OnClick);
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
        dispatch(OnClick);
}

} // namespace vcl
