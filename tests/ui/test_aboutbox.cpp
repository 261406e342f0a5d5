// The about box and the two small boxes behind the main window's hidden triggers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

// Checks the about box Form2 in the running program: where its elements stand, how its window
// behaves beside the main window f1, and that each way of closing it only hides it. Every test
// calls start() first, which leaves the box hidden; showAbout() then opens it through the main
// window's command. The greeting and credit boxes are called directly, and their texts are read
// from the requests collected in dialogs.boxes.
enum class Kind { Label, Panel, Button };

struct Element {
    // The widget's object name, by which the test finds it, and also part of the test's name.
    const char* name;
    Kind kind;
    int y, h;
    const char* text; // nullptr: a text of our own that names or reaches the authors
};

// Every element below the frame: all 233 pixels wide at x 8.
const Element kElements[] = {
    {"Panel1", Kind::Panel, 8, 17, "Kld-Zurez"},
    {"Panel2", Kind::Panel, 32, 17, nullptr},
    {"Label1", Kind::Label, 64, 17, "Für Informationen zu diesem kleinen Proggi "},
    {"Label2", Kind::Label, 80, 17, "wenden Sie sich bitte an mich. Ich bin unter"},
    {"Label3", Kind::Label, 96, 17, "der folgenden E-Mail Adresse erreichbar:"},
    {"Panel3", Kind::Panel, 120, 17, nullptr},
    {"Label4", Kind::Label, 152, 17, nullptr},
    {"Label5", Kind::Label, 168, 13, nullptr},
    {"Panel4", Kind::Panel, 192, 17, nullptr},
    {"Label6", Kind::Label, 216, 13, nullptr},
    {"Button1", Kind::Button, 248, 25, "Ok, alles klar!"},
};

class AboutBoxLayout : public ProgramTest, public ::testing::WithParamInterface<Element> {};

TEST_P(AboutBoxLayout, ElementStandsWhereDesignedAndItsTextFits)
{
    start();
    const Element& e = GetParam();
    // Looked up by object name in the client area, so renaming a widget in the form breaks its row
    // here.
    QWidget* w = Form2->Client()->findChild<QWidget*>(QString::fromLatin1(e.name));
    ASSERT_NE(w, nullptr) << e.name;
    EXPECT_EQ(w->geometry(), QRect(8, e.y, 233, e.h));

    QString text;
    // Pixels the text may take up. For a button that is its width less 8, so 233 leaves 225; for a
    // label or panel it is the contents rectangle, which leaves out the frame.
    int room = 0;
    if (e.kind == Kind::Button) {
        auto* b = qobject_cast<QPushButton*>(w);
        ASSERT_NE(b, nullptr);
        text = b->text();
        room = b->width() - 8;
    } else {
        auto* l = qobject_cast<QLabel*>(w);
        ASSERT_NE(l, nullptr);
        text = l->text();
        room = l->contentsRect().width();
        EXPECT_EQ(l->alignment(), Qt::AlignCenter);
        EXPECT_EQ(l->focusPolicy(), Qt::NoFocus);
        if (e.kind == Kind::Label) {
            // On the window's background, without a frame.
            EXPECT_EQ(l->frameShape(), QFrame::NoFrame);
            EXPECT_FALSE(l->autoFillBackground());
        } else {
            EXPECT_EQ(l->frameShadow(), QFrame::Raised);
            // Only the name panel has the second, inner bevel.
            EXPECT_EQ(l->lineWidth(), std::string(e.name) == "Panel1" ? 2 : 1);
        }
    }
    // Rows without a fixed text only have to show something other than blanks.
    if (e.text) {
        EXPECT_EQ(text, QString::fromUtf8(e.text));
    } else {
        EXPECT_FALSE(text.trimmed().isEmpty());
    }
    // Readable and uncut in the window's 8 point font.
    EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text.trimmed()), room) << text.toStdString();
    // The tightest rows are Label5 and Label6 with 13 pixels, so a font taller than that fails
    // there first.
    EXPECT_LE(QFontMetrics(w->font()).height(), e.h);
}

void PrintTo(const Element& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(AboutElements, AboutBoxLayout, ::testing::ValuesIn(kElements),
                         [](const auto& info) { return std::string(info.param.name); });

class AboutBox : public ProgramTest {
protected:
    // Triggers the command's action directly, with no menu to open, then handles pending events so
    // that visibility, focus and activation are up to date when the caller checks them.
    void showAbout()
    {
        f1->ber1->Action()->trigger();
        processEvents();
    }
};

// The layout test accepts any text that is not blank for these two elements, so what they contain
// is checked here. The domain is one reserved for examples.
TEST_F(AboutBox, TextsOfOurOwnReachNoRealPerson)
{
    start();
    EXPECT_NE(Form2->Panel3->Caption().find("@example.org"), std::string::npos);
    EXPECT_NE(Form2->Label6->Caption().find("example.org"), std::string::npos);
}

TEST_F(AboutBox, DialogFrameOnTopWithTheButtonFocused)
{
    start();
    EXPECT_FALSE(Form2->isVisible());
    showAbout();
    ASSERT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->windowTitle(), QStringLiteral("Hilfe zum Kld-Zurez"));
    // The width is the elements' 233 pixels plus a margin of 8 on each side. The button ends at
    // 248 + 25 = 273, which leaves 7 below it.
    EXPECT_EQ(Form2->Client()->size(), QSize(249, 280));
    EXPECT_EQ(Form2->pos(), QPoint(505, 175));
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize()); // not resizable
    const Qt::WindowFlags flags = Form2->windowFlags();
    // Compared under the type mask because Qt::Dialog includes the bit of Qt::Window; a plain &
    // would also be true for an ordinary window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form2->Bevel1->geometry(), QRect(0, 0, 249, 280));
    EXPECT_EQ(Form2->Bevel1->frameShadow(), QFrame::Sunken);

    // The button is the only tab stop and has the focus.
    QStringList focusable;
    // Collects names rather than a count, so a failure shows which widget became a tab stop.
    for (QWidget* w : Form2->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) focusable << w->objectName();
    EXPECT_EQ(focusable, QStringList{QStringLiteral("Button1")});
    EXPECT_EQ(QApplication::focusWidget(), Form2->Button1);

    // Not modal: the main window still takes input.
    EXPECT_EQ(Form2->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    f1->activateWindow();
    processEvents();
    f1->klk->setFocus();
    // Typing must replace what the field holds; without the selection the digits would be added to
    // it and the comparison with "17" would fail.
    f1->klk->selectAll();
    QTest::keyClicks(f1->klk, "17");
    EXPECT_EQ(f1->klk->Text(), "17");
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(AboutBox, AboutCommandWhileOpenChangesNothing)
{
    start();
    showAbout();
    // Moved away from its opening place at (505, 175), so that a second command that placed the
    // box anew would be noticed.
    Form2->move(300, 120);
    f1->activateWindow();
    processEvents();
    // The check after the second command means something only if the main window really was the
    // active one before it.
    ASSERT_EQ(QApplication::activeWindow(), f1);
    const QPoint pos = Form2->pos();
    showAbout();
    EXPECT_EQ(QApplication::activeWindow(), f1);
    EXPECT_EQ(Form2->pos(), pos);
    EXPECT_TRUE(Form2->isVisible());
}

// The ways to close the about box; each hides it, and it comes back where it was.
struct CloseCase {
    const char* name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*close)(TForm2*);
};

// The first three go through Button1 by mouse or key. The last calls Qt's close(), which sends the
// window a close event as its title bar does.
const CloseCase kCloses[] = {
    {"ClickOnTheButton", [](TForm2* f) { QTest::mouseClick(f->Button1, Qt::LeftButton); }},
    {"EnterOnTheButton", [](TForm2* f) { QTest::keyClick(f->Button1, Qt::Key_Return); }},
    {"SpaceOnTheButton", [](TForm2* f) { QTest::keyClick(f->Button1, Qt::Key_Space); }},
    {"TitleBarClose", [](TForm2* f) { f->close(); }},
};

class AboutBoxClose : public AboutBox, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutBoxClose, HidesTheBoxUntilItIsShownAgain)
{
    start();
    // The second round shows that a box hidden once can be opened and closed again. It uses x 240
    // instead of 200, so a position left over from the first round would not pass.
    for (int round = 0; round < 2; ++round) {
        showAbout();
        ASSERT_TRUE(Form2->isVisible());
        Form2->move(200 + round * 40, 100);
        processEvents();
        const QPoint pos = Form2->pos();
        GetParam().close(Form2);
        processEvents();
        EXPECT_FALSE(Form2->isVisible());
        // Closing the box must not take the main window with it.
        EXPECT_TRUE(f1->isVisible());
        showAbout();
        EXPECT_TRUE(Form2->isVisible());
        EXPECT_EQ(Form2->pos(), pos);
        // Hides the box again so that the next round also starts from a closed one.
        Form2->Close();
        processEvents();
    }
    // None of the ways to close may bring up a message box, such as a question.
    EXPECT_TRUE(dialogs.boxes.empty());
}

void PrintTo(const CloseCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(AboutWays, AboutBoxClose, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

// The texts of the greeting box and the credit box (the triggers themselves are
// tested with the main window).
using AboutGreetingBoxes = ProgramTest;

// Calls both functions directly, greeting first; the order matters because the boxes are told
// apart by their index.
TEST_F(AboutGreetingBoxes, GreetingAsksForErrorReportsByMailAndCreditNamesTheMakers)
{
    start();
    KldU4::gruss();
    KldU4::urheber();
    // Has to stop the test on failure, since the references below would otherwise reach past the
    // end of the list.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const vcl::MessageBoxRequest& greeting = dialogs.boxes[0];
    const vcl::MessageBoxRequest& credit = dialogs.boxes[1];
    for (const auto* box : {&greeting, &credit}) {
        EXPECT_EQ(box->icon, vcl::MsgIcon::Exclamation);
        EXPECT_EQ(box->buttons, vcl::MsgButtons::Ok);
        EXPECT_FALSE(box->caption.empty());
    }
    EXPECT_EQ(greeting.caption, "Ein kleiner Gruß am Rande");
    EXPECT_NE(greeting.text.find("Fehler"), std::string::npos);
    EXPECT_NE(greeting.text.find("E-Mail"), std::string::npos);
    EXPECT_NE(greeting.text.find("@example.org"), std::string::npos);

    EXPECT_NE(credit.caption, greeting.caption);
    EXPECT_EQ(credit.text.find('\n'), std::string::npos); // one line
    EXPECT_NE(credit.text.find("Kld-Zurez-Entwickler"), std::string::npos);
}

} // namespace
} // namespace kldtest
