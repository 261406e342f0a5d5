// Seams between the program's windows, its lists and the desktop, with real
// input on a real X server: the arrow keys after a typed entry, a pick from a
// list's drop-down, and where the keyboard goes when a secondary window closes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <functional>
#include <string>

#include "sheet/heroclasses.h"
#include "support/program_fixture.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

class Seams : public ProgramTest {
protected:
    void startOnDesktop()
    {
        start();
        ASSERT_TRUE(activate(f1)) << "the main window did not become active";
        // Out of the way: a click later on never starts where the pointer
        // already stands.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        settle();
    }
    static QPoint inField(vcl::TComboBox* box) { return box->lineEdit()->geometry().center(); }
    int classIndex(const char* name) const { return f1->heldtk->findText(QString::fromUtf8(name)); }
};

// After typing an entry's exact text, Down and Up step on from that entry,
// not from the list's start.
TEST_F(Seams, ArrowKeysStepOnFromATypedEntry)
{
    startOnDesktop();
    clickAt(f1->heldtk, inField(f1->heldtk));
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->hasFocus(); }));
    key("ctrl+a");
    type("Barbar");
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->Text() == "Barbar"; }));
    EXPECT_EQ(f1->heldtk->ItemIndex(), classIndex("Barbar"));
    key("Down");
    EXPECT_TRUE(waitFor([&] { return f1->heldtk->Text() != "Barbar"; }));
    EXPECT_EQ(f1->heldtk->Text(), "Barde");
    EXPECT_EQ(f1->heldtk->ItemIndex(), classIndex("Barde"));
    EXPECT_EQ(f1->heldtk->lineEdit()->cursorPosition(), 0) << "an entry stepped to shows its start";

    key("ctrl+a");
    type("Druide");
    ASSERT_TRUE(waitFor([&] { return f1->heldtk->Text() == "Druide"; }));
    key("Up");
    EXPECT_TRUE(waitFor([&] { return f1->heldtk->Text() != "Druide"; }));
    EXPECT_EQ(f1->heldtk->Text(), "Diabolist");
    EXPECT_EQ(f1->heldtk->ItemIndex(), classIndex("Diabolist"));
}

// An entry picked from the drop-down is shown from its start while the list
// still has the focus: a long class name shows its beginning, not its end.
// Whether the drop-down was opened by keys or by its arrow, and the entry
// picked by a click or by Enter.
struct PickWay {
    const char* name;
    bool openByArrow;   // a click on the arrow, else Alt+Down
    bool pickByClick;   // a click on the entry, else Down to it and Enter
};

class DropDownPick : public Seams, public testing::WithParamInterface<PickWay> {};

TEST_P(DropDownPick, ShowsThePickedEntryFromItsStart)
{
    startOnDesktop();
    vcl::TComboBox* box = f1->heldtk;
    const int target = classIndex("Herr über den träumenden Geist");
    ASSERT_GE(target, 0);
    clickAt(box, inField(box));
    ASSERT_TRUE(waitFor([&] { return box->hasFocus(); }));
    if (GetParam().openByArrow)
        clickAt(box, QPoint(box->width() - 6, box->height() / 2));
    else
        key("alt+Down");
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(waitFor([&] { return view->isVisible(); })) << "the drop-down did not open";
    const QModelIndex index = box->model()->index(target, box->modelColumn());
    if (GetParam().pickByClick) {
        view->scrollTo(index);
        settle();
        clickAt(view->viewport(), view->visualRect(index).center());
    } else {
        for (int i = 0; i < 60 && view->currentIndex().row() != target; ++i) {
            const int before = view->currentIndex().row();
            key(before < target ? "Down" : "Up");
            waitFor([&] { return view->currentIndex().row() != before; });
        }
        key("Return");
    }
    ASSERT_TRUE(waitFor([&] { return !view->isVisible() && box->ItemIndex() == target; }));
    settle();
    QLineEdit* e = box->lineEdit();
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(e->text(), QString::fromUtf8("Herr über den träumenden Geist"));
    EXPECT_EQ(e->cursorPosition(), 0);
    e->grab();  // lays the text out as it is shown
    EXPECT_LT(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 8)
        << "the field shows the end of the name";
}

INSTANTIATE_TEST_SUITE_P(Ways, DropDownPick,
                         testing::Values(PickWay{"keysThenClick", false, true}, PickWay{"keysThenEnter", false, false},
                                         PickWay{"arrowThenClick", true, true}, PickWay{"arrowThenEnter", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second program's window, to switch to and back from.
class OtherProgram {
public:
    OtherProgram()
    {
        m_process.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("kld-seams-other"),
                                                     QStringLiteral("Ein anderes Programm")});
        m_process.waitForStarted();
        // Once the window manager lists the window it has taken it in and
        // follows a request to activate it.
        id = windowIdByTitle(QStringLiteral("kld-seams-other"));
    }
    ~OtherProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString id;

private:
    QProcess m_process;
};

// The window the X server gives the keyboard to, as the window manager sees it.
// Read over the test's own connection: while the window manager hands the
// activation from a closing window to the next, no window is active, which
// "xdotool getactivewindow" reports as an error.
QString activeWindowId() { return activeWindowOnServer(); }

struct SecondaryWindow {
    const char* name;
    std::function<vcl::TForm*()> open;      // opens it through the main window's menu
    std::function<QWidget*()> typeInto;     // where the user types or reads; nullptr: nothing
};

class FocusAfterClosing : public Seams, public testing::WithParamInterface<SecondaryWindow> {};

// Type or read in a secondary window, switch to another program and back,
// close the window with its "&Exit": the main window is active again, the
// other program's window never had the keyboard in between, and the next key
// goes to the main window.
TEST_P(FocusAfterClosing, MainWindowIsActiveAgain)
{
    startOnDesktop();
    vcl::TForm* window = GetParam().open();
    ASSERT_TRUE(activate(window));
    if (QWidget* w = GetParam().typeInto()) {
        clickAt(w, QPoint(5, 5));
        ASSERT_TRUE(waitFor([&] { return w->hasFocus(); }));
        key("ctrl+a");
        type("7");
    }
    OtherProgram other;
    ASSERT_FALSE(other.id.isEmpty());
    ASSERT_TRUE(activateWindowId(other.id)) << "the other program's window did not become active";
    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == nullptr; }));
    ASSERT_TRUE(activate(window));
    watchFocus(other.id);

    key("alt+e");
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); })) << "\"&Exit\" did not close the window";
    EXPECT_TRUE(waitFor([&] { return f1->isActiveWindow(); })) << "the main window did not become active";
    EXPECT_TRUE(waitFor([&] { return activeWindowId() == QString::number(f1->winId()); }))
        << "the window manager gave the keyboard to " << activeWindowId().toStdString();
    // Straight from the closed window to the main window: the other program,
    // which had the keyboard before, never gets it in between.
    EXPECT_EQ(focusIns(other.id), 0) << "the other program's window had the keyboard for a moment";

    // The next key reaches the main window: Esc rolls new values.
    f1->aussk->SetText("");
    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !f1->aussk->Text().empty(); })) << "Esc did not reach the main window";
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusAfterClosing,
                         testing::Values(
                             SecondaryWindow{"Talente",
                                             [] {
                                                 Form1->Talente1->Click();
                                                 return static_cast<vcl::TForm*>(Form3);
                                             },
                                             [] { return static_cast<QWidget*>(Form3->Edit[0]); }},
                             SecondaryWindow{"Hilfe",
                                             [] {
                                                 Form1->Hilfe2->Click();
                                                 return static_cast<vcl::TForm*>(Form4);
                                             },
                                             [] { return static_cast<QWidget*>(Form4->RichEdit1); }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kldtest
