// The main window as a user meets it: layout, start texts, keyboard and menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "platform/rtl/errors.h"

#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

// Joining a list into one string lets a single comparison cover both its contents and its order:
// "a" and "b" give "a,b", an empty list gives "". An empty entry still shows as an extra comma. An
// entry that itself contains a comma would look like two.
std::string joined(const QStringList& l) { return l.join(QLatin1Char(',')).toStdString(); }

// Selects the widget class and the checks that the layout test applies to a row. Heading and Value
// are both labels and differ in the frame expected, raised or sunken. The switch in the test has
// no default, so a new kind needs its own case there, or its rows are checked for name and
// geometry alone.
enum class Kind { Label, Heading, Value, Entry, List, Radio, Button, Group, Picture };

// One expected widget. The name does double duty: it is the object name used to find the widget
// and the suffix of the generated test's name. It must therefore be unique in the table and
// consist of letters, digits and underscores.
struct Element {
    const char* name;
    Kind kind;
    int x, y, w, h;
    // UTF-8, since captions such as "Größe" go beyond ASCII. For a Picture row the text is not
    // compared.
    const char* text; // caption or start text
};

// Every element of the main window's client area.
const Element kLayout[] = {
    {"Panel1", Kind::Heading, 8, 8, 97, 17, "Werte"},
    {"aussl", Kind::Label, 8, 32, 49, 17, "AUSS"},   {"aussk", Kind::Entry, 72, 32, 33, 21, "12"},
    {"kll", Kind::Label, 8, 56, 49, 17, "KL"},       {"klk", Kind::Entry, 72, 56, 33, 21, "12"},
    {"weil", Kind::Label, 8, 80, 49, 17, "WEI"},     {"weik", Kind::Entry, 72, 80, 33, 21, "12"},
    {"takl", Kind::Label, 8, 104, 49, 17, "TAK"},    {"takk", Kind::Entry, 72, 104, 33, 21, "12"},
    {"aul", Kind::Label, 8, 128, 49, 17, "AU"},      {"auk", Kind::Entry, 72, 128, 33, 21, "12"},
    {"kkl", Kind::Label, 8, 152, 49, 17, "KK"},      {"kkk", Kind::Entry, 72, 152, 33, 21, "12"},
    {"gel", Kind::Label, 8, 176, 49, 17, "GE"},      {"gek", Kind::Entry, 72, 176, 33, 21, "12"},
    {"Panel3", Kind::Heading, 120, 8, 337, 17, "Sonstige Werte"},
    {"insl", Kind::Label, 120, 32, 49, 17, "INS"},   {"insk", Kind::Value, 184, 32, 33, 17, ""},
    {"ztl", Kind::Label, 120, 56, 49, 17, "ZT"},     {"ztk", Kind::Entry, 184, 56, 33, 21, "0"},
    {"kfl", Kind::Label, 120, 80, 49, 17, "KF"},     {"kfk", Kind::Value, 184, 80, 33, 17, ""},
    {"zpl", Kind::Label, 120, 104, 49, 17, "ZP"},    {"zpk", Kind::Value, 184, 104, 33, 17, ""},
    {"stl", Kind::Label, 120, 128, 49, 17, "ST"},    {"stk", Kind::Value, 184, 128, 33, 17, ""},
    {"awl", Kind::Label, 120, 152, 49, 17, "AW"},    {"awk", Kind::Value, 184, 152, 33, 17, ""},
    {"vwl", Kind::Label, 120, 176, 49, 17, "VW"},    {"vwk", Kind::Value, 184, 176, 33, 17, ""},
    {"bspl", Kind::Label, 240, 32, 49, 17, "BSP"},   {"bspk", Kind::Value, 304, 32, 33, 17, ""},
    {"kkbl", Kind::Label, 240, 56, 49, 17, "KKB"},   {"kkbk", Kind::Value, 304, 56, 33, 17, ""},
    {"vipl", Kind::Label, 240, 80, 49, 17, "VIP"},   {"vipk", Kind::Value, 304, 80, 33, 17, ""},
    {"kapl", Kind::Label, 240, 104, 49, 17, "KAP"},  {"kapk", Kind::Value, 304, 104, 33, 17, ""},
    {"kappl", Kind::Label, 240, 128, 49, 17, "KAP+"}, {"kappk", Kind::Value, 304, 128, 33, 17, ""},
    {"mawl", Kind::Label, 240, 152, 49, 17, "Anz. AW"}, {"mawk", Kind::Value, 304, 152, 33, 17, ""},
    {"bbel", Kind::Label, 240, 176, 49, 17, "BBE"},  {"bbek", Kind::Entry, 304, 176, 33, 21, "0"},
    {"bel", Kind::Label, 360, 32, 49, 17, "BE"},     {"bek", Kind::Value, 424, 32, 33, 17, ""},
    {"vw2l", Kind::Label, 360, 56, 49, 17, "2. VW"}, {"vw2k", Kind::Value, 424, 56, 33, 17, ""},
    {"giwl", Kind::Label, 360, 80, 49, 17, "Grund IW"}, {"giwk", Kind::Value, 424, 80, 33, 17, ""},
    {"mkzl", Kind::Label, 360, 104, 49, 17, "MKZ"},  {"mkzk", Kind::Value, 424, 104, 33, 17, ""},
    {"zapl", Kind::Label, 360, 128, 49, 17, "ZAP"},  {"zapk", Kind::Value, 424, 128, 33, 17, ""},
    {"bazpl", Kind::Label, 360, 152, 49, 17, "Barde ZP"}, {"bazpk", Kind::Value, 424, 152, 33, 17, ""},
    {"Panel5", Kind::Heading, 472, 8, 145, 17, "Körperliche Attribute"},
    {"figl", Kind::Label, 472, 32, 49, 17, "Figur"}, {"figc", Kind::List, 536, 32, 81, 21, "Normal"},
    {"grol", Kind::Label, 472, 56, 49, 17, "Größe"}, {"grok", Kind::Entry, 536, 56, 81, 21, "Größe"},
    {"gewl", Kind::Label, 472, 80, 49, 17, "Gewicht"}, {"gewk", Kind::Value, 536, 80, 81, 17, ""},
    {"tragl", Kind::Label, 472, 104, 49, 17, "Tragkraft"}, {"tragk", Kind::Value, 536, 104, 81, 17, ""},
    {"altl", Kind::Label, 472, 128, 49, 17, "Alter"}, {"altk", Kind::Value, 536, 128, 81, 17, ""},
    {"Panel6", Kind::Heading, 472, 152, 145, 17, "Klasse zufällig?"},
    {"zufjk", Kind::Radio, 472, 176, 65, 17, "Ja!"}, {"zufnk", Kind::Radio, 544, 176, 73, 17, "Nein!"},
    {"GroupBox1", Kind::Group, 632, 8, 89, 153, "Los geht's"},
    {"Button1", Kind::Button, 640, 24, 73, 33, "Werte..."},
    {"Button2", Kind::Button, 640, 72, 73, 33, "Berechnen"},
    {"Button4", Kind::Button, 640, 120, 73, 33, "Neu"},
    {"Panel2", Kind::Heading, 8, 216, 153, 17, "RZ 1 / 2 / 3 / 4"},
    {"rz1k", Kind::Value, 8, 240, 33, 17, ""},   {"rz2k", Kind::Value, 48, 240, 33, 17, ""},
    {"rz3k", Kind::Value, 88, 240, 33, 17, ""},  {"rz4k", Kind::Value, 128, 240, 33, 17, ""},
    {"Panel10", Kind::Heading, 8, 264, 153, 17, "Anfangs RZ"},
    {"brz1k", Kind::Entry, 8, 288, 33, 21, "0"},  {"brz2k", Kind::Entry, 48, 288, 33, 21, "0"},
    {"brz3k", Kind::Entry, 88, 288, 33, 21, "0"}, {"brz4k", Kind::Entry, 128, 288, 33, 21, "0"},
    {"Panel7", Kind::Heading, 8, 320, 153, 17, "Familie"},
    {"gesl", Kind::Label, 8, 344, 41, 17, "Geschl."}, {"gesk", Kind::List, 64, 344, 97, 21, "männlich"},
    {"schil", Kind::Label, 8, 368, 41, 17, "Schicht"}, {"schik", Kind::List, 64, 368, 97, 21, "niederes Volk"},
    {"geldl", Kind::Label, 8, 392, 41, 17, "Geld"}, {"geldk", Kind::Value, 64, 392, 97, 17, ""},
    {"Panel4", Kind::Heading, 176, 216, 337, 17, "Boni / Anfangswerte"},
    {"bkmzl", Kind::Label, 176, 240, 49, 17, "MKZ"},    {"bmkzk", Kind::Entry, 240, 240, 33, 21, "0"},
    {"bstl", Kind::Label, 176, 264, 49, 17, "ST"},      {"bstk", Kind::Entry, 240, 264, 33, 21, "0"},
    {"bzpl", Kind::Label, 176, 288, 49, 17, "ZP"},      {"bzpk", Kind::Entry, 240, 288, 33, 21, "0"},
    {"binsl", Kind::Label, 176, 312, 49, 17, "A - INS"}, {"binsk", Kind::Entry, 240, 312, 33, 21, "0"},
    {"bbspl", Kind::Label, 176, 336, 49, 17, "BSP"},    {"bbspk", Kind::Entry, 240, 336, 33, 21, "0"},
    {"barz1l", Kind::Label, 176, 360, 49, 17, "RZ1"},   {"barz1k", Kind::Entry, 240, 360, 33, 21, "0"},
    {"barz2l", Kind::Label, 176, 384, 49, 17, "RZ2"},   {"barz2k", Kind::Entry, 240, 384, 33, 21, "0"},
    {"bkkbl", Kind::Label, 296, 240, 49, 17, "KKB"},    {"bkkbk", Kind::Entry, 360, 240, 33, 21, "0"},
    {"bvipl", Kind::Label, 296, 264, 49, 17, "VIP"},    {"bvipk", Kind::Entry, 360, 264, 33, 21, "0"},
    {"Label38", Kind::Label, 296, 288, 49, 17, "KAP+"}, {"bkappk", Kind::Entry, 360, 288, 33, 21, "0"},
    {"bawl", Kind::Label, 296, 312, 49, 17, "AW"},      {"bawk", Kind::Entry, 360, 312, 33, 21, "0"},
    {"bvwl", Kind::Label, 296, 336, 49, 17, "VW"},      {"bvwk", Kind::Entry, 360, 336, 33, 21, "0"},
    {"barz3l", Kind::Label, 296, 360, 49, 17, "RZ3"},   {"barz3k", Kind::Entry, 360, 360, 33, 21, "0"},
    {"barz4l", Kind::Label, 296, 384, 49, 17, "RZ4"},   {"barz4k", Kind::Entry, 360, 384, 33, 21, "0"},
    {"bkfl", Kind::Label, 416, 240, 49, 17, "KF"},      {"bkfk", Kind::Entry, 480, 240, 33, 21, "0"},
    {"bzapl", Kind::Label, 416, 264, 49, 17, "ZAP"},    {"bzapk", Kind::Entry, 480, 264, 33, 21, "0"},
    {"bgewl", Kind::Label, 416, 288, 49, 17, "Gewicht"}, {"bgewk", Kind::Entry, 480, 288, 33, 21, "1"},
    {"bgeldl", Kind::Label, 416, 312, 49, 17, "Geld"},  {"bgeldk", Kind::Entry, 480, 312, 33, 21, "0"},
    {"biwl", Kind::Label, 416, 336, 49, 17, "WaffenIW"}, {"biwk", Kind::Entry, 480, 336, 33, 21, "0"},
    {"Panel9", Kind::Heading, 528, 216, 185, 17, "Klasse des Helden"},
    {"heldtk", Kind::List, 528, 240, 185, 21, "Klasse"},
    {"zakon", Kind::Heading, 528, 272, 185, 17, "Hinweis: Zak?"},
    {"Panel11", Kind::Heading, 528, 296, 185, 17, "Kommentar..."},
    {"Panel8", Kind::Heading, 8, 450, 73, 17, "V. 1. 26."},
    {"Image1", Kind::Picture, 568, 392, 161, 76, ""},
    {"Label1", Kind::Label, 536, 448, 17, 16, ""},
    {"Button5", Kind::Button, 113, 464, 0, 25, "Button5"},
    {"Button6", Kind::Button, 176, 432, 1, 1, "Button6"},
};

// Pairs the program fixture with one table row as parameter. Each row becomes a test of its own
// with its own start of the program, so one misplaced widget neither hides the others nor stops
// their checks.
class MainWindowLayout : public ProgramTest, public ::testing::WithParamInterface<Element> {};

// Checks what holds for every kind first, existence and geometry, and then branches by kind. In
// each branch a cast to the expected Qt class comes before the text, so a widget of the wrong
// class is reported as such.
TEST_P(MainWindowLayout, ElementStandsWhereDesigned)
{
    // The tests in this file call start() before they touch f1 or send input.
    start();
    const Element& e = GetParam();
    // findChild searches the whole tree below the client area, so a widget is found however deeply
    // it is nested. The object names are ASCII, which makes Latin-1 sufficient here, unlike for
    // the captions below.
    QWidget* w = f1->Client()->findChild<QWidget*>(QString::fromLatin1(e.name));
    // An assertion rather than an expectation: the lines below dereference w, so the test has to
    // end here if nothing was found.
    ASSERT_NE(w, nullptr) << e.name;
    // geometry() is relative to the widget's direct parent. Button1 is listed at 640, 24 although
    // it lies within GroupBox1 at 632, 8; making it a child of the box would turn its position
    // into 8, 16 and fail here.
    EXPECT_EQ(w->geometry(), QRect(e.x, e.y, e.w, e.h));
    const QString text = QString::fromUtf8(e.text);
    switch (e.kind) {
    case Kind::Label: {
        // qobject_cast gives null for a widget of another class, which the assertion turns into a
        // failure before the pointer is used.
        auto* l = qobject_cast<QLabel*>(w);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), text);
        EXPECT_EQ(l->alignment(), Qt::AlignCenter);
        EXPECT_EQ(l->frameShape(), QFrame::NoFrame);
        // A label with a caption has a green background.
        EXPECT_EQ(l->autoFillBackground(), !text.isEmpty());
        // Label1 is the one Label row without a caption. It must not fill its background, so there
        // is no colour to compare for it.
        if (!text.isEmpty()) {
            EXPECT_EQ(l->palette().color(QPalette::Window), QColor(0, 128, 0));
        }
        break;
    }
    case Kind::Heading:
    case Kind::Value: {
        auto* p = qobject_cast<QLabel*>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text(), text);
        // The frame is what tells the two kinds apart: headings stand out, value panels are sunk
        // in.
        EXPECT_EQ(p->frameShadow(), e.kind == Kind::Heading ? QFrame::Raised : QFrame::Sunken);
        // Neither kind may take the focus; otherwise it could turn up as an additional stop in the
        // Tab order tested below.
        EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
        break;
    }
    case Kind::Entry: {
        auto* edit = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), text);
        break;
    }
    case Kind::List: {
        auto* box = qobject_cast<QComboBox*>(w);
        ASSERT_NE(box, nullptr);
        // Being editable is what lets a list show a start text that is not a selected entry, such
        // as "Klasse" in heldtk.
        EXPECT_TRUE(box->isEditable());
        EXPECT_EQ(box->currentText(), text);
        break;
    }
    case Kind::Radio:
        ASSERT_NE(qobject_cast<QRadioButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QRadioButton*>(w)->text(), text);
        break;
    case Kind::Button:
        ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(w)->text(), text);
        break;
    case Kind::Group:
        ASSERT_NE(qobject_cast<QGroupBox*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QGroupBox*>(w)->title(), text);
        break;
    // Position and size were compared before the switch. The size of the loaded picture is checked
    // in FrameMenuAndFocusAtFirstShow.
    case Kind::Picture:
        break;
    }
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as Element. Without it a failing row would be printed as raw bytes.
void PrintTo(const Element& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// The last argument names each test after its row, so a failure reads ".../aussk" instead of
// ".../2". GoogleTest rejects duplicate names when it registers the tests.
INSTANTIATE_TEST_SUITE_P(Elements, MainWindowLayout, ::testing::ValuesIn(kLayout),
                         [](const auto& info) { return std::string(info.param.name); });

using MainWindow = ProgramTest;

// Checks the state right after start() and before any input: window frame, focus, visible windows,
// menu texts and shortcut keys.
TEST_F(MainWindow, FrameMenuAndFocusAtFirstShow)
{
    start();
    EXPECT_EQ(f1->windowTitle(), QStringLiteral("Kelderon - Vuravurivuvuv"));
    EXPECT_EQ(f1->Client()->size(), QSize(733, 474));
    EXPECT_FALSE(f1->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f1->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The window cannot be resized.
    EXPECT_EQ(f1->minimumSize(), f1->maximumSize());
    // This is also where the Tab order test begins its round.
    EXPECT_EQ(QApplication::focusWidget(), f1->aussk);
    EXPECT_EQ(app->Title(), "Kldzurez");
    // The four windows exist; only the main window is visible.
    EXPECT_TRUE(Form2 && Form3 && Form4);
    EXPECT_FALSE(Form2->isVisible() || Form3->isVisible() || Form4->isVisible());
    // isHidden() tells whether the widget was explicitly hidden, not whether it can be seen.
    // Button5 has a width of 0 and still has to count as shown, because a hidden widget could not
    // take the focus or answer the keyboard.
    EXPECT_FALSE(f1->Button5->isHidden());
    // The picture keeps its own width of 165 although the widget is 161 wide.
    EXPECT_EQ(f1->Image1->Picture().size(), QSize(165, 76));

    // Menu: entries, access keys, separators and order.
    QStringList bar;
    // A separator has no text, so it is written as "-". That makes its place in the menu part of
    // the compared string.
    for (QAction* a : f1->menuBar()->actions()) bar << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(joined(bar), "&Datei,&Talente,&Hilfe,-,&Exit");
    QStringList datei;
    for (QAction* a : f1->Datei1->Submenu()->actions()) datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(joined(datei), "&Speichern,&Laden,&Drucken...,Als &PDF speichern...,Als &Text kopieren,-,&Berechnen,&Neu,-,"
                             "&Rückgängig,&Wiederherstellen,-,Zuletzt &geöffnet,&Zuletzt bearbeitet,Frühere &Fassungen...");
    QStringList hilfe;
    // No separator is expected here, so none is translated; one would show up as an empty entry,
    // that is, as an extra comma.
    for (QAction* a : f1->Hilfe1->Submenu()->actions()) hilfe << a->text();
    EXPECT_EQ(joined(hilfe), "Ü&ber...,H&ilfe");
    // Only undo and redo and the desktop's keys for saving, loading, printing,
    // the program's end and the help have shortcut keys.
    const QList<QAction*> withKeys = {f1->Rueckgaengig1->Action(), f1->Wiederherstellen1->Action(),
                                      f1->Speichern1->Action(),    f1->Laden1->Action(),
                                      f1->Drucken1->Action(),      f1->Exit1->Action(),
                                      f1->Hilfe2->Action()};
    // The search covers all actions in the object tree below the menu bar, not just its top-level
    // entries. An action that gains a shortcut must be added to withKeys, or it fails here.
    for (QAction* a : f1->menuBar()->findChildren<QAction*>())
        if (!withKeys.contains(a)) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    // Comparing the complete list also catches an additional key, which shortcut() alone would not
    // show, as it returns just the first.
    EXPECT_EQ(f1->Speichern1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+S"))});
    EXPECT_EQ(f1->Laden1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+O"))});
    EXPECT_EQ(f1->Drucken1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+P"))});
    EXPECT_EQ(f1->Exit1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Q"))});
    EXPECT_EQ(f1->Hilfe2->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("F1"))});
    EXPECT_EQ(f1->Rueckgaengig1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    // The order matters: the first sequence is the primary one, which shortcut() returns, and the
    // second is an alternative.
    EXPECT_EQ(f1->Wiederherstellen1->Action()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
}

// Compares the sheet read back from the widgets with the one the program defines as its start,
// then looks at what the sheet comparison may not show: list indices, the radio button and the
// flags kept outside the window.
TEST_F(MainWindow, StartSheetFromTheWidgets)
{
    start();
    const kld::SheetControls shown = f1->readControls();
    EXPECT_EQ(shown, kld::startSheet());
    // Indices count from 0, so "Normal" is the second entry of figc.
    EXPECT_EQ(f1->figc->ItemIndex(), 1);
    EXPECT_EQ(f1->gesk->ItemIndex(), 0);
    // An index of -1 means that no entry is selected: "niederes Volk" is just text in the edit
    // field. The same goes for "Klasse" in heldtk, whereas figc and gesk start with a real
    // selection.
    EXPECT_EQ(f1->schik->ItemIndex(), -1);
    EXPECT_EQ(f1->schik->Text(), "niederes Volk");
    EXPECT_EQ(f1->heldtk->ItemIndex(), -1);
    EXPECT_EQ(f1->heldtk->Text(), "Klasse");
    EXPECT_EQ(f1->heldtk->count(), 41);
    EXPECT_TRUE(f1->zufjk->Checked());
    // These flags are not reached through f1, so they would also fail here if results of an
    // earlier test in the same process were still standing.
    EXPECT_FALSE(KldU4::werte.berechnet);
    EXPECT_FALSE(KldU4::werte.talente);
    EXPECT_FALSE(KldU3::tal.talgesetzt);
    // Every value panel is empty at start.
    for (int i = 0; i < kld::kValuePanelCount; ++i)
        EXPECT_EQ(f1->panel(static_cast<kld::Panel>(i))->Caption(), "") << kld::name(static_cast<kld::Panel>(i));
}

TEST_F(MainWindow, AccessibleNamesFollowTheLabels)
{
    start();
    EXPECT_EQ(f1->aussk->accessibleName(), QStringLiteral("AUSS"));
    // The label beside this field is named Label38, so the accessible name has to come from the
    // caption and not from a similar widget name.
    EXPECT_EQ(f1->bkappk->accessibleName(), QStringLiteral("KAP+"));
    EXPECT_EQ(f1->mawk->accessibleName(), QStringLiteral("Anz. AW"));
    EXPECT_EQ(f1->schik->accessibleName(), QStringLiteral("Schicht"));
    // The four start fields share the heading "Anfangs RZ" and have no labels of their own; the
    // number keeps them apart for a screen reader.
    EXPECT_EQ(f1->brz3k->accessibleName(), QStringLiteral("Anfangs RZ 3"));
}

// The names of the widgets that Tab visits from aussk until it comes back.
QStringList tabCycle(QWidget* start, int maxSteps = 60)
{
    QStringList names;
    // The focus change is processed before the loop reads the focus widget; otherwise the round
    // could begin at the wrong place.
    start->setFocus(Qt::TabFocusReason);
    processEvents();
    // The limit ends the loop if Tab never returns to the start. The expected round has 43 stops,
    // so 60 leaves room for additional ones to appear in the failure message.
    for (int i = 0; i < maxSteps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) break;
        // The entry field inside an editable list stands for the list.
        QWidget* owner = qobject_cast<QComboBox*>(focus->parentWidget()) ? focus->parentWidget() : focus;
        // The first step stands on the start widget itself, so the check for having come back
        // begins with the second.
        if (i > 0 && owner == start) break;
        names << owner->objectName();
        // The key goes to the widget that has the focus, which may be the inner entry field, while
        // the name recorded is that of the list.
        QTest::keyClick(focus, Qt::Key_Tab);
        processEvents();
    }
    return names;
}

// Walks the complete round twice, once for each selected radio button, because the selection
// changes both which of the two is a stop and where it comes.
TEST_F(MainWindow, TabOrderWithEitherRadioButtonSelected)
{
    start();
    // The order follows the groups on the form. The first values run down their column, while the
    // bonus fields run across: bmkzk, bkkbk and bkfk share a row. barz1k to barz4k then go by
    // number. Value panels are absent because they take no focus.
    const QStringList fields = {"aussk", "klk", "weik", "takk", "auk", "kkk", "gek", "ztk", "bbek", "figc", "grok",
                                "brz1k", "brz2k", "brz3k", "brz4k", "bmkzk", "bkkbk", "bkfk", "bstk", "bvipk",
                                "bzapk", "bzpk", "bkappk", "bgewk", "binsk", "bawk", "bgeldk", "bbspk", "bvwk",
                                "biwk", "barz1k", "barz2k", "barz3k", "barz4k", "gesk", "schik", "heldtk"};
    // Button5 and Button6 are 0 and 1 pixel wide but remain stops in the Tab order.
    const QStringList buttons = {"Button1", "Button2", "Button4", "Button5", "Button6"};
    // Within a group of radio buttons Tab stops at the selected one, so zufnk is missing here and
    // zufjk is missing below.
    EXPECT_EQ(joined(tabCycle(f1->aussk)), joined(fields + QStringList{"zufjk"} + buttons));

    // With "Nein!" selected the radio button is the last stop, after Button6.
    f1->zufnk->SetChecked(true);
    EXPECT_EQ(joined(tabCycle(f1->aussk)), joined(fields + buttons + QStringList{"zufnk"}));
}

// An arrow key in a radio group moves the focus and the selection together; both are checked on
// the way down.
TEST_F(MainWindow, ArrowKeysMoveBetweenTheRadioButtons)
{
    start();
    f1->zufjk->setFocus();
    processEvents();
    QTest::keyClick(f1->zufjk, Qt::Key_Down);
    EXPECT_TRUE(f1->zufnk->Checked());
    EXPECT_EQ(QApplication::focusWidget(), f1->zufnk);
    QTest::keyClick(f1->zufnk, Qt::Key_Up);
    EXPECT_TRUE(f1->zufjk->Checked());
}

// The recorded boxes add up during the test, so each count includes the earlier ones: one after
// Return, two after the keypad's Enter, and still two after the three presses with a modifier.
TEST_F(MainWindow, EnterCalculatesEscRollsButOnlyWithoutModifiers)
{
    start();
    // Enter in an entry field runs "Berechnen", which refuses the start sheet.
    QTest::keyClick(f1->aussk, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Eingabe erwartet!"});
    // The keypad's Enter carries KeypadModifier by itself. It must not be treated like Shift, Ctrl
    // or Alt, or that key would do nothing.
    QTest::keyClick(f1->grok, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    // With Shift, Ctrl or Alt held, neither key does anything.
    for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        QTest::keyClick(f1->aussk, Qt::Key_Return, m);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    QTest::keyClick(f1->aussk, Qt::Key_Escape, Qt::ShiftModifier);
    // The age panel is empty at the start, so it shows whether the values were rolled: still empty
    // after Shift+Esc, filled after plain Esc.
    EXPECT_EQ(f1->altk->Caption(), "");

    // Esc runs "Werte...": the age panel gets a value.
    QTest::keyClick(f1->aussk, Qt::Key_Escape);
    // Which value appears is left open; it just must not be empty.
    EXPECT_NE(f1->altk->Caption(), "");
}

TEST_F(MainWindow, EnterOrSpaceOnAFocusedButtonClicksThatButton)
{
    start();
    // Any value other than the start value "12" will do; it makes the reset by "Neu" visible.
    f1->aussk->SetText("20");
    f1->Button4->setFocus();
    processEvents();
    QTest::keyClick(f1->Button4, Qt::Key_Return);
    EXPECT_EQ(f1->aussk->Text(), "12"); // "Neu", not "Berechnen"
    // No box at all also means that "Neu" resets the changed sheet without asking first.
    EXPECT_TRUE(dialogs.boxes.empty());

    // The invisible buttons answer Space: greeting box, then credit box.
    f1->Button5->setFocus();
    processEvents();
    QTest::keyClick(f1->Button5, Qt::Key_Space);
    f1->Button6->setFocus();
    processEvents();
    QTest::keyClick(f1->Button6, Qt::Key_Space);
    // Asserted before the boxes are accessed by index, since a missing one would put boxes[1] out
    // of range.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Ein kleiner Gruß am Rande");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Exclamation);
    EXPECT_NE(dialogs.boxes[1].caption, dialogs.boxes[0].caption);
}

// trigger() runs a menu command without opening the menu. The results are those of the buttons:
// the refusal box of "Berechnen" and the reset by "Neu".
TEST_F(MainWindow, MenuCommandsClickTheirButtons)
{
    start();
    f1->Berechnen1->Action()->trigger();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Eingabe erwartet!"});
    f1->klk->SetText("30");
    f1->Neu1->Action()->trigger();
    EXPECT_EQ(f1->klk->Text(), "12");
}

// Runs the real event loop and measures how long it takes to end, because the quit flag alone does
// not tell what ended it.
TEST_F(MainWindow, ClosingTheMainWindowEndsTheProgramWithoutAQuestion)
{
    start();
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&quit] { quit = true; });
    // A changed sheet is the case in which a question before closing could be expected.
    f1->klk->SetText("30");
    // The delay of 0 puts the command into the queue, so it runs once exec() has started.
    // Triggered directly, it would come before there is a loop to end.
    QTimer::singleShot(0, [this] { f1->Exit1->Action()->trigger(); });
    QTimer::singleShot(2000, qApp, &QCoreApplication::quit); // a safety net
    const auto started = std::chrono::steady_clock::now();
    qApp->exec();
    EXPECT_TRUE(quit);
    // The safety net also emits aboutToQuit and so sets the flag. Its 2000 ms lie above this limit
    // of 1500 ms, so a run that it had to end fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each exception has to stay within vcl::dispatch and become one box; one that escaped would end
// the test before the next call. Three boxes therefore show that the program went on after each
// error.
TEST_F(MainWindow, ErrorInAHandlerGoesToTheErrorDisplayAndTheProgramGoesOn)
{
    start();
    vcl::dispatch([] { throw kld::InOutError(2); });
    vcl::dispatch([] { throw kld::ConvertError("x"); });
    vcl::dispatch([] { throw kld::MessageError(""); });
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datei nicht gefunden.");
    // The caption is the application's title, not the "Kelderon - Vuravurivuvuv" of the main
    // window.
    EXPECT_EQ(dialogs.boxes[0].caption, "Kldzurez");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
    EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::Ok);
    // The exception was given just "x"; the sentence around it is the program's own.
    EXPECT_EQ(dialogs.boxes[1].text, "'x' ist kein gültiger Integerwert.");
    // An empty message still brings up a box.
    EXPECT_EQ(dialogs.boxes[2].text, "");
}

TEST_F(MainWindow, PictureAndHiddenAreaShowTheGreetingBoxes)
{
    start();
    // The points are relative to the clicked widget: 80, 40 is near the middle of the 161 x 76
    // picture, and 8, 8 near that of the 17 x 16 label.
    QTest::mouseClick(f1->Image1, Qt::LeftButton, {}, QPoint(80, 40));
    // Label1 has neither caption nor background, so nothing marks the spot, but it still has to
    // receive the click.
    QTest::mouseClick(f1->Label1, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Ein kleiner Gruß am Rande");
    EXPECT_NE(dialogs.boxes[1].caption, "Ein kleiner Gruß am Rande");
}

} // namespace
} // namespace kldtest
