// The program as an installed desktop program: Qt's own texts in German, data
// files found from any folder, the file dialogs' start folder, and heroes opened
// from the command line or dropped on the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/startup.h"
#include "files/charfile.h"
#include "platform/rtl/datafiles.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/filedrop.h"
#include "platform/vcl/germantexts.h"
#include "sheet/sheet.h"

#include "support/program_fixture.h"

namespace kldtest {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Qt's own texts. The tests run under LANG=C, so English would show through
// wherever the translation is missing.

class GermanTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldLocale = QLocale();
        german = vcl::InstallGermanTexts();
        ASSERT_NE(german, nullptr) << "qtbase_de not found (Debian: qt6-translations-l10n)";
    }
    void TearDown() override
    {
        german.reset();
        QLocale::setDefault(m_oldLocale);
    }
    std::unique_ptr<QTranslator> german;

private:
    QLocale m_oldLocale;
};

// The file dialog as the program's dialog service sets it up.
QString dialogTitle(QFileDialog::AcceptMode mode)
{
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(mode);
    return dlg.windowTitle();
}

TEST_F(GermanTexts, FileDialogsSpeakGerman)
{
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(dialogTitle(QFileDialog::AcceptSave), QStringLiteral("Speichern unter"));
    EXPECT_EQ(dialogTitle(QFileDialog::AcceptOpen), QStringLiteral("Öffnen"));

    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    auto* lookIn = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Suchen in:"));
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList captions;
    for (QAbstractButton* b : buttons->buttons()) captions << b->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(captions.contains(QStringLiteral("Abbrechen"))) << captions.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Speichern"))) << captions.join(QLatin1Char(',')).toStdString();
}

TEST_F(GermanTexts, EntryFieldContextMenuSpeaksGerman)
{
    QLineEdit edit(QStringLiteral("12"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) entries << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    const std::string all = entries.join(QLatin1Char(',')).toStdString();
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        EXPECT_FALSE(entries.contains(QLatin1String(english))) << english << " in " << all;
    EXPECT_TRUE(entries.contains(QStringLiteral("Rückgängig"))) << all;
    EXPECT_TRUE(entries.contains(QStringLiteral("Alles auswählen"))) << all;
}

// ---------------------------------------------------------------------------
// The talent list and the help text found from other folders.

class DataFromAnywhere : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(m_other.isValid());
    }
    // A second folder (the start folder, the data folder, a hero's folder).
    std::string other(const std::string& name = {}) const
    {
        return name.empty() ? m_other.path().toStdString() : m_other.path().toStdString() + "/" + name;
    }
    // A talent list whose first heading names where it lies.
    static std::string listNamed(const std::string& heading) { return "#1\r\n*" + heading + "\r\n"; }
    // Starts the windows anew, as a new run of the program.
    void restart()
    {
        if (app) {
            app.reset();
            processEvents();
        }
        start();
    }
    void showHelp()
    {
        f1->Hilfe2->Action()->trigger();
        processEvents();
    }

private:
    QTemporaryDir m_other;
};

TEST_F(DataFromAnywhere, TalentListFromTheWorkingFolderThenTheStartFolderThenTheDataFolder)
{
    struct Case {
        const char* what;
        bool inWork, inStart, inData;
        const char* panel1;  // "" for an error box "Datei nicht gefunden."
    };
    const Case cases[] = {
        {"working folder wins", true, true, true, "Arbeit"},
        {"start folder", false, true, true, "Start"},
        {"data folder", false, false, true, "Daten"},
        {"nowhere", false, false, false, ""},
    };
    const std::string start = other("start"), data = other("data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("dats/talente.txt"));
        fs::remove_all(start);
        fs::remove_all(data);
        if (c.inWork) writeFile("dats/talente.txt", listNamed("Arbeit"));
        if (c.inStart) writeFile(start + "/dats/talente.txt", listNamed("Start"));
        if (c.inData) writeFile(data + "/dats/talente.txt", listNamed("Daten"));
        kld::setDataFolders({start, data});
        dialogs.boxes.clear();
        restart();
        if (*c.panel1) {
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
            EXPECT_EQ(Form3->Panel[0]->Caption(), c.panel1);
        } else {
            EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei nicht gefunden."});
            EXPECT_EQ(Form3->Panel[0]->Caption(), "Talent-Gruppe");
        }
    }
}

TEST_F(DataFromAnywhere, HelpTextStillFoundAfterASaveMovedTheWorkingFolder)
{
    // The program was started in its data folder (as the menu entry does); a
    // save then moves the working folder to the hero's folder, which has no help text.
    kld::setDataFolders({dir(), other("nodata")});
    start();
    f1->grok->SetText("180");
    pick(f1->schik, 1);
    pick(f1->heldtk, 3);
    f1->Button2->Click();
    dialogs.files.push_back(other("Barde.kld"));
    f1->Speichern1->Click();
    ASSERT_EQ(kld::currentDir(), fs::canonical(other()).string());
    showHelp();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    EXPECT_TRUE(Form4->RichEdit1->toPlainText().contains(QStringLiteral("Willkommen!")));
}

TEST_F(DataFromAnywhere, HelpTextInTheWorkingFolderWinsAndNoneAnywhereNamesTheWorkingFolder)
{
    writeFile(other("Update V 1.26.txt"), "aus dem Datenordner");
    for (bool inWork : {true, false}) {
        SCOPED_TRACE(inWork ? "in the working folder" : "nowhere but the data folder");
        if (!inWork) fs::remove(path("Update V 1.26.txt"));
        kld::setDataFolders({dir(), other()});
        restart();
        showHelp();
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(Form4->RichEdit1->toPlainText().contains(QStringLiteral("Willkommen!")), inWork);
        EXPECT_EQ(Form4->RichEdit1->toPlainText() == QStringLiteral("aus dem Datenordner"), !inWork);
    }
    // Found nowhere: the message names the file in the working folder, as always.
    fs::remove(other("Update V 1.26.txt"));
    restart();
    showHelp();
    const std::string cwd = kld::currentDir();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei " + cwd + "/Update V 1.26.txt kann nicht geöffnet werden."});
}

// ---------------------------------------------------------------------------
// Where the file dialogs start.

class DialogStartFolder : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(var);
            m_saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", home().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        for (const auto& [var, value] : m_saved) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
    }
    std::string home() const { return m_home.path().toStdString(); }

private:
    QTemporaryDir m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DialogStartFolder, KldFolderElseDocumentsElseHomeNeverTheWorkingFolder)
{
    struct Case {
        const char* what;
        const char* folders;   // made below the home folder, ';'-separated
        const char* userDirs;  // the desktop's user-dirs.dirs, or nullptr
        const char* expected;  // below the home folder
    };
    const Case cases[] = {
        {"home folder only", "", nullptr, ""},
        {"documents folder", "Documents", nullptr, "/Documents"},
        {"German desktop's documents folder", "Dokumente", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/Dokumente"},
        {"named documents folder missing", "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", ""},
        {"kld folder wins", "kld;Documents", nullptr, "/kld"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home());
        fs::create_directories(home());
        for (const QString& f : QString::fromLatin1(c.folders).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fs::create_directories(home() + "/" + f.toStdString());
        if (c.userDirs) writeFile(home() + "/.config/user-dirs.dirs", c.userDirs);
        for (vcl::TFileDialog* d : {static_cast<vcl::TFileDialog*>(&f1->SaveDialog1),
                                    static_cast<vcl::TFileDialog*>(&f1->OpenDialog1)}) {
            dialogs.files.push_back(std::nullopt);
            ASSERT_FALSE(d->Execute());
            EXPECT_EQ(dialogs.fileRequests.back().folder, home() + c.expected);
            EXPECT_EQ(dialogs.fileRequests.back().fileName, "");
        }
    }
    // After a confirmed name the dialog proposes it, in its folder.
    dialogs.files.push_back(home() + "/kld/Barde");
    f1->OpenDialog1.Execute();
    dialogs.files.push_back(std::nullopt);
    f1->OpenDialog1.Execute();
    EXPECT_EQ(dialogs.fileRequests.back().folder, home() + "/kld");
    EXPECT_EQ(dialogs.fileRequests.back().fileName, home() + "/kld/Barde.kld");
}

// ---------------------------------------------------------------------------
// A hero named on the command line or dropped on the main window.

TEST(HeroArgument, FirstArgumentAfterTheProgram)
{
    struct Case {
        QStringList arguments;
        std::optional<std::string> hero;
    };
    const Case cases[] = {
        {{"KldZurez"}, std::nullopt},
        {{}, std::nullopt},
        {{"KldZurez", "held.kld"}, "held.kld"},
        {{"KldZurez", "/home/a/Helden/Gänse Liesl.kld", "zweiter.kld"}, "/home/a/Helden/Gänse Liesl.kld"},
        {{"KldZurez", "--", "-x.kld"}, "-x.kld"},
        {{"KldZurez", "--"}, std::nullopt},
        {{"KldZurez", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(kld::heroArgument(c.arguments), c.hero);
    }
}

class OpenHero : public ProgramTest {
protected:
    // A calculated Magier of the given AUSS.
    static std::string hero(int32_t auss)
    {
        kld::CharRecords r{};
        r.fill(12);
        r[0] = auss;
        r[31] = 27;
        return kld::recordsToBytes(r);
    }
    // Drops the file on an element of the main window as a file manager does.
    static bool drop(QWidget* target, const QString& file) { return drop(target, QUrl::fromLocalFile(file)); }
    static bool drop(QWidget* target, const QUrl& url)
    {
        QMimeData data;
        data.setUrls({url});
        data.setText(url.isLocalFile() ? url.toLocalFile() : url.toString());
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        processEvents();
        return dropped.isAccepted();
    }
};

TEST_F(OpenHero, ArgumentLoadsAsLadenWithThatNameAndTheDialogProposesIt)
{
    fs::create_directories(path("Helden"));
    writeFile("Helden/magier.kld", hero(25));
    writeFile("Helden/magier.tkl", std::string(50, '\x07'));
    start();
    // A name relative to the working folder, without its extension, as typed in a terminal.
    kld::openHero("Helden/magier");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(f1->aussk->Text(), "25");
    EXPECT_EQ(f1->heldtk->Text(), "Magier");
    EXPECT_EQ(f1->zakon->Caption(), "ZAK");
    EXPECT_TRUE(KldU3::tal.talgesetzt);
    EXPECT_EQ(KldU3::tal.talwerte[49], 7);
    EXPECT_TRUE(KldU4::werte.berechnet);
    EXPECT_EQ(kld::currentDir(), path("Helden"));
    dialogs.files.push_back(std::nullopt);
    f1->Laden1->Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, path("Helden/magier.kld"));
    EXPECT_EQ(dialogs.fileRequests[0].folder, path("Helden"));
    EXPECT_EQ(KldU4::werte.berechnet, true);
}

// However a hero is opened, it is the sheet's file as after "&Laden":
// "&Speichern", "Als PDF speichern..." and printing to a file propose its name
// in its folder.
enum class Way { Laden, CommandLine, Drop, RecentList };
struct Opening {
    const char* name;
    Way way;
};

class OpenedHero : public OpenHero, public ::testing::WithParamInterface<Opening> {};

TEST_P(OpenedHero, IsTheFileTheDialogsPropose)
{
    fs::create_directories(path("Helden"));
    writeFile("Helden/Cyra.kld", hero(25));
    const std::string cyra = path("Helden/Cyra.kld");
    fs::create_directories(path("state/kld-zurez"));
    writeFile("state/kld-zurez/zuletzt-geoeffnet.txt", cyra + "\n");
    start();
    switch (GetParam().way) {
    case Way::Laden:
        dialogs.files.push_back(cyra);
        f1->Laden1->Click();
        break;
    case Way::CommandLine: kld::openHero(cyra); break;
    case Way::Drop: ASSERT_TRUE(drop(f1, QString::fromStdString(cyra))); break;
    case Way::RecentList:
        f1->ZuletztGeoeffnet1->OnPopup();
        ASSERT_FALSE(f1->ZuletztGeoeffnet1->Submenu()->actions().isEmpty());
        f1->ZuletztGeoeffnet1->Submenu()->actions().at(0)->trigger();
        break;
    }
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    ASSERT_EQ(f1->aussk->Text(), "25");
    const auto proposed = [&](vcl::TMenuItem* command) {
        dialogs.fileRequests.clear();
        dialogs.files.push_back(std::nullopt);
        command->Click();
        return dialogs.fileRequests.empty() ? std::make_pair(std::string("-"), std::string("-"))
                                            : std::make_pair(dialogs.fileRequests.back().fileName,
                                                             dialogs.fileRequests.back().folder);
    };
    EXPECT_EQ(proposed(f1->Speichern1), std::make_pair(cyra, path("Helden")));
    EXPECT_EQ(proposed(f1->AlsPDFspeichern1), std::make_pair(path("Helden/Cyra.pdf"), path("Helden")));
    f1->Drucken1->Click();
    ASSERT_EQ(dialogs.printFiles.size(), 1u);
    EXPECT_EQ(dialogs.printFiles[0], cyra);
    EXPECT_EQ(kld::currentDir(), path("Helden")) << "printing to a file starts in the working folder";
    // A save under another name is the sheet's file from then on.
    fs::create_directories(path("Andere"));
    dialogs.files.push_back(path("Andere/Dana.kld"));
    f1->Speichern1->Click();
    EXPECT_EQ(proposed(f1->Speichern1), std::make_pair(path("Andere/Dana.kld"), path("Andere")));
    EXPECT_EQ(proposed(f1->AlsPDFspeichern1), std::make_pair(path("Andere/Dana.pdf"), path("Andere")));
}

INSTANTIATE_TEST_SUITE_P(Table, OpenedHero,
                         ::testing::Values(Opening{"Laden", Way::Laden}, Opening{"commandLine", Way::CommandLine},
                                           Opening{"drop", Way::Drop}, Opening{"recentList", Way::RecentList}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hero named on the command line that is not there is reported, and the
// sheet stays as at start, not calculated; the open dialog and the working
// folder stay too. A file that is there but bad gives the messages of "&Laden".
TEST_F(OpenHero, MissingHeroIsReportedAndBadFilesGiveTheMessagesOfLaden)
{
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;  // written unless empty
        bool missing;       // no file of that name
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"missing", "fehlt.kld", "", true, {"Datei nicht gefunden: " + path("fehlt.kld")}},
        {"missing, named without extension", "fehlt", "", true, {"Datei nicht gefunden: " + path("fehlt.kld")}},
        {"a folder of that name", "ordner.kld", "", true, {"Datei nicht gefunden: " + path("ordner.kld")}},
        {"short", "kurz.kld", hero(20).substr(0, 100), false, {"Versuch hinter dem Dateiende zu lesen."}},
    };
    fs::create_directories(path("ordner.kld"));
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty()) writeFile(c.name, c.bytes);
        dialogs.boxes.clear();
        KldU4::werte.berechnet = false;
        f1->OpenDialog1.FileName.clear();
        kld::openHero(path(c.name));
        EXPECT_EQ(dialogs.texts(), c.boxes);
        EXPECT_EQ(f1->readControls(), kld::startSheet());
        EXPECT_EQ(KldU4::werte.berechnet, !c.missing);
        EXPECT_EQ(f1->OpenDialog1.FileName, c.missing ? "" : path(c.name));
        if (c.missing) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].caption, "Warnung");
            EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Exclamation);
            EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::Ok);
        }
    }
    // A missing hero in another folder leaves the working folder alone.
    const std::string before = kld::currentDir();
    fs::create_directories(path("anderswo"));
    kld::openHero(path("anderswo/fehlt.kld"));
    EXPECT_EQ(kld::currentDir(), before);
}

TEST_F(OpenHero, UnreadableFileGivesTheAccessError)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile("gesperrt.kld", hero(20));
    fs::permissions(path("gesperrt.kld"), fs::perms::none);
    start();
    kld::openHero(path("gesperrt.kld"));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Dateizugriff verweigert."});
}

TEST_F(OpenHero, DroppedCharacterFileLoadsOnTheWindowAndOnItsEntryFields)
{
    writeFile("a.kld", hero(21));
    writeFile("b.KLD", hero(22));
    writeFile("c.txt", hero(23));
    start();
    EXPECT_TRUE(f1->acceptDrops());
    EXPECT_TRUE(drop(f1, QString::fromStdString(path("a.kld"))));
    EXPECT_EQ(f1->aussk->Text(), "21");
    // An entry field would otherwise take the file's name as text.
    EXPECT_TRUE(drop(f1->klk, QString::fromStdString(path("b.KLD"))));
    EXPECT_EQ(f1->aussk->Text(), "22");
    EXPECT_EQ(f1->klk->Text(), "12");
    // Other files are not taken.
    EXPECT_FALSE(drop(f1, QString::fromStdString(path("c.txt"))));
    EXPECT_EQ(f1->aussk->Text(), "22");
    // A short file dropped: the message of "&Laden", the sheet stays.
    writeFile("kurz.kld", "abc");
    EXPECT_TRUE(drop(f1->Panel1, QString::fromStdString(path("kurz.kld"))));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Versuch hinter dem Dateiende zu lesen."});
    EXPECT_EQ(f1->aussk->Text(), "22");
    EXPECT_EQ(f1->OpenDialog1.FileName, path("kurz.kld"));
}

// A hero named by an address, as a desktop passes a recent file ("KldZurez %u")
// or a file manager drops it: a local file address loads its file; any other
// address is reported as a missing file, on the command line and in a drop.
TEST_F(OpenHero, AddressesFromTheDesktop)
{
    fs::create_directories(path("Gänse Helden"));
    writeFile("Gänse Helden/Alrik Nord.kld", hero(24));
    start();
    // The address of the file, percent-encoded as the desktop writes it.
    const QString encoded = QUrl::fromLocalFile(QString::fromStdString(path("Gänse Helden/Alrik Nord.kld")))
                                .toString(QUrl::FullyEncoded);
    ASSERT_TRUE(encoded.contains(QLatin1String("%20")) && encoded.contains(QLatin1String("%C3%A4"))) << encoded.toStdString();
    const QString withHost = QString(encoded).replace(QLatin1String("file://"), QLatin1String("file://localhost"));
    struct Case {
        const char* what;
        QString address;
        bool loads;
    };
    const Case cases[] = {
        {"file address", encoded, true},
        {"file address on localhost", withHost, true},
        {"file address on another host", QString(encoded).replace(QLatin1String("file://"), QLatin1String("file://server")), false},
        {"web address", QStringLiteral("https://example.org/Alrik%20Nord.kld"), false},
        {"other scheme", QStringLiteral("sftp://example.org") + QUrl(encoded).path(QUrl::FullyEncoded), false},
    };
    for (const Case& c : cases) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dropped ? ", dropped" : ", on the command line"));
            f1->aussk->SetText("12");
            KldU4::werte.berechnet = false;
            dialogs.boxes.clear();
            if (dropped) {
                EXPECT_TRUE(drop(f1, QUrl(c.address)));
            } else {
                const std::optional<std::string> argument = kld::heroArgument({QStringLiteral("KldZurez"), c.address});
                ASSERT_TRUE(argument);
                kld::openHero(*argument);
            }
            if (c.loads) {
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
                EXPECT_EQ(f1->aussk->Text(), "24");
                EXPECT_EQ(f1->OpenDialog1.FileName, path("Gänse Helden/Alrik Nord.kld"));
            } else {
                // The message a missing file gets, naming the address.
                const std::string shown = dropped ? QUrl(c.address).toString().toStdString() : c.address.toStdString();
                EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei nicht gefunden: " + shown});
                EXPECT_EQ(f1->aussk->Text(), "12");
                EXPECT_FALSE(KldU4::werte.berechnet);
            }
        }
    }
    // A file address of a file that is not there names the file.
    dialogs.boxes.clear();
    kld::openHero("file://" + path("fehlt.kld"));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei nicht gefunden: " + path("fehlt.kld")});
}

// Addresses as GLib decodes them, on the command line and dropped: a name in
// Latin-1 opens; an escaped NUL or "/" is "Datei nicht gefunden: <Adresse>"
// and loads nothing, neither the name before the NUL nor a file in a folder.
TEST_F(OpenHero, AddressesDecodedByGlib)
{
    const std::string latin1 = "G\xE4nse.kld"; // "Gänse.kld" in Latin-1
    std::ofstream(path(latin1), std::ios::binary) << hero(23);
    writeFile("Alrik.kld", hero(22));
    fs::create_directories(path("a"));
    writeFile("a/b.kld", hero(21));
    start();
    const std::string base = "file://" + dir() + "/";
    struct Case {
        const char* what;
        std::string address;
        const char* aussk; // after the load; nullptr: refused
        bool droppable;    // a drop whose name does not end in ".kld" is no hero
    };
    const Case cases[] = {
        {"Latin-1 name", base + "G%E4nse.kld", "23", true},
        {"escaped NUL", base + "Alrik.kld%00.txt", nullptr, false},
        {"escaped NUL at the end", base + "Alrik.kld%00", nullptr, false},
        {"escaped slash", base + "a%2Fb.kld", nullptr, true},
    };
    for (const Case& c : cases) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dropped ? ", dropped" : ", on the command line"));
            f1->aussk->SetText("12");
            dialogs.boxes.clear();
            if (dropped) {
                const bool taken = drop(f1, QUrl::fromEncoded(QByteArray::fromStdString(c.address)));
                ASSERT_EQ(taken, c.droppable);
                if (!taken) {
                    EXPECT_TRUE(dialogs.boxes.empty());
                    EXPECT_EQ(f1->aussk->Text(), "12");
                    continue;
                }
            } else {
                kld::openHero(c.address);
            }
            if (c.aussk) {
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
                EXPECT_EQ(f1->aussk->Text(), c.aussk);
                EXPECT_EQ(f1->OpenDialog1.FileName, path(latin1));
            } else {
                EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Datei nicht gefunden: " + c.address});
                EXPECT_EQ(f1->aussk->Text(), "12");
            }
        }
    }
    // Only the Latin-1 hero went into the list of heroes.
    f1->ZuletztGeoeffnet1->OnPopup();
    EXPECT_EQ(f1->ZuletztGeoeffnet1->Submenu()->actions().size(), 1);
}

TEST(LocalFileName, NamesStayAddressesAreDecodedOrRefused)
{
    struct Case {
        std::string given;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"held.kld", "held.kld"},
        {"/h/Alrik Nord.kld", "/h/Alrik Nord.kld"},
        {"Alrik: der Große.kld", "Alrik: der Große.kld"},
        {"c:\\kld\\held.kld", "c:\\kld\\held.kld"},
        {"file:///h/Alrik%20Nord.kld", "/h/Alrik Nord.kld"},
        {"file:///h/G%C3%A4nse%23Liesl.kld", "/h/Gänse#Liesl.kld"},
        {"FILE:///h/a.kld", "/h/a.kld"},
        {"file://localhost/h/a.kld", "/h/a.kld"},
        {"file://LOCALHOST/h/a.kld", "/h/a.kld"},
        {"file:/h/a.kld", "/h/a.kld"},
        {"file://server/h/a.kld", std::nullopt},
        {"file:", std::nullopt},
        // Decoded by GLib: the bytes of any encoding; an escaped NUL or "/" is refused.
        {"file:///h/G%E4nse.kld", "/h/G\xE4nse.kld"},
        {"file:///h/Alrik.kld%00.txt", std::nullopt},
        {"file:///h/Alrik.kld%00", std::nullopt},
        {"file:///h/a%2Fb.kld", std::nullopt},
        {"file:///h/a%2fb.kld", std::nullopt},
        {"file:///h/a%2", std::nullopt},
        {"file:///h/a%zz.kld", std::nullopt},
        {std::string("file:///h/a.kld\0.txt", 20), std::nullopt},
        {"https://example.org/a.kld", std::nullopt},
        {"smb://server/h/a.kld", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(vcl::localFileName(c.given), c.file);
    }
}

TEST(DroppedFile, FirstLocalFileWithTheExtension)
{
    struct Case {
        QList<QUrl> urls;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{QUrl::fromLocalFile("/h/a.txt")}, ""},
        // Taken, so that the load reports it as a file that is not there.
        {{QUrl("https://example.org/a.kld")}, "https://example.org/a.kld"},
        {{QUrl("file://localhost/h/a.kld")}, "/h/a.kld"},
        {{QUrl("file://server/h/a.kld")}, "file://server/h/a.kld"},
        {{QUrl::fromLocalFile("/h/a.txt"), QUrl::fromLocalFile("/h/b.kld"), QUrl::fromLocalFile("/h/c.kld")},
         "/h/b.kld"},
        {{QUrl::fromLocalFile("/h/Große Helden/ä.Kld")}, "/h/Große Helden/ä.Kld"},
        {{QUrl::fromLocalFile("/h/a.kld.bak")}, ""},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_EQ(vcl::droppedFile(&data, "kld"), c.expected);
    }
    QMimeData textOnly;
    textOnly.setText(QStringLiteral("/h/a.kld"));
    EXPECT_EQ(vcl::droppedFile(&textOnly, "kld"), "");
    EXPECT_EQ(vcl::droppedFile(nullptr, "kld"), "");
}

} // namespace
} // namespace kldtest
