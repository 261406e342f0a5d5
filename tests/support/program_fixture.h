#pragma once
// Starts the program's window set headless in a fresh working folder that holds
// a copy of the shipped data files, with the scripted dialogs in place.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "app/KldU4.h"
#include "dialogs/KldU.h"
#include "dialogs/KldU5.h"
#include "platform/vcl/application.h"
#include "support/scripted_dialogs.h"
#include "talents/KldU3.h"

namespace kldtest {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the windows; a test may change the working folder's files first.
    void start(bool showMainWindow = true);

    // The working folder of this test (with dats/talente.txt and the help text).
    std::string dir() const;
    std::string path(const std::string& name) const;
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;

    // Finds an element of a window by its name.
    template <class T>
    T* find(QWidget* window, const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<vcl::TApplication> app;
    TForm1* f1 = nullptr;

    // The folders of the sheet's journal and of the desktop's recent files: both
    // in this test's folder, so that no test writes into the real home.
    std::string stateDir() const { return path("state/kld-zurez"); }
    std::string recentlyUsed() const { return path("share/recently-used.xbel"); }

private:
    QTemporaryDir m_dir;
    std::string m_oldCwd;
    std::optional<std::string> m_oldStateHome, m_oldDataHome, m_oldConfigHome;
};

// The sheet commands' tests: the home folder is the working folder, so the file
// dialogs start there, and a filled-in sheet is one call away.
class SheetCommandTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The first character file example: a new sheet, height 180, "niederes Volk",
    // "Barde", then "Berechnen".
    void fillAndCalculate();
    // "&Speichern" and "&Laden" with that name confirmed in the file dialog.
    void save(const std::string& name)
    {
        dialogs.files.push_back(name);
        f1->Speichern1->Click();
    }
    void load(const std::string& name)
    {
        dialogs.files.push_back(name);
        f1->Laden1->Click();
    }

private:
    std::optional<std::string> m_oldHome;
    bool m_homeSwapped = false;
};

// Lets pending events run (paint, activation, focus).
void processEvents();

} // namespace kldtest

namespace kldtest {

// Picks an entry of a choice list the way a user does (which runs its change handler).
void pick(vcl::TComboBox* box, int index);
// Types a text into a choice list the way a user does.
void typeInto(vcl::TComboBox* box, const QString& text);

// Draws scripted for the roll; records the range of every draw asked for.
class ScriptedDraws : public kld::RandomSource {
public:
    std::deque<int32_t> values;
    std::vector<int32_t> asked;
    int32_t draw(int32_t n) override
    {
        asked.push_back(n);
        if (values.empty()) return 0;
        const int32_t v = values.front();
        values.pop_front();
        return v;
    }
};

} // namespace kldtest
