/*
 * Gives each test a temporary folder with its own copy of the data files, points the working
 * folder and the XDG variables there, and undoes all of it afterwards. SetUp runs first, then the
 * test may change files, and start creates the application and its windows, so they begin with
 * those files and folders. TearDown goes the other way: windows first, then the process-wide
 * state. The sheet tests put HOME on top of this, and the helpers at the end act on the choice
 * lists as a user would.
 */
#include "support/program_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/startup.h"
#include "platform/rtl/datafiles.h"
#include "platform/rtl/paths.h"

namespace kldtest {

void processEvents()
{
    // Handling an event can post further ones, so several rounds run; the fixed number keeps the
    // call from waiting without end.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

namespace {

std::optional<std::string> swapEnv(const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv(name, value.c_str(), 1);
    return saved;
}

void restoreEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

void ProgramTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_oldCwd = kld::currentDir();
    // Only the working folder holds data files unless a test names more folders.
    kld::setDataFolders({});
    // The target folder exists already, so the contents of data land directly in it, not in a
    // subfolder named data.
    std::filesystem::copy(std::filesystem::path(KLD_SOURCE_DIR) / "data", m_dir.path().toStdString(),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(::chdir(m_dir.path().toLocal8Bit().constData()), 0);
    m_oldStateHome = swapEnv("XDG_STATE_HOME", path("state"));
    m_oldDataHome = swapEnv("XDG_DATA_HOME", path("share"));
    // The desktop's settings (GTK's settings.ini) are this test's too.
    m_oldConfigHome = swapEnv("XDG_CONFIG_HOME", path("config"));
}

void SheetCommandTest::SetUp()
{
    ProgramTest::SetUp();
    const char* home = std::getenv("HOME");
    m_oldHome = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("HOME", dir().c_str(), 1);
    m_homeSwapped = true;
}

void SheetCommandTest::TearDown()
{
    ProgramTest::TearDown();
    // TearDown also runs when SetUp broke off with an exception. Without the flag an empty
    // m_oldHome would then count as "HOME was unset" and remove the variable.
    if (!m_homeSwapped) return;
    if (m_oldHome)
        setenv("HOME", m_oldHome->c_str(), 1);
    else
        unsetenv("HOME");
}

void SheetCommandTest::fillAndCalculate()
{
    f1->grok->SetText("180");
    pick(f1->schik, 1);
    pick(f1->heldtk, 3);
    f1->Button2->Click();
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(KldU4::werte.berechnet);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

void ProgramTest::start(bool showMainWindow)
{
    app = std::make_unique<vcl::TApplication>("/usr/bin/KldZurez");
    kld::createForms(*app);
    f1 = Form1;
    if (showMainWindow) {
        f1->Show();
        f1->activateWindow();
        processEvents();
    }
}

void ProgramTest::TearDown()
{
    app.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    // A test may have put in a scripted source of its own, which does not outlive the test.
    KldU4::wuerfel = &KldU4::zufall;
    processEvents();
    kld::setDataFolders({});
    if (!m_oldCwd.empty()) (void)::chdir(m_oldCwd.c_str());
    restoreEnv("XDG_STATE_HOME", m_oldStateHome);
    restoreEnv("XDG_DATA_HOME", m_oldDataHome);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfigHome);
}

std::string ProgramTest::dir() const { return m_dir.path().toStdString(); }
std::string ProgramTest::path(const std::string& name) const { return dir() + "/" + name; }

void ProgramTest::writeFile(const std::string& name, const std::string& bytes) const
{
    // A name with a leading slash is used as it is, others go below the test's folder: "a/b.kld"
    // becomes dir() + "/a/b.kld". Missing parent folders are created next.
    const std::string p = name.empty() || name[0] != '/' ? path(name) : name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ProgramTest::readFile(const std::string& name) const
{
    const std::string p = name.empty() || name[0] != '/' ? path(name) : name;
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace kldtest

namespace kldtest {

void pick(vcl::TComboBox* box, int index)
{
    box->setCurrentIndex(index);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    emit box->activated(index);
}

void typeInto(vcl::TComboBox* box, const QString& text)
{
    // With the old text selected the first key replaces it; an empty text types nothing and leaves
    // the old one. The box must be editable, or it has no line edit.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace kldtest
