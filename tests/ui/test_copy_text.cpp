// Datei → "Als Text kopieren": the calculated sheet as plain text on the
// clipboard, named by its file while the entries are still those of the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "platform/vcl/clipboard.h"
#include "support/program_fixture.h"

namespace kldtest {
namespace {

class CopyText : public SheetCommandTest {
protected:
    // Puts a marker on the clipboard before the click, so a refused copy shows as "vorher" coming
    // back, not as text left by an earlier copy.
    std::string copy()
    {
        vcl::Clipboard()->SetAsText("vorher");
        f1->AlsTextkopieren1->Click();
        return vcl::Clipboard()->AsText();
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(CopyText, IsRefusedUntilCalculatedLikeASave)
{
    start();
    ScriptedDraws draws;
    KldU4::wuerfel = &draws;
    // The passes share one window and build on each other: "new" clicks Button4 on the sheet that
    // "roll" left behind.
    for (const char* state : {"start", "roll", "new"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "roll") f1->Button1->Click();
        if (std::string(state) == "new") f1->Button4->Click();
        // Moves the focus away from Button2 in each pass; otherwise the focus left there by the
        // previous refusal would satisfy the last check.
        f1->aussk->setFocus();
        processEvents();
        dialogs.boxes.clear();
        EXPECT_EQ(copy(), "vorher");
        // Stops the test here if there is no box, since the next lines index boxes[0].
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Erst \"Berechnen\"!");
        EXPECT_EQ(dialogs.boxes[0].caption, "Warnung");
        EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Exclamation);
        EXPECT_EQ(QApplication::focusWidget(), f1->Button2);
    }
}

TEST_F(CopyText, CalculatedSheetWithTalentsAsTheWindowShowsThem)
{
    start();
    fillAndCalculate();
    const std::string text = copy();
    EXPECT_TRUE(dialogs.boxes.empty());
    // rfind with position 0 can match only at the very start, so this checks the opening lines as
    // a prefix.
    EXPECT_EQ(text.rfind("Kelderon – Heldenbogen\nKlasse des Helden: Barde (ZAK)\n", 0), 0u) << text;
    EXPECT_FALSE(has(text, "Datei:")) << "a sheet never saved names no file";
    EXPECT_FALSE(has(text, "Nicht berechnet"));
    EXPECT_TRUE(has(text, "Talente\n")) << "talent values as the window shows them: zeros";
    EXPECT_FALSE(has(text, "keine Talentwerte"));
    EXPECT_TRUE(has(text, "Schicht  niederes Volk"));
}

TEST_F(CopyText, NamesTheFileWhileTheEntriesAreThoseOfTheFile)
{
    start();
    fillAndCalculate();
    // The answer for the save dialog has to be queued before the click that opens it.
    dialogs.files.push_back(path("Alrik.kld"));
    f1->Speichern1->Click();
    // The line breaks on both sides pin the whole line, so a name with its folder in front would
    // fail.
    EXPECT_TRUE(has(copy(), "\nDatei: Alrik.kld\n"));
    f1->aussk->SetText("13");
    EXPECT_FALSE(has(copy(), "Datei:")) << "changed entries are no longer the file's hero";
    dialogs.files.push_back(path("Alrik.kld"));
    f1->Laden1->Click();
    EXPECT_TRUE(has(copy(), "\nDatei: Alrik.kld\n"));
}

} // namespace
} // namespace kldtest
