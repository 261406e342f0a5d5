// The main window's habits as a desktop program: the title that names the hero
// and marks unsaved changes, the folder where the file dialogs start, and the
// desktop's keys shown in the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/sheethistory.h"
#include "platform/vcl/germantexts.h"
#include "platform/vcl/ownframe.h"
#include "support/program_fixture.h"

namespace kldtest {
namespace {

class HeroTitle : public SheetCommandTest {
protected:
    QString title() const { return f1->windowTitle(); }
    bool modified() const { return f1->isWindowModified(); }
    // A new run, started in the test's folder again.
    void restart()
    {
        ASSERT_EQ(::chdir(dir().c_str()), 0);
        app.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        processEvents();
        start();
    }
};

const QString kCaption = QStringLiteral("Kelderon - Vuravurivuvuv");

// Without a hero the title is the window's own caption; a save and a load name
// the hero's file, and every change since marks it, until an undo brings the
// saved sheet back.
TEST_F(HeroTitle, NamesTheHeroAndMarksUnsavedChanges)
{
    start();
    EXPECT_EQ(title(), kCaption);
    EXPECT_FALSE(modified());
    fillAndCalculate();
    EXPECT_EQ(title(), kCaption) << "a sheet without a file names none";
    EXPECT_FALSE(modified());

    std::filesystem::create_directories(path("helden"));
    save(path("helden/Cyra.kld"));
    EXPECT_EQ(title(), QStringLiteral("Cyra.kld[*] - ") + kCaption);
    EXPECT_FALSE(modified());

    // Typing, a step, and the talents window's boxes are all changes.
    f1->bbek->end(false);
    QTest::keyClicks(f1->bbek, "3");
    EXPECT_TRUE(modified());
    f1->Rueckgaengig1->Click();
    EXPECT_FALSE(modified()) << "undo brought the saved sheet back";
    f1->Button1->Click();
    EXPECT_TRUE(modified());
    f1->Rueckgaengig1->Click();
    EXPECT_FALSE(modified());
    f1->Talente1->Click();
    Form3->Edit[2]->selectAll();
    QTest::keyClicks(Form3->Edit[2], "7");
    EXPECT_TRUE(modified());
    dialogs.answers.push_back(vcl::MsgResult::Yes); // replace the file
    save(path("helden/Cyra.kld"));
    EXPECT_FALSE(modified()) << "saved again";
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Datei überschreiben?"});
    dialogs.boxes.clear();

    // Another hero loaded: its name; undoing the load names the first again,
    // unchanged since its save.
    f1->Button4->Click();
    fillAndCalculate();
    save(path("Bor.kld"));
    load(path("helden/Cyra.kld"));
    EXPECT_EQ(title(), QStringLiteral("Cyra.kld[*] - ") + kCaption);
    EXPECT_FALSE(modified());
    f1->Rueckgaengig1->Click();
    EXPECT_EQ(title(), QStringLiteral("Bor.kld[*] - ") + kCaption);
    EXPECT_FALSE(modified());
    f1->Button4->Click(); // "Neu": the file stays named, the sheet is changed
    EXPECT_EQ(title(), QStringLiteral("Bor.kld[*] - ") + kCaption);
    EXPECT_TRUE(modified());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

// A file whose name holds Qt's mark shows that name as it is.
TEST_F(HeroTitle, AFileNameWithTheMarkItself)
{
    start();
    fillAndCalculate();
    save(path("a[*]b.kld"));
    EXPECT_EQ(title(), QStringLiteral("a[*][*]b.kld[*] - ") + kCaption);
    f1->Button1->Click();
    ASSERT_TRUE(modified());
    // What the window system shows: Qt puts the mark in place of the last one.
    EXPECT_EQ(f1->windowHandle() ? f1->windowHandle()->title() : QString(), QStringLiteral("a[*]b.kld* - ") + kCaption);
    // The frame the program draws itself (on Wayland) shows the same.
    auto* frame = new vcl::OwnFrame(f1, true);
    frame->setGeometry(f1->rect());
    EXPECT_EQ(frame->shownCaption(), QStringLiteral("a[*]b.kld* - ") + kCaption);
    f1->Rueckgaengig1->Click();
    ASSERT_FALSE(modified());
    EXPECT_EQ(frame->shownCaption(), QStringLiteral("a[*]b.kld - ") + kCaption);
    delete frame;
}

// The open and save dialogs start in the folder of the hero saved or loaded
// last, also in a new run; a folder that is gone since counts no more.
TEST_F(HeroTitle, DialogsStartWhereTheHeroesAre)
{
    std::filesystem::create_directories(path("helden"));
    std::filesystem::create_directories(path("anderswo"));
    start();
    dialogs.files.push_back(std::nullopt);
    f1->Laden1->Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const std::string startFolder = dialogs.fileRequests[0].folder;
    EXPECT_NE(startFolder, path("helden"));

    fillAndCalculate();
    save(path("helden/Cyra.kld"));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    restart();
    dialogs.fileRequests.clear();
    dialogs.files.push_back(std::nullopt);
    f1->Laden1->Click();
    fillAndCalculate();
    dialogs.files.push_back(std::nullopt);
    f1->Speichern1->Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].folder, path("helden"));
    EXPECT_EQ(dialogs.fileRequests[0].fileName, "") << "a new run proposes no name";
    EXPECT_EQ(dialogs.fileRequests[1].folder, path("helden"));

    // A load elsewhere moves it there, for the next run too.
    writeFile("anderswo/Bor.kld", readFile("helden/Cyra.kld"));
    load(path("anderswo/Bor.kld"));
    restart();
    dialogs.fileRequests.clear();
    dialogs.files.push_back(std::nullopt);
    f1->Laden1->Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].folder, path("anderswo"));

    // Gone: the dialog starts where it started before any hero.
    std::filesystem::remove_all(path("anderswo"));
    restart();
    dialogs.fileRequests.clear();
    dialogs.files.push_back(std::nullopt);
    f1->Laden1->Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].folder, startFolder);
    // The state that remembers it is the program's own: a folder for the owner alone.
    EXPECT_EQ(std::filesystem::status(stateDir()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// The desktop's keys stand beside their entries, in German, and belong to the
// entries' own commands; the keys the sheet had stay.
TEST_F(HeroTitle, TheMenuShowsTheDesktopsKeys)
{
    const std::unique_ptr<QTranslator> german = vcl::InstallGermanTexts();
    start();
    struct Key {
        vcl::TMenuItem* entry;
        const char* shown;
    };
    for (const Key& k : {Key{f1->Speichern1, "Strg+S"}, Key{f1->Laden1, "Strg+O"}, Key{f1->Drucken1, "Strg+P"},
                         Key{f1->Exit1, "Strg+Q"}, Key{f1->Hilfe2, "F1"}, Key{f1->Rueckgaengig1, "Strg+Z"},
                         Key{f1->Wiederherstellen1, "Strg+Y"}}) {
        SCOPED_TRACE(k.shown);
        if (german) EXPECT_EQ(k.entry->Action()->shortcut().toString(QKeySequence::NativeText), QString::fromUtf8(k.shown));
        EXPECT_EQ(k.entry->Action()->shortcut().toString(QKeySequence::PortableText),
                  QString::fromUtf8(k.shown).replace(QStringLiteral("Strg"), QStringLiteral("Ctrl")));
    }
    // Every other entry keeps no key, and every caption its access key.
    int withKeys = 0;
    for (QAction* a : f1->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) ++withKeys;
    EXPECT_EQ(withKeys, 7);
    EXPECT_EQ(f1->Speichern1->Caption(), "&Speichern");
    EXPECT_EQ(f1->Laden1->Caption(), "&Laden");
    EXPECT_EQ(f1->Drucken1->Caption(), "&Drucken...");
    EXPECT_EQ(f1->Exit1->Caption(), "&Exit");
    EXPECT_EQ(f1->Hilfe2->Caption(), "H&ilfe");
}

} // namespace
} // namespace kldtest
