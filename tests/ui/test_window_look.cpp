// What every window shows, counted in pixels: text stands out from its ground
// under a light and a dark desktop palette, and every caption, list entry and
// value fits the room its element gives it in the font it is drawn in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>

#include <cmath>
#include <map>

#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

// --- Colours ------------------------------------------------------------------

double lookLuminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double lookContrast(QRgb a, QRgb b)
{
    const double la = lookLuminance(a), lb = lookLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of an area have: the ground the text stands on.
QRgb lookGround(const QImage& img, const QRect& area)
{
    std::map<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++count[img.pixel(x, y) | 0xff000000u];
    return std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// Pixels of the area that stand out from its ground enough to read (a contrast
// of 3:1, the least for large text): the drawn strokes of the text.
int lookReadablePixels(const QImage& img, const QRect& area)
{
    const QRgb ground = lookGround(img, area);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (lookContrast(img.pixel(x, y) | 0xff000000u, ground) >= 3.0) ++n;
    return n;
}

// Where an element draws its text: the text's own box, centred or left-aligned
// in the room the element gives it, so that frame lines are not counted.
QRect lookTextArea(QWidget* w)
{
    const QFontMetrics fm(w->font());
    auto centred = [&](const QRect& room, const QString& text) {
        return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, fm.size(Qt::TextSingleLine, text), room) & room;
    };
    if (auto* group = qobject_cast<vcl::TGroupBox*>(w)) return group->CaptionRect();
    if (auto* label = qobject_cast<QLabel*>(w)) return centred(label->contentsRect(), label->text());
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        const QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
        return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter,
                                   fm.size(Qt::TextShowMnemonic, radio->text()), room) & room;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        return centred(button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button),
                       button->text());
    }
    return {};
}

QPalette lookDarkPalette()
{
    // The colours of a dark desktop theme (Adwaita dark, a dark qt6ct palette).
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5a));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

struct LookDesktop {
    const char* name;
    bool dark;
};

class WindowColours : public ProgramTest, public ::testing::WithParamInterface<LookDesktop> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_saved = QApplication::palette();
        if (GetParam().dark) QApplication::setPalette(lookDarkPalette());
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        QApplication::setPalette(m_saved);
    }
    // Every text-bearing element of a window draws its text readably.
    static void expectReadable(QWidget* window)
    {
        window->show();
        processEvents();
        int checked = 0;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() < 4) continue; // the hidden triggers
            const QRect area = lookTextArea(w);
            if (area.isEmpty()) continue;
            SCOPED_TRACE(window->objectName().toStdString() + "/" + w->objectName().toStdString());
            const QImage img = w->grab().toImage();
            // At least a stroke's worth of pixels: a capital's stem is the
            // text's height in pixels.
            EXPECT_GE(lookReadablePixels(img, area), QFontMetrics(w->font()).ascent());
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }

private:
    QPalette m_saved;
};

TEST_P(WindowColours, EveryTextStandsOutFromItsGround)
{
    start();
    expectReadable(f1);
    expectReadable(Form2);
    expectReadable(Form3);
    // The about box's plain texts take the palette's text colour on its ground.
    const QPalette pal = QApplication::palette();
    for (vcl::TLabel* l : {Form2->Label1, Form2->Label4, Form2->Label6}) {
        EXPECT_EQ(l->palette().color(QPalette::WindowText), pal.color(QPalette::WindowText));
        EXPECT_FALSE(l->autoFillBackground());
    }
    // A green label keeps its designed black on green.
    EXPECT_EQ(f1->aussl->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(f1->aussl->palette().color(QPalette::Window), QColor(0, 128, 0));

    // A message box (the greeting box) through the program's own dialog service.
    vcl::setDialogService(nullptr);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty() && l->isVisible()) {
                const QImage img = l->grab().toImage();
                const QRect inside = l->contentsRect().adjusted(0, 0, -1, -1);
                EXPECT_GE(lookReadablePixels(img, inside), 20) << l->text().toStdString();
            }
        box->done(0);
    });
    f1->Button5->Click();
    vcl::setDialogService(&dialogs);
}

void PrintTo(const LookDesktop& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Desktops, WindowColours,
                         ::testing::Values(LookDesktop{"light", false}, LookDesktop{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Fit ----------------------------------------------------------------------

// Qt's line edit keeps this many pixels between its text and either side of
// its content rectangle.
constexpr int kLookLineEditMargin = 2;

// The width an entry field gives its text.
int lookTextRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    return contents.width() - m.left() - m.right() - 2 * kLookLineEditMargin;
}

// The width a list's closed field gives its text.
int lookTextRoom(const QComboBox* box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    const QMargins m = box->lineEdit()->textMargins();
    return field.width() - m.left() - m.right() - 2 * kLookLineEditMargin;
}

struct LookFit {
    std::string element;
    int width;  // its text's width in pixels
    int room;   // the room it has
    int height, roomHeight;
};

std::vector<LookFit> lookMeasure(QWidget* window)
{
    std::vector<LookFit> out;
    auto add = [&](QWidget* w, const QFont& font, const QString& text, int room, int roomHeight) {
        const QFontMetrics fm(font);
        out.push_back({w->objectName().toStdString() + " \"" + text.toStdString() + "\"", fm.horizontalAdvance(text),
                       room, fm.height(), roomHeight});
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->width() < 4) continue; // the hidden triggers
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            // Every entry as the closed list shows it, in its field's font.
            for (int i = 0; i < box->count(); ++i)
                add(box, box->lineEdit()->font(), box->itemText(i), lookTextRoom(box), box->lineEdit()->height());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
            add(e, e->font(), e->text(), lookTextRoom(e), e->height());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->text().isEmpty()) add(l, l->font(), l->text(), l->contentsRect().width(), l->contentsRect().height());
        } else if (auto* g = qobject_cast<vcl::TGroupBox*>(w)) {
            add(g, g->font(), g->title(), g->width() - g->CaptionRect().left() - 4, g->height());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            const QStyle::SubElement room = qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonContents
                                                                           : QStyle::SE_PushButtonContents;
            const QRect r = b->style()->subElementRect(room, &opt, b);
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            add(b, b->font(), text, r.width(), r.height());
        }
    }
    return out;
}

class WindowFit : public SheetCommandTest {};

// Every caption, every entry of every list and every value of a calculated
// sheet (and of the widest values the talents window takes) fits.
TEST_F(WindowFit, EveryTextFitsItsElement)
{
    start();
    fillAndCalculate();
    f1->geldk->SetCaption("-2147483648");
    f1->Talente1->Click();
    Form2->Show();
    processEvents();
    // The widest talent values that can be typed, and a value of 255 that a
    // typed "-1" is kept as.
    Form3->Edit[0]->SetText("-9");
    Form3->Edit[1]->SetText("99");
    Form3->Edit[2]->SetText("255");
    for (QWidget* window : {static_cast<QWidget*>(f1), static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
        const std::vector<LookFit> fits = lookMeasure(window);
        EXPECT_GT(fits.size(), 10u);
        for (const LookFit& f : fits) {
            EXPECT_LE(f.width, f.room) << f.element;
            EXPECT_LE(f.height, f.roomHeight) << f.element;
        }
    }
    // The comment and ZAK hint of every class.
    for (int i = 0; i < f1->heldtk->count(); ++i) {
        pick(f1->heldtk, i);
        for (QLabel* l : {static_cast<QLabel*>(f1->Panel11), static_cast<QLabel*>(f1->zakon)})
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->contentsRect().width())
                << f1->heldtk->itemText(i).toStdString() << ": " << l->text().toStdString();
    }
    pick(f1->heldtk, 3);
    // Only what does not fit the window's own font takes another one, and that
    // keeps as close to it as it can: the Schicht list in the narrow cut a
    // pixel smaller, the talent value 255 in a narrower font too.
    QStringList own;
    for (QWidget* window : {static_cast<QWidget*>(f1), static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)})
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->window() == window && w->width() >= 4 && !qobject_cast<QLineEdit*>(w->parentWidget()) &&
                w->font() != w->parentWidget()->font())
                own << w->objectName();
    own.sort();
    EXPECT_EQ(own, (QStringList{QStringLiteral("Edit3"), QStringLiteral("schik")}));
    EXPECT_EQ(QFontMetrics(f1->schik->font()).height(), QFontMetrics(f1->font()).height() - 1);
    EXPECT_LT(QFontMetrics(f1->schik->font()).averageCharWidth(), QFontMetrics(f1->font()).averageCharWidth());
}

} // namespace
} // namespace kldtest
