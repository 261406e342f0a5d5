// The help window: when and from where the help text is read, how it shows,
// and the text area's enter event.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtf/rtfqt.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/form.h"
#include "platform/vcl/richedit.h"

#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

namespace fs = std::filesystem;

const std::string kHelp = "Update V 1.26.txt";

// A sentence from the shipped help text.
const QString kShippedSentence = QStringLiteral("Willkommen! Mit diesem kleinen Programm");

std::string cannotOpenText(const std::string& path) { return "Datei " + path + " kann nicht geöffnet werden."; }

class HelpWindow : public ProgramTest {
protected:
    void showHelp()
    {
        f1->Hilfe2->Action()->trigger();
        processEvents();
    }
    void closeHelp()
    {
        Form4->Exit1->Action()->trigger();
        processEvents();
    }
    QString shown() const { return Form4->RichEdit1->toPlainText(); }
    // The working folder as the system reports it (the temporary folder's name
    // may run through a link).
    std::string realDir() const { return fs::canonical(dir()).string(); }
};

TEST_F(HelpWindow, FrameMenuAndEmptyAreaBeforeTheFirstShowing)
{
    start();
    EXPECT_EQ(Form4->windowTitle(), QStringLiteral("Hilfe"));
    EXPECT_TRUE(Form4->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(Form4->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Form4->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(Form4->minimumSize(), Form4->maximumSize()); // sizeable
    QStringList bar;
    for (QAction* a : Form4->menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, QStringList{QStringLiteral("&Exit")});
    EXPECT_TRUE(Form4->Exit1->Action()->shortcut().isEmpty());

    vcl::TRichEdit* area = find<vcl::TRichEdit>(Form4, "RichEdit1");
    ASSERT_EQ(area, Form4->RichEdit1);
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_TRUE(area->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(area->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(area->textInteractionFlags() & Qt::TextEditable);
    EXPECT_EQ(area->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(shown().isEmpty());

    // The text area is the window's only element that takes the focus.
    QStringList focusable;
    for (QWidget* w : Form4->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) focusable << w->objectName();
    EXPECT_EQ(focusable, QStringList{QStringLiteral("RichEdit1")});
}

TEST_F(HelpWindow, FirstShowingLoadsTheShippedText)
{
    start();
    showHelp();
    ASSERT_TRUE(Form4->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    EXPECT_EQ(QApplication::focusWidget(), Form4->RichEdit1);
    EXPECT_TRUE(shown().contains(kShippedSentence));
    EXPECT_EQ(KldU5::verz, realDir());
    // At its designed place, moved left only as far as the screen (800 pixels
    // wide offscreen) needs.
    const QRect area = Form4->screen()->availableGeometry();
    EXPECT_EQ(Form4->pos(), QPoint(std::min(391, area.right() + 1 - Form4->frameGeometry().width()), 187));
    EXPECT_TRUE(area.contains(Form4->frameGeometry()));
    // The rich text keeps its formatting: a centred, bold title.
    const QTextBlock first = Form4->RichEdit1->document()->firstBlock();
    EXPECT_EQ(first.text(), QStringLiteral("Kld-Zurez"));
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // The area shows the start of the text.
    EXPECT_EQ(Form4->RichEdit1->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Form4->RichEdit1->textCursor().position(), 0);
}

TEST_F(HelpWindow, AreaFillsTheClientAreaAndWrapsLines)
{
    start();
    showHelp();
    for (const QSize size : {QSize(300, 200), QSize(700, 600)}) {
        Form4->resize(size);
        processEvents();
        EXPECT_EQ(Form4->RichEdit1->geometry(), Form4->Client()->rect());
        // Lines wrap at the area's width: nothing to scroll sideways.
        EXPECT_EQ(Form4->RichEdit1->horizontalScrollBar()->maximum(), 0);
    }
}

// The height of the help text is measured in the narrowest text area; the
// window cannot be made narrower than that, scroll bar shown.
TEST_F(HelpWindow, TextAreaNeverNarrowerThanTheHeightIsMeasuredFor)
{
    start();
    showHelp();
    Form4->resize(100, 300);
    processEvents();
    EXPECT_GE(Form4->width(), Form4->minimumWidth());
    Form4->RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    processEvents();
    EXPECT_GE(Form4->RichEdit1->viewport()->width(), kld::rtf::kNarrowText);
    EXPECT_GE(Form4->RichEdit1->document()->textWidth(), kld::rtf::kNarrowText);
}

TEST_F(HelpWindow, TheUserCanSelectButNotChangeTheText)
{
    start();
    showHelp();
    const QString before = shown();
    vcl::TRichEdit* area = Form4->RichEdit1;
    QTest::keyClicks(area, "xyz");
    QTest::keyClick(area, Qt::Key_Delete);
    QTest::keyClick(area, Qt::Key_Backspace);
    QTest::keyClick(area, Qt::Key_Return);
    EXPECT_EQ(shown(), before);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(area->textCursor().selectedText().size(), area->document()->characterCount() - 1);
}

TEST_F(HelpWindow, TextIsReadOnceAndStaysThroughHidingAndWindowSwitches)
{
    start();
    showHelp();
    const QString first = shown();
    ASSERT_TRUE(first.contains(kShippedSentence));
    writeFile(kHelp, "Eine neue Fassung der Hilfe");

    QTest::keyClick(Form4->RichEdit1, Qt::Key_Tab); // the focus stays in the only element
    f1->activateWindow();
    processEvents();
    Form4->activateWindow();
    processEvents();
    closeHelp();
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(shown(), first); // kept while hidden
    showHelp();
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Form4->RichEdit1);
    EXPECT_EQ(shown(), first);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(HelpWindow, ReopenedWhereAndAsLargeAsItWasWhenHidden)
{
    start();
    showHelp();
    Form4->move(120, 90);
    Form4->resize(400, 300);
    processEvents();
    const QRect before = Form4->geometry();
    Form4->close(); // the title bar's close button
    processEvents();
    EXPECT_FALSE(Form4->isVisible());
    showHelp();
    EXPECT_EQ(Form4->geometry(), before);
}

TEST_F(HelpWindow, HelpCommandWhileOpenChangesNothing)
{
    start();
    showHelp();
    Form4->move(150, 160);
    f1->activateWindow(); // the help window now lies behind the main window
    processEvents();
    ASSERT_EQ(QApplication::activeWindow(), f1);
    const QPoint pos = Form4->pos();
    writeFile(kHelp, "Eine neue Fassung der Hilfe");
    showHelp();
    EXPECT_EQ(QApplication::activeWindow(), f1);
    EXPECT_EQ(Form4->pos(), pos);
    EXPECT_TRUE(shown().contains(kShippedSentence));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A help file that cannot be loaded: one error box at the first showing and
// never a second try in the same run, even once the file is there.
struct FailureCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool cannotOpen; // else the load itself fails
};

const FailureCase kFailures[] = {
    {"Missing", [](const std::string& p) { fs::remove(p); }, true},
    {"Folder",
     [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
     },
     true},
    {"Pipe",
     [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
     },
     true},
    {"LargerThanAnyHelpText",
     [](const std::string& p) { fs::resize_file(p, KldU5::kMaxHelpBytes + 1); }, false},
};

class HelpWindowFailure : public HelpWindow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HelpWindowFailure, OneErrorBoxAndNoSecondTry)
{
    const FailureCase& c = GetParam();
    c.make(path(kHelp));
    start();
    showHelp();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string expected =
        c.cannotOpen ? cannotOpenText(realDir() + "/" + kHelp) : "Das Laden des Streams ist mißlungen.";
    EXPECT_EQ(dialogs.boxes[0].text, expected);
    EXPECT_EQ(dialogs.boxes[0].caption, "Kldzurez");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
    EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::Ok);
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_TRUE(shown().isEmpty());

    closeHelp();
    fs::remove_all(path(kHelp));
    writeFile(kHelp, "Jetzt ist die Hilfe da");
    showHelp();
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

void PrintTo(const FailureCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(HelpFiles, HelpWindowFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpWindow, RootFolderGivesADoubledSeparator)
{
    if (kld::fileExists("/" + kHelp)) GTEST_SKIP() << "a help text lies in the root folder";
    start();
    ASSERT_EQ(::chdir("/"), 0);
    showHelp();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, cannotOpenText("//" + kHelp));
    EXPECT_EQ(KldU5::verz, "/");
}

// How the content of the help file shows.
struct TextCase {
    const char* name;
    std::string bytes;
    const char* shown; // the document's text, blocks joined by line feeds
    bool plain;
};

const TextCase kTexts[] = {
    {"PlainUtf8WithEveryLineEnd", "eins\r\nzwei\rdrei\nÄrger über Öl\r\n", "eins\nzwei\ndrei\nÄrger über Öl", true},
    {"PlainWindows1252", "Gr\xF6\xDF" "e\r\nMa\xDF und \x84Zitat\x93", "Größe\nMaß und „Zitat“", true},
    {"PlainEmpty", "", "", true},
    {"RichText", "{\\rtf1\\ansi {\\b Fett} und normal\\par zweite Zeile}", "Fett und normal\nzweite Zeile", false},
};

class HelpText : public HelpWindow, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HelpText, ShowsAsWritten)
{
    const TextCase& c = GetParam();
    writeFile(kHelp, c.bytes);
    start();
    showHelp();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(shown(), QString::fromUtf8(c.shown));

    QTextDocument* doc = Form4->RichEdit1->document();
    bool anyFormat = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            anyFormat = anyFormat || f.hasProperty(QTextFormat::FontPointSize) ||
                        f.hasProperty(QTextFormat::FontFamilies) || f.fontWeight() == QFont::Bold;
        }
    }
    if (c.plain) {
        // Plain text shows in the window's font.
        EXPECT_FALSE(anyFormat);
        EXPECT_EQ(doc->defaultFont().family(), Form4->font().family());
        EXPECT_EQ(doc->defaultFont().pixelSize(), Form4->font().pixelSize());
    } else {
        EXPECT_TRUE(anyFormat);
    }
}

void PrintTo(const TextCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(HelpContents, HelpText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// The working folder at the first showing decides which help text is read; a
// confirmed file dialog leaves it at the chosen file's folder.
enum class Dialog { Open, Save, Pdf };

struct FolderCase {
    const char* name;
    Dialog dialog;
    std::optional<std::string> file;  // the answer, relative to the test's folder; none cancels
    const char* expected;
};

const FolderCase kFolders[] = {
    {"OpenDialogConfirmed", Dialog::Open, "anderswo/held.kld", "Hilfe aus dem anderen Ordner"},
    {"SaveDialogConfirmed", Dialog::Save, "anderswo/neu", "Hilfe aus dem anderen Ordner"},
    {"OpenDialogCancelled", Dialog::Open, std::nullopt, "Willkommen!"},
    // A PDF written elsewhere is no save of the hero: the help text stays.
    {"PdfDialogConfirmed", Dialog::Pdf, "anderswo/bogen", "Willkommen!"},
};

class HelpWorkingFolder : public HelpWindow, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(HelpWorkingFolder, DecidesWhichTextIsRead)
{
    const FolderCase& c = GetParam();
    writeFile("anderswo/" + kHelp, "Hilfe aus dem anderen Ordner");
    start();
    dialogs.files.push_back(c.file ? std::optional<std::string>(path(*c.file)) : std::nullopt);
    vcl::TFileDialog& dialog = c.dialog == Dialog::Open   ? static_cast<vcl::TFileDialog&>(f1->OpenDialog1)
                               : c.dialog == Dialog::Save ? static_cast<vcl::TFileDialog&>(f1->SaveDialog1)
                                                          : static_cast<vcl::TFileDialog&>(f1->SaveDialog2);
    EXPECT_EQ(dialog.Execute(), c.file.has_value());
    showHelp();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(shown().contains(QString::fromUtf8(c.expected))) << shown().left(80).toStdString();
}

void PrintTo(const FolderCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(HelpDialogs, HelpWorkingFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The text area's enter event on its own, in a window with a second element.
class HelpRichEditEnter : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<vcl::TForm>();
        window->SetClientSize(300, 200);
        area = new vcl::TRichEdit(window->Client(), "area", 0, 0, 300, 150);
        edit = new QLineEdit(window->Client());
        edit->setGeometry(0, 160, 300, 21);
        area->OnEnter = [this] { ++enters; };
        other = std::make_unique<vcl::TForm>();
        other->SetClientSize(100, 100);
    }
    void TearDown() override
    {
        window.reset();
        other.reset();
        processEvents();
    }
    std::unique_ptr<vcl::TForm> window, other;
    vcl::TRichEdit* area = nullptr;
    QLineEdit* edit = nullptr;
    int enters = 0;
};

TEST_F(HelpRichEditEnter, RunsWhenTheFocusComesFromElsewhereInTheWindow)
{
    // The first showing gives the focus to the first element: entering.
    window->show();
    window->activateWindow();
    processEvents();
    ASSERT_EQ(QApplication::focusWidget(), area);
    EXPECT_EQ(enters, 1);

    // Another window and back, closing (hiding) and showing: the focus returns, no entering.
    other->show();
    other->activateWindow();
    processEvents();
    window->activateWindow();
    processEvents();
    window->close();
    processEvents();
    window->show();
    window->activateWindow();
    processEvents();
    EXPECT_EQ(QApplication::focusWidget(), area);
    EXPECT_EQ(enters, 1);

    // Clicking into the area that has the focus is no entering either.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    processEvents();
    EXPECT_EQ(enters, 1);

    // Away to the other element of the same window and back: entering.
    QTest::keyClick(area, Qt::Key_Tab);
    processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    processEvents();
    EXPECT_EQ(QApplication::focusWidget(), area);
    EXPECT_EQ(enters, 2);
}

TEST_F(HelpRichEditEnter, ErrorsOfTheHandlerGoToTheErrorDisplay)
{
    ScriptedDialogs dialogs;
    area->OnEnter = [] { throw kld::MessageError("Datei x kann nicht geöffnet werden"); };
    window->show();
    window->activateWindow();
    processEvents();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datei x kann nicht geöffnet werden.");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
}

} // namespace
} // namespace kldtest
