// What the window layer shows and tells a screen reader, independent of a
// desktop: plain-text captions, the drop-down's width, the start of long texts,
// the labels' colour, the radio buttons' click area, the group frame and the
// names and values read through Qt's accessibility interface.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "support/program_fixture.h"

namespace kldtest {
namespace {

using WindowHabits = ProgramTest;

// Talent names, headings and message texts that look like markup are shown as
// the characters they are.
TEST_F(WindowHabits, CaptionsArePlainText)
{
    writeFile("dats/talente.txt", "x3\r\n*<i>Gruppe</i>\r\n<b>Fett</b>\r\nA &amp; B\r\n");
    start();
    struct Case {
        QLabel* label;
        const char* text;
    };
    for (const Case& c : {Case{Form3->Label[0], "<b>Fett</b>"}, Case{Form3->Label[1], "A &amp; B"},
                          Case{Form3->Panel[0], "<i>Gruppe</i>"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText);
    }
    f1->zakon->SetCaption("<u>x</u>");
    EXPECT_EQ(f1->zakon->textFormat(), Qt::PlainText);
    EXPECT_EQ(f1->insl->textFormat(), Qt::PlainText);

    // A message box through the program's own dialog service.
    vcl::setDialogService(nullptr);
    Qt::TextFormat shown = Qt::RichText;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->textFormat();
        text = box->text();
        box->done(0);
    });
    vcl::dialogs().messageBox({"<b>Fett</b>", "Titel", vcl::MsgIcon::Exclamation, vcl::MsgButtons::Ok});
    vcl::setDialogService(&dialogs);
    EXPECT_EQ(text, QStringLiteral("<b>Fett</b>"));
    EXPECT_EQ(shown, Qt::PlainText);
}

// The drop-down shows the longest entry uncut; the box keeps its size.
TEST_F(WindowHabits, DropDownIsAsWideAsTheLongestEntry)
{
    start();
    for (vcl::TComboBox* box : {f1->schik, f1->heldtk, f1->gesk, f1->figc}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QSize size = box->size();
        box->showPopup();
        processEvents();
        QAbstractItemView* v = box->view();
        // Each entry fits: the width its text needs with the list's item margins,
        // and at least the text itself in the list's font.
        for (int i = 0; i < box->count(); ++i) {
            SCOPED_TRACE(box->itemText(i).toStdString());
            const QModelIndex index = box->model()->index(i, 0);
            EXPECT_GE(v->viewport()->width(), v->sizeHintForIndex(index).width());
            EXPECT_GE(v->visualRect(index).width(), v->fontMetrics().horizontalAdvance(box->itemText(i)));
        }
        EXPECT_GE(v->window()->width(), size.width());
        box->hidePopup();
        processEvents();
        EXPECT_EQ(box->size(), size);
    }
}

// Texts the program sets stand at the start of their field: the cursor is
// before the first character, so a text wider than its field shows its start.
TEST_F(WindowHabits, ProgramSetTextsShowTheirStart)
{
    start();
    f1->schik->SetItemIndex(3);
    EXPECT_EQ(f1->schik->lineEdit()->cursorPosition(), 0);
    f1->heldtk->SetText("Herr über den träumenden Geist");
    EXPECT_EQ(f1->heldtk->lineEdit()->cursorPosition(), 0);
    f1->grok->SetText("1234567890123456");
    EXPECT_EQ(f1->grok->cursorPosition(), 0);
    f1->Button4->Click(); // "Neu"
    EXPECT_EQ(f1->schik->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(f1->heldtk->lineEdit()->cursorPosition(), 0);
    KldU3::tal.talwerte[0] = 255;
    KldU3::tal.talgesetzt = true;
    f1->Talente1->Click();
    Form3->Button1Click();
    EXPECT_EQ(Form3->Edit[0]->Text(), "255");
    EXPECT_EQ(Form3->Edit[0]->cursorPosition(), 0);
}

// Every talent label is green, also when the list gave it an empty name; the
// bare click area beside the title picture has no colour of its own.
TEST_F(WindowHabits, TalentLabelsStayGreenWithAnEmptyCaption)
{
    writeFile("dats/talente.txt", "x3\r\n*Gruppe\r\nErster\r\n\r\n");
    start();
    const QColor green(0, 128, 0);
    for (int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        Form3->Show();
        processEvents();
        EXPECT_TRUE(Form3->Label[n]->autoFillBackground());
        const QImage img = Form3->Label[n]->grab().toImage();
        EXPECT_EQ(QColor(img.pixel(2, 2)), green);
    }
    EXPECT_EQ(Form3->Label[1]->Caption(), "");
    Form3->Label[0]->SetCaption("");
    EXPECT_EQ(QColor(Form3->Label[0]->grab().toImage().pixel(60, 6)), green);
    EXPECT_NE(QColor(f1->Label1->grab().toImage().pixel(8, 8)), green);
}

// A click anywhere in a radio button's area selects it, also right of its caption.
TEST_F(WindowHabits, RadioButtonsTakeClicksInTheirWholeArea)
{
    start();
    struct Case {
        vcl::TRadioButton* button;
        QPoint at;
    };
    for (const Case& c : {Case{f1->zufnk, QPoint(70, 8)}, Case{f1->zufjk, QPoint(62, 15)},
                          Case{f1->zufnk, QPoint(55, 1)}, Case{f1->zufjk, QPoint(1, 1)}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        ASSERT_FALSE(c.button->Checked());
        QTest::mouseClick(c.button, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_TRUE(c.button->Checked());
    }
    // A screen reader sees the same area.
    for (vcl::TRadioButton* b : {f1->zufjk, f1->zufnk}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->rect().size(), b->size()) << b->objectName().toStdString();
    }
    EXPECT_EQ(f1->zufjk->size(), QSize(65, 17));
    EXPECT_EQ(f1->zufnk->size(), QSize(73, 17));
}

// The group frame's top line runs through the middle of its caption: left of
// the caption the line is drawn at the caption's middle height.
TEST_F(WindowHabits, GroupFrameCaptionSitsInTheFrameLine)
{
    start();
    const QImage img = f1->GroupBox1->grab().toImage();
    const QColor background = f1->GroupBox1->palette().color(QPalette::Window);
    const int middle = QFontMetrics(f1->GroupBox1->font()).height() / 2;
    // (The frame is etched: on this background only its light line shows.)
    auto lineAt = [&](int x, int y) { return qRgb(qRed(img.pixel(x, y)), qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y))) != background.rgb(); };
    EXPECT_TRUE(lineAt(3, middle) || lineAt(3, middle + 1));
    // ...and runs down the left side from there, not from the caption's top.
    EXPECT_FALSE(lineAt(1, 1) || lineAt(0, 1));
    EXPECT_TRUE(lineAt(1, middle + 4) || lineAt(0, middle + 4));
    // Right of the caption the line continues at the same height.
    EXPECT_TRUE(lineAt(img.width() - 4, middle) || lineAt(img.width() - 4, middle + 1));
    // The caption's text covers the line's height.
    bool textOnTheLine = false;
    for (int x = 10; x < 50; ++x)
        if (QColor(img.pixel(x, middle)).lightness() < 60) textOnTheLine = true;
    EXPECT_TRUE(textOnTheLine);
}

// A screen reader reads a value panel as its label and its value, and an entry
// field and a list as their label and their content.
TEST_F(WindowHabits, ScreenReaderReadsLabelAndContent)
{
    start();
    f1->insk->SetCaption("7");
    f1->geldk->SetCaption("-50");
    struct Case {
        QWidget* w;
        QAccessible::Role role;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {f1->insk, QAccessible::StaticText, "INS 7", "7"},
        {f1->geldk, QAccessible::StaticText, "Geld -50", "-50"},
        {f1->stk, QAccessible::StaticText, "ST", ""},
        {f1->aussk, QAccessible::EditableText, "AUSS", "12"},
        {f1->grok, QAccessible::EditableText, "Größe", "Größe"},
        {f1->schik, QAccessible::ComboBox, "Schicht", "niederes Volk"},
        {f1->figc, QAccessible::ComboBox, "Figur", "Normal"},
        {Form3->Edit[0], QAccessible::EditableText, "Schwertkampf", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.w);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(a->text(QAccessible::Value), QString::fromUtf8(c.value));
    }
    // The list's value follows a pick; its children are the drop-down and the field.
    pick(f1->schik, 3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f1->schik);
    EXPECT_EQ(list->text(QAccessible::Value), QStringLiteral("untere Mittelschicht"));
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(1)->object(), f1->schik->lineEdit());
    EXPECT_EQ(list->indexOfChild(list->child(1)), 1);
    // Nothing on screen changed: the panel shows the value alone.
    EXPECT_EQ(f1->insk->text(), QStringLiteral("7"));
}

// A label's new caption renames the field it names: the one on its row, to
// its right, with no nearer label between. Fields on another row, to its left
// or behind a nearer label keep their names, and an emptied caption names none.
TEST(LabelNames, ANewCaptionRenamesOnlyTheFieldItNames)
{
    QWidget client;
    auto* label = new vcl::TLabel(&client, "label", 100, 40, 40, 16, "Alt");
    auto* beside = new vcl::TEdit(&client, "beside", 150, 38, 30, 21);
    auto* below = new vcl::TEdit(&client, "below", 150, 62, 30, 21);
    auto* above = new vcl::TEdit(&client, "above", 150, 17, 30, 21);
    auto* left = new vcl::TEdit(&client, "left", 10, 38, 30, 21);
    new vcl::TLabel(&client, "nearer", 190, 40, 30, 16, "Anders");
    auto* behind = new vcl::TEdit(&client, "behind", 230, 38, 30, 21);
    const std::vector<vcl::TEdit*> fields{beside, below, above, left, behind};
    for (vcl::TEdit* e : fields) e->setAccessibleName(QStringLiteral("vorher"));

    label->SetCaption("Neu");
    for (vcl::TEdit* e : fields)
        EXPECT_EQ(e->accessibleName(), e == beside ? QStringLiteral("Neu") : QStringLiteral("vorher"))
            << e->objectName().toStdString();
    label->SetCaption("");
    EXPECT_EQ(beside->accessibleName(), QStringLiteral("Neu"));
}

} // namespace
} // namespace kldtest
