// Datei → "&Drucken..." and "Als &PDF speichern..." through the main window, with
// the scripted dialogs; the PDFs are read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "sheet/heroclasses.h"
#include "files/charfile.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/dialogservice.h"
#include "print/sheetlayout.h"
#include "print/sheetpainter.h"
#include "support/program_fixture.h"
#include "../param_print.h"

namespace kldtest {
namespace {

// Runs a poppler tool; its standard output.
std::string runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return {};
    return p.readAllStandardOutput().toStdString();
}

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// A caption and its value on one line of the page, apart only by blanks.
bool shows(const std::string& text, const std::string& caption, const std::string& value)
{
    const auto quote = [](const std::string& s) { return std::regex_replace(s, std::regex(R"([.+()|*?^$\[\]])"), R"(\$&)"); };
    const std::regex re("(^|[ ])" + quote(caption) + " +" + quote(value) + "( |$)", std::regex::multiline);
    return std::regex_search(text, re);
}

class PrintCommands : public SheetCommandTest {
protected:
    void SetUp() override
    {
        SheetCommandTest::SetUp();
        ASSERT_TRUE(haveTools()) << "pdftotext and pdfinfo (poppler-utils, scripts/deps.sh test) are needed";
    }

    // Types a talent value and stores it with the talents window's "&Exit".
    void setTalent(int index, const char* value)
    {
        f1->Talente1->Click();
        processEvents();
        Form3->Edit[static_cast<size_t>(index)]->SetText(value);
        Form3->Exit1->Click();
    }

    std::string exportPdf(const std::string& name)
    {
        dialogs.files.push_back(path(name));
        f1->AlsPDFspeichern1->Click();
        return path(name);
    }

    static std::string text(const std::string& pdf)
    {
        return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf),
                                                     QStringLiteral("-")});
    }
    static int pages(const std::string& pdf)
    {
        static const std::regex pagesLine("Pages: +([0-9]+)");
        const std::string info = runTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        std::smatch m;
        return std::regex_search(info, m, pagesLine) ? std::stoi(m[1]) : 0;
    }

    // Every computed value and every entry of the sheet stands in the text beside
    // its caption, as the window shows it now.
    void expectSheetAsOnScreen(const std::string& t)
    {
        for (const kld::print::Group& g : kld::print::sheetGroups()) {
            if (!g.rowLabels.empty()) continue; // the RZ table has its own check
            for (const kld::print::Field& f : g.fields) {
                const std::string value = kld::print::fieldText(f1->readControls(), f);
                if (value.empty()) continue;
                EXPECT_TRUE(shows(t, f.caption(), value)) << g.heading << ": " << f.caption() << " " << value;
            }
        }
        std::string rz = "RZ";
        for (kld::Panel p : {kld::Panel::rz1k, kld::Panel::rz2k, kld::Panel::rz3k, kld::Panel::rz4k})
            rz += " +" + f1->panel(p)->Caption();
        EXPECT_TRUE(std::regex_search(t, std::regex(rz))) << rz;
        EXPECT_NE(t.find(f1->heldtk->Text()), std::string::npos);
        EXPECT_NE(t.find(f1->zakon->Caption()), std::string::npos);
        // The comment of the sheet's class, whatever the window's comment panel shows.
        const std::string comment = kld::print::classComment(f1->readControls());
        if (!comment.empty()) EXPECT_NE(t.find(comment), std::string::npos) << "the class comment";
    }
};

TEST_F(PrintCommands, MenuEntriesStandAfterLadenWithTheirOwnAccessKeys)
{
    start();
    QStringList datei;
    for (QAction* a : f1->Datei1->Submenu()->actions()) datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(datei.join(QLatin1Char(',')),
              QStringLiteral("&Speichern,&Laden,&Drucken...,Als &PDF speichern...,Als &Text kopieren,-,&Berechnen,&Neu,-,"
                             "&Rückgängig,&Wiederherstellen,-,Zuletzt &geöffnet,&Zuletzt bearbeitet,Frühere &Fassungen..."));
}

// Every entry of a menu can be reached with its own access key, as Qt reads it
// from the caption, also while undo and redo name their steps.
void expectOwnAccessKeys(QMenu* menu)
{
    QSet<QString> keys;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString key = QKeySequence::mnemonic(a->text()).toString();
        EXPECT_FALSE(key.isEmpty()) << a->text().toStdString() << " has no access key";
        EXPECT_FALSE(keys.contains(key)) << a->text().toStdString() << " shares " << key.toStdString();
        keys.insert(key);
    }
}

TEST_F(PrintCommands, EveryMenuEntryHasAnAccessKeyOfItsOwn)
{
    start();
    ScriptedDraws draws;
    KldU4::wuerfel = &draws;
    for (const char* state : {"start", "after a step", "after its undo"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "after a step") f1->Button1->Click();
        if (std::string(state) == "after its undo") f1->Rueckgaengig1->Action()->trigger();
        processEvents();
        for (QMenu* menu : {f1->Datei1->Submenu(), f1->Hilfe1->Submenu()}) expectOwnAccessKeys(menu);
    }
    // The step names stand after the key ("&Rückgängig: Werte...").
    EXPECT_EQ(f1->Wiederherstellen1->Action()->text().toStdString().rfind("&Wiederherstellen: ", 0), 0u)
        << f1->Wiederherstellen1->Action()->text().toStdString();
}

TEST_F(PrintCommands, PdfHoldsTheSheetAndTalentsAsOnScreen)
{
    start();
    fillAndCalculate();
    setTalent(0, "7");
    setTalent(49, "-1"); // stored as 255
    // A name typed without extension gets ".pdf", like ".kld" in the save dialog.
    dialogs.files.push_back(path("bogen"));
    f1->AlsPDFspeichern1->Click();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const vcl::FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_EQ(r.kind, vcl::FileDialogRequest::Kind::Save);
    EXPECT_EQ(r.filter, "PDF-Dokument (*.pdf)|*.pdf");
    EXPECT_EQ(r.defaultExt, "pdf");
    EXPECT_EQ(pages(path("bogen.pdf")), 2);

    const std::string t = text(path("bogen.pdf"));
    EXPECT_EQ(t.find("Berechnung abgebrochen"), std::string::npos);
    EXPECT_NE(t.find("Barde"), std::string::npos);
    expectSheetAsOnScreen(t);
    // Talent names and headings come from the talents window, with its values.
    for (size_t g = 0; g < Form3->Panel.size(); ++g)
        EXPECT_NE(t.find(Form3->Panel[g]->Caption()), std::string::npos) << g;
    EXPECT_TRUE(shows(t, "Schwertkampf", "7")) << t;
    EXPECT_TRUE(shows(t, "Axtkampf", "0"));
    EXPECT_TRUE(shows(t, "Musizieren", "255"));

    // The dialog proposes the name confirmed last, as the save dialog does.
    exportPdf("zweiter.pdf");
    dialogs.files.push_back(std::nullopt);
    f1->AlsPDFspeichern1->Click();
    EXPECT_EQ(dialogs.fileRequests.back().fileName, path("zweiter.pdf"));
}

// Whatever the window's panels show, the sheet prints the values the rules give
// for its entries: after "Berechnen" in the window they stand there too. A sheet
// the rules cannot calculate says why and prints none of the panels' old values.
struct PaperState {
    const char* name;
    bool calculate;      // "Berechnen" first
    int then;            // 0 nothing, 1 roll "Werte...", 2 "Neu", 3 GE typed, 4 AUSS out of range typed
    const char* stopped; // the message the printed sheet names, nullptr when calculated
};

class PrintedValues : public PrintCommands, public ::testing::WithParamInterface<PaperState> {};

TEST_P(PrintedValues, AreTheRulesValuesForTheEntries)
{
    const PaperState& c = GetParam();
    start();
    ScriptedDraws draws;
    draws.values = {5, 6, 7, 8, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7};
    KldU4::wuerfel = &draws;
    if (c.calculate) fillAndCalculate();
    const std::string vipBefore = f1->panel(kld::Panel::vipk)->Caption();
    if (c.then == 1) f1->Button1->Click();
    if (c.then == 2) f1->Button4->Click();
    if (c.then == 3) f1->gek->SetText("24");
    if (c.then == 4) f1->aussk->SetText("35");
    KldU4::wuerfel = &KldU4::zufall;
    const std::string t = text(exportPdf("bogen.pdf"));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.find("Nicht berechnet"), std::string::npos) << t;
    if (c.stopped) {
        EXPECT_NE(t.find(std::string("Berechnung abgebrochen: ") + c.stopped), std::string::npos) << t;
        if (!vipBefore.empty()) EXPECT_FALSE(shows(t, "VIP", vipBefore)) << "a value left from before\n" << t;
        return;
    }
    EXPECT_EQ(t.find("Berechnung abgebrochen"), std::string::npos) << t;
    f1->Button2->Click();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    expectSheetAsOnScreen(t);
}

void PrintTo(const PaperState& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, PrintedValues,
    ::testing::Values(PaperState{"atStart", false, 0, "Eingabe erwartet!"}, PaperState{"calculated", true, 0, nullptr},
                      PaperState{"rolledAfterCalculation", true, 1, nullptr},
                      PaperState{"newAfterCalculation", true, 2, "Eingabe erwartet!"},
                      PaperState{"editedAfterCalculation", true, 3, nullptr},
                      PaperState{"outOfRangeAfterCalculation", true, 4, "Werte zwischen 12 bis 30 erwartet!"}),
    [](const auto& info) { return std::string(info.param.name); });

// kldsheet of the same build (tools/ beside tests/), in the test's working
// folder (with the same talent list as the program).
std::string kldsheet(const std::string& workDir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(workDir));
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kldsheet"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "kldsheet failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// A hero loaded after a roll and "Berechnen", or at a fresh start, prints and
// copies as kldsheet prints that file: its own derived values (not the rolled
// sheet's, not empty), no age (the file holds none), its file's name, and the
// window still shows what it showed before the load.
struct LoadAfter {
    const char* name;
    bool rollFirst;
};

class PaperAfterLoad : public PrintCommands, public ::testing::WithParamInterface<LoadAfter> {};

TEST_P(PaperAfterLoad, IsWhatKldsheetPrintsForTheFile)
{
    // A Magier (ZAK, ZT 30: the calculation sets his ZP bonus), "Breit", talent values.
    kld::CharRecords r{};
    for (size_t i = 0; i < 7; ++i) r[i] = static_cast<int32_t>(20 + i);
    r[7] = 30;
    r[17] = 1;
    r[28] = 3;
    r[29] = 2;
    r[30] = 180;
    r[31] = 27;
    writeFile("Cyra.kld", kld::recordsToBytes(r));
    std::string talents;
    for (int i = 0; i < 50; ++i) talents += static_cast<char>(2 * i);
    writeFile("Cyra.tkl", talents);

    start();
    ScriptedDraws draws;
    draws.values = {9, 9, 9, 9, 9, 9, 9, 0, 3};
    KldU4::wuerfel = &draws;
    if (GetParam().rollFirst) {
        f1->Button1->Click();
        f1->Button2->Click();
        ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
        ASSERT_FALSE(f1->altk->Caption().empty());
    }
    KldU4::wuerfel = &KldU4::zufall;
    const kld::SheetControls before = f1->readControls();
    dialogs.files.push_back(path("Cyra.kld"));
    f1->Laden1->Click();
    ASSERT_EQ(f1->heldtk->Text(), "Magier");
    for (int p = 0; p <= static_cast<int>(kld::Panel::altk); ++p)
        EXPECT_EQ(f1->readControls().panels[static_cast<size_t>(p)], before.panels[static_cast<size_t>(p)])
            << "the window's panel " << kld::name(static_cast<kld::Panel>(p));

    const std::string shown = kldsheet(dir(), {QStringLiteral("show"), QStringLiteral("Cyra.kld")});
    ASSERT_NE(shown.find("Datei: Cyra.kld\n"), std::string::npos) << shown;
    vcl::Clipboard()->SetAsText("vorher");
    f1->AlsTextkopieren1->Click();
    EXPECT_EQ(vcl::Clipboard()->AsText(), shown);

    // The program's PDF and its print preview are kldsheet's PDF but for the
    // producer: the same words in the same order (the text's columns follow the
    // producer's name in the page foot).
    kldsheet(dir(), {QStringLiteral("pdf"), QStringLiteral("Cyra.kld"), QStringLiteral("werkzeug.pdf")});
    const auto words = [](const std::string& t) {
        std::vector<std::string> out;
        std::istringstream in(t);
        for (std::string w; in >> w;) out.push_back(w == "Kld-Zurez" && !out.empty() && out.back() == "mit" ? "kldsheet" : w);
        return out;
    };
    const std::string toolText = text(path("werkzeug.pdf"));
    ASSERT_NE(toolText.find("erstellt mit kldsheet"), std::string::npos) << toolText;
    const std::vector<std::string> tool = words(toolText);
    const auto asTool = [&](const std::string& t) { return words(t); };
    EXPECT_EQ(asTool(text(exportPdf("programm.pdf"))), tool);
    f1->Drucken1->Click();
    ASSERT_EQ(dialogs.previews.size(), 1u);
    writeFile("vorschau.pdf", dialogs.previews[0]);
    EXPECT_EQ(asTool(text(path("vorschau.pdf"))), tool);
    if (GetParam().rollFirst) EXPECT_FALSE(shows(toolText, "Alter", before[kld::Panel::altk])) << toolText;
}

INSTANTIATE_TEST_SUITE_P(Table, PaperAfterLoad,
                         ::testing::Values(LoadAfter{"afterRollAndCalculation", true}, LoadAfter{"atStart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The age stands on the sheet it was rolled for, also after "Berechnen" and a
// save; a load takes it off the paper, and undoing the load brings it back.
TEST_F(PrintCommands, AgeOnlyOnTheSheetItWasRolledFor)
{
    start();
    ScriptedDraws draws;
    draws.values = {9, 9, 9, 9, 9, 9, 9, 0, 3, 0, 0, 0, 4, 5, 6};
    KldU4::wuerfel = &draws;
    f1->Button1->Click();
    KldU4::wuerfel = &KldU4::zufall;
    const std::string age = f1->altk->Caption();
    ASSERT_FALSE(age.empty());
    EXPECT_TRUE(shows(text(exportPdf("gewuerfelt.pdf")), "Alter", age));
    f1->Button2->Click();
    dialogs.files.push_back(path("Held.kld"));
    f1->Speichern1->Click();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    EXPECT_TRUE(shows(text(exportPdf("gespeichert.pdf")), "Alter", age));
    dialogs.files.push_back(path("Held.kld"));
    f1->Laden1->Click();
    EXPECT_EQ(f1->altk->Caption(), age) << "the window shows what it showed";
    EXPECT_FALSE(shows(text(exportPdf("geladen.pdf")), "Alter", age));
    f1->Rueckgaengig1->Action()->trigger();
    EXPECT_TRUE(shows(text(exportPdf("zurueck.pdf")), "Alter", age));
}

TEST_F(PrintCommands, TalentValuesPrintAsZerosAfterNeu)
{
    start();
    setTalent(0, "7");
    EXPECT_TRUE(shows(text(exportPdf("vorher.pdf")), "Schwertkampf", "7"));
    f1->Button4->Click(); // "Neu": the held values no longer belong to the sheet
    const std::string t = text(exportPdf("nachher.pdf"));
    EXPECT_TRUE(shows(t, "Schwertkampf", "0")) << t;
    EXPECT_FALSE(shows(t, "Schwertkampf", "7"));
}

TEST_F(PrintCommands, OverwriteNeedsAYes)
{
    start();
    writeFile("bogen.pdf", "%PDF-1.4 old");
    dialogs.answers.push_back(vcl::MsgResult::No);
    exportPdf("bogen.pdf");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datei überschreiben?");
    EXPECT_EQ(dialogs.boxes[0].caption, "Warnung!");
    EXPECT_EQ(dialogs.boxes[0].buttons, vcl::MsgButtons::YesNo);
    EXPECT_EQ(readFile("bogen.pdf"), "%PDF-1.4 old");

    dialogs.answers.push_back(vcl::MsgResult::Yes);
    exportPdf("bogen.pdf");
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(readFile("bogen.pdf").substr(0, 5), "%PDF-");
}

// "Als PDF speichern..." and "&Drucken..." into a file refuse what kldsheet pdf
// refuses: a hero's own files and an existing file that is no PDF. The refusal
// comes before the overwrite question, and the file keeps what it holds.
struct PdfTargetRow {
    const char* name;
    const char* target;
    const char* old;     // what the file holds before (nullptr: no file)
    const char* refusal; // the box (nullptr: the PDF is written)
};

const PdfTargetRow kPdfTargets[] = {
    {"hero", "Alrik.kld", "alter Held", "Die Datei \"Alrik.kld\" endet auf .kld und wird nicht überschrieben."},
    {"newTalentValuesUpperCase", "neu.TKL", nullptr, "Die Datei \"neu.TKL\" endet auf .tkl und wird nicht überschrieben."},
    {"notes", "notizen.txt", "Notizen", "Die Datei \"notizen.txt\" ist keine PDF-Datei und wird nicht überschrieben."},
    {"almostAPdf", "fast.pdf", "%PDF", "Die Datei \"fast.pdf\" ist keine PDF-Datei und wird nicht überschrieben."},
    {"emptyFile", "leer.pdf", "", nullptr},
    {"olderPdf", "alt.pdf", "%PDF-1.4 alt", nullptr},
    {"newFile", "neu.pdf", nullptr, nullptr},
};

class PdfTargets : public PrintCommands,
                   public ::testing::WithParamInterface<std::tuple<PdfTargetRow, bool /* print */>> {};

TEST_P(PdfTargets, AHerosFilesAndOtherFilesAreRefused)
{
    const auto& [row, print] = GetParam();
    start();
    fillAndCalculate();
    if (row.old) writeFile(row.target, row.old);
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    if (print) {
        dialogs.prints.push_back(path(row.target));
        f1->Drucken1->Click();
    } else {
        exportPdf(row.target);
    }
    std::vector<std::string> texts = dialogs.texts();
    if (row.refusal) {
        EXPECT_EQ(texts, std::vector<std::string>{row.refusal});
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Exclamation);
        if (row.old) {
            EXPECT_EQ(readFile(row.target), row.old);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path(row.target)));
        }
    } else {
        // "Als PDF speichern..." asks before it replaces a file; the print
        // dialog asks for itself.
        const bool asks = !print && row.old;
        EXPECT_EQ(texts, asks ? std::vector<std::string>{"Datei überschreiben?"} : std::vector<std::string>{});
        EXPECT_EQ(readFile(row.target).substr(0, 5), "%PDF-");
        EXPECT_GT(readFile(row.target).size(), 1000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PdfTargets, ::testing::Combine(::testing::ValuesIn(kPdfTargets), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_print" : "_pdf");
                         });

struct PdfFailure {
    const char* name;
    const char* target;   // relative to the test folder
    bool readOnlyExisting; // an old read-only file stands there
    const char* message;
};

class PdfFailures : public PrintCommands, public ::testing::WithParamInterface<PdfFailure> {};

TEST_P(PdfFailures, ShowTheSaveMessageAndKeepTheOldFile)
{
    const PdfFailure& c = GetParam();
    start();
    if (c.readOnlyExisting) {
        writeFile(c.target, "%PDF-1.4 old");
        ::chmod(path(c.target).c_str(), 0444);
        dialogs.answers.push_back(vcl::MsgResult::Yes);
    }
    exportPdf(c.target);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, c.message);
    EXPECT_EQ(dialogs.boxes.back().icon, vcl::MsgIcon::Stop);
    if (c.readOnlyExisting) {
        EXPECT_EQ(readFile(c.target), "%PDF-1.4 old");
    }
}

void PrintTo(const PdfFailure& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(
    Table, PdfFailures,
    ::testing::Values(PdfFailure{"readOnlyFile", "bogen.pdf", true, "Dateizugriff verweigert."},
                      PdfFailure{"missingFolder", "fehlt/bogen.pdf", false, "Ungültiger Dateiname."}),
    [](const auto& info) { return std::string(info.param.name); });

// A PDF that cannot be drawn, because its painter cannot begin or a new page
// fails, is reported like a failed write, and an older PDF of that name stays.
struct DrawingFailure {
    const char* name;
    std::function<std::unique_ptr<QPdfWriter>(QIODevice&, const std::string& folder)> writer;
};

class PdfDrawingFailures : public PrintCommands, public ::testing::WithParamInterface<DrawingFailure> {
protected:
    void TearDown() override
    {
        kld::print::setPdfWriterFactory({});
        PrintCommands::TearDown();
    }
};

TEST_P(PdfDrawingFailures, ReportTheIoErrorAndKeepTheOldFile)
{
    start();
    writeFile("bogen.pdf", "%PDF-1.4 old");
    const std::string folder = dir();
    kld::print::setPdfWriterFactory([&](QIODevice& out) { return GetParam().writer(out, folder); });
    dialogs.answers.push_back(vcl::MsgResult::Yes);
    exportPdf("bogen.pdf");
    ASSERT_EQ(dialogs.boxes.size(), 2u) << "the overwrite question, then the failure";
    EXPECT_EQ(dialogs.boxes[1].text, "Zu wenig Speicherplatz.");
    EXPECT_EQ(dialogs.boxes[1].icon, vcl::MsgIcon::Stop);
    EXPECT_EQ(readFile("bogen.pdf"), "%PDF-1.4 old");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PdfDrawingFailures,
    ::testing::Values(
        DrawingFailure{"painterCannotBegin",
                       [](QIODevice&, const std::string& folder) {
                           return std::make_unique<QPdfWriter>(QString::fromStdString(folder + "/fehlt/x.pdf"));
                       }},
        DrawingFailure{"newPageFails",
                       [](QIODevice& out, const std::string&) -> std::unique_ptr<QPdfWriter> {
                           return std::make_unique<PageRefusingPdfWriter>(&out);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

struct PrinterFailure {
    const char* name;
    ScriptedDialogs::PrinterFault fault;
};

class PrinterFailures : public PrintCommands, public ::testing::WithParamInterface<PrinterFailure> {};

TEST_P(PrinterFailures, ReportTheIoErrorOnceThePreviewCloses)
{
    start();
    dialogs.printerFault = GetParam().fault;
    dialogs.prints.push_back(path("gedruckt.pdf"));
    f1->Drucken1->Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Zu wenig Speicherplatz.");
    EXPECT_EQ(dialogs.boxes[0].icon, vcl::MsgIcon::Stop);
    // The preview itself was drawn.
    ASSERT_EQ(dialogs.previews.size(), 1u);
    EXPECT_EQ(dialogs.previews[0].substr(0, 5), "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(Table, PrinterFailures,
                         ::testing::Values(PrinterFailure{"cannotBegin", ScriptedDialogs::PrinterFault::CannotBegin},
                                           PrinterFailure{"refusesPage", ScriptedDialogs::PrinterFault::RefusesPage}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Als PDF speichern..." proposes the hero's name after a save or load, in the
// hero's folder; before either, the start folder. A PDF confirmed after that
// is proposed again until the next save or load. Neither moves the working folder.
TEST_F(PrintCommands, PdfDialogProposesTheHerosName)
{
    start();
    const auto proposal = [&] {
        dialogs.files.push_back(std::nullopt);
        f1->AlsPDFspeichern1->Click();
        return std::make_pair(dialogs.fileRequests.back().fileName, dialogs.fileRequests.back().folder);
    };
    EXPECT_EQ(proposal(), std::make_pair(std::string(), f1->SaveDialog2.StartFolder()));

    fillAndCalculate();
    std::filesystem::create_directories(path("helden"));
    dialogs.files.push_back(path("helden/barde"));
    f1->Speichern1->Click();
    ASSERT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(proposal(), std::make_pair(path("helden/barde.pdf"), path("helden")));

    exportPdf("bogen.pdf");
    EXPECT_EQ(kld::currentDir(), path("helden")) << "the PDF moved the working folder";
    EXPECT_EQ(proposal(), std::make_pair(path("bogen.pdf"), dir()));

    std::filesystem::create_directories(path("andere"));
    std::filesystem::copy_file(path("helden/barde.kld"), path("andere/zweiter.kld"));
    dialogs.files.push_back(path("andere/zweiter.kld"));
    f1->Laden1->Click();
    EXPECT_EQ(proposal(), std::make_pair(path("andere/zweiter.pdf"), path("andere")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PrintCommands, PrintShowsThePreviewAndPrintsTheSameSheet)
{
    start();
    fillAndCalculate();
    setTalent(2, "12");
    dialogs.prints.push_back(path("gedruckt.pdf"));
    f1->Drucken1->Click();
    ASSERT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(dialogs.printTitles.size(), 1u);
    EXPECT_EQ(dialogs.printTitles[0], "Kelderon - Heldenbogen");
    EXPECT_TRUE(dialogs.fileRequests.empty()) << "printing asks for no file name";

    ASSERT_EQ(dialogs.previews.size(), 1u);
    writeFile("vorschau.pdf", dialogs.previews[0]);
    for (const char* shown : {"vorschau.pdf", "gedruckt.pdf"}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(pages(path(shown)), 2);
        const std::string t = text(path(shown));
        expectSheetAsOnScreen(t);
        EXPECT_TRUE(shows(t, "Speerkampf", "12"));
        EXPECT_EQ(t.find("Berechnung abgebrochen"), std::string::npos);
    }

    // Cancelled in the preview: nothing printed, nothing reported.
    f1->Button4->Click();
    f1->Drucken1->Click();
    EXPECT_EQ(dialogs.previews.size(), 2u);
    EXPECT_TRUE(dialogs.boxes.empty());
    writeFile("vorschau2.pdf", dialogs.previews[1]);
    EXPECT_NE(text(path("vorschau2.pdf")).find("Berechnung abgebrochen: Eingabe erwartet!"), std::string::npos);
}

// The print job is named after the hero's file, which Qt's print dialog then
// proposes with ".pdf" for printing to a file; a printer that prints to a file
// already (chosen before, or no printer at all) gets the hero's PDF beside the hero.
TEST(NamePrintout, AfterTheHerosFile)
{
    struct Case {
        const char* name;
        std::string fileName;
        QPrinter::OutputFormat format;
        QString chosenBefore; // the printer's file before, "" for none
        QString docName;
        QString output;       // the printer's file afterwards
    };
    const Case cases[] = {
        {"noHero", "", QPrinter::PdfFormat, "", "Kelderon - Heldenbogen", ""},
        {"noHeroKeepsTheFileChosen", "", QPrinter::PdfFormat, "/a/alt.pdf", "Kelderon - Heldenbogen", "/a/alt.pdf"},
        {"heroToAFile", "/h/Helden/Cyra.kld", QPrinter::PdfFormat, "", "Cyra.kld", "/h/Helden/Cyra.pdf"},
        {"fileChosenBefore", "/h/Helden/Cyra.kld", QPrinter::PdfFormat, "/a/alt.pdf", "Cyra.kld", "/h/Helden/Cyra.pdf"},
        {"dotsInTheName", "/h/Alrik.der.Große.kld", QPrinter::PdfFormat, "", "Alrik.der.Große.kld", "/h/Alrik.der.Große.pdf"},
        {"heroToAPrinter", "/h/Helden/Cyra.kld", QPrinter::NativeFormat, "", "Cyra.kld", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer;
        printer.setOutputFormat(c.format);
        if (!c.chosenBefore.isEmpty()) printer.setOutputFileName(c.chosenBefore);
        if (printer.outputFormat() != c.format) continue; // no printer on this machine
        vcl::namePrintout(printer, {"Kelderon - Heldenbogen", {}, c.fileName});
        EXPECT_EQ(printer.docName(), c.docName);
        EXPECT_EQ(printer.outputFileName(), c.output);
    }
}

// A load and a roll leave the window's comment panel showing the class picked
// before; the printed sheet, its preview and the copied text carry the comment
// of the class the sheet names.
TEST_F(PrintCommands, PrintedCommentIsThatOfTheSheetsClass)
{
    const std::string barbar = kld::classComment(2);
    start();
    pick(f1->heldtk, 2);
    ASSERT_EQ(f1->Panel11->Caption(), barbar);
    // Printed three ways: the PDF, the print preview, the copied text.
    int n = 0;
    const auto printed = [&](bool copied) {
        std::vector<std::string> out;
        const std::string pdf = exportPdf("bogen" + std::to_string(++n) + ".pdf");
        out.push_back(text(pdf));
        f1->Drucken1->Click();
        writeFile("vorschau.pdf", dialogs.previews.back());
        out.push_back(text(path("vorschau.pdf")));
        if (copied) {
            f1->AlsTextkopieren1->Click();
            out.push_back(vcl::Clipboard()->AsText());
        }
        return out;
    };
    const auto expectComment = [&](const std::string& comment, bool copied) {
        const std::vector<std::string> texts = printed(copied);
        EXPECT_EQ(texts.size(), copied ? 3u : 2u);
        for (const std::string& t : texts) {
            EXPECT_NE(t.find(comment), std::string::npos) << comment << "\n" << t;
            EXPECT_EQ(t.find(barbar), std::string::npos) << t;
        }
        if (copied) EXPECT_NE(texts.back().find("\nKommentar: " + comment + "\n"), std::string::npos) << texts.back();
    };

    // A loaded Elf (Wald~).
    kld::CharRecords r{};
    r.fill(12);
    r[31] = 10;
    writeFile("elf.kld", kld::recordsToBytes(r));
    dialogs.files.push_back(path("elf.kld"));
    f1->Laden1->Click();
    ASSERT_EQ(f1->heldtk->Text(), "Elf (Wald~)");
    EXPECT_EQ(f1->Panel11->Caption(), barbar) << "the window keeps the comment of the class picked";
    expectComment(kld::classComment(10), true);

    // A roll that draws Elf (Königs~): seven base values, the figure, the class.
    ScriptedDraws draws;
    draws.values = {0, 0, 0, 0, 0, 0, 0, 0, 7};
    KldU4::wuerfel = &draws;
    f1->Button1->Click();
    ASSERT_EQ(f1->heldtk->Text(), "Elf (Königs~)");
    EXPECT_EQ(f1->Panel11->Caption(), barbar);
    expectComment(kld::classComment(7), false);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();

    // Without a class the sheet prints no comment at all.
    typeInto(f1->heldtk, QStringLiteral("Eigene Klasse"));
    ASSERT_EQ(f1->heldtk->ItemIndex(), -1);
    for (const std::string& t : printed(false)) {
        EXPECT_EQ(t.find(barbar), std::string::npos) << t;
        EXPECT_EQ(t.find("Kommentar"), std::string::npos) << t;
    }
}

} // namespace
} // namespace kldtest
