// kldsheet's entry: the list of commands with their options, the tool's own
// usage and help, and run(), which checks the call before Qt starts, then
// starts the application object the command needs and runs the command.
#include "tools/commands.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include "platform/rtl/datafiles.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "tools/cli.h"

#ifndef KLD_VERSION
#define KLD_VERSION "?"
#endif

namespace kldsheet {
namespace {

const char* const kToolUsage =
    "Aufruf:\n"
    "  kldsheet show DATEI [--talents LISTE] [--json]\n"
    "  kldsheet roll [--count N] [--class ja|nein] [--gender männlich|weiblich|keins]\n"
    "                [--seed S] [--json] [--save ORDNER]\n"
    "  kldsheet pdf DATEI AUSGABE.pdf|- [--talents LISTE]\n"
    "  kldsheet pdf DATEI... -o GRUPPE.pdf|- [--talents LISTE]\n"
    "  kldsheet diff DATEI_A DATEI_B [--talents LISTE] [--json]\n"
    "  kldsheet gruppe DATEI|ORDNER... [--json|--csv]\n"
    "  kldsheet fassungen DATEI [--json] [--nr N -o NEU.kld]\n"
    "  kldsheet BEFEHL --help\n";

const char* const kToolHelp =
    "kldsheet – Helden von Kld-Zurez ansehen, würfeln, vergleichen und drucken\n"
    "\n"
    "Befehle:\n"
    "  show   liest eine Heldendatei (.kld) mit ihren Talentwerten (.tkl), berechnet\n"
    "         sie wie \"Berechnen\" und zeigt den Heldenbogen\n"
    "  roll   würfelt Helden wie \"Werte...\" und speichert sie auf Wunsch\n"
    "  pdf    druckt den Heldenbogen als PDF (A4), mit -o die Bögen einer ganzen\n"
    "         Gruppe hinter einer Übersichtsseite\n"
    "  diff   vergleicht zwei Helden und nennt jeden Wert, der sich unterscheidet\n"
    "  gruppe zeigt eine Gruppe von Helden als Tabelle, eine Zeile je Held\n"
    "  fassungen listet die früheren Fassungen eines Helden, die Kld-Zurez beim\n"
    "         Speichern aufbewahrt hat, und holt eine als neue Datei zurück\n"
    "\n"
    "Ein Held heißt wie seine Datei ohne \".kld\" (\"Alrik.kld\" ist \"Alrik\").\n"
    "\n"
    "Rückgabewerte: 0 fertig, 1 Berechnung abgebrochen, 2 falscher Aufruf,\n"
    "               3 Datei nicht lesbar oder nicht schreibbar,\n"
    "               4 keine früheren Fassungen (fassungen);\n"
    "               diff: 0 gleich, 1 verschieden, 2 falscher Aufruf, 3 Datei nicht lesbar\n";

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        {"show", kShowUsage, kShowHelp, 1, 1, {{"--talents", true}, {"--json", false}}},
        {"roll", kRollUsage, kRollHelp, 0, 0,
         {{"--count", true}, {"--class", true}, {"--gender", true}, {"--seed", true}, {"--json", false},
          {"--save", true}}},
        {"pdf", kPdfUsage, kPdfHelp, 1, kAny, {{"--talents", true}, {"-o", true}}},
        {"diff", kDiffUsage, kDiffHelp, 2, 2, {{"--talents", true}, {"--json", false}}},
        {"gruppe", kGroupUsage, kGroupHelp, 1, kAny, {{"--json", false}, {"--csv", false}}},
        {"fassungen", kVersionsUsage, kVersionsHelp, 1, 1, {{"--json", false}, {"--nr", true}, {"-o", true}}},
    };
    return list;
}

int usageError(const Command* cmd, const std::string& reason)
{
    printError(reason);
    const std::string usage = std::string("\n") + (cmd ? cmd->usage : kToolUsage);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return kExitUsage;
}

// Qt's remarks about the desktop environment (a missing runtime folder and the
// like) say nothing about the hero; everything else is passed on.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (message.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    qt_message_output(type, context, message);
}

} // namespace

int run(int argc, char** argv)
{
    // The arguments are taken before the application object sees them.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError(nullptr, "ein Befehl fehlt");
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        print(std::string(kToolHelp) + "\n" + kToolUsage);
        return kExitOk;
    }
    if (name == "--version") {
        print("kldsheet " KLD_VERSION "\n");
        return kExitOk;
    }
    const Command* cmd = nullptr;
    for (const Command& c : commands())
        if (name == c.name) cmd = &c;
    if (!cmd) return usageError(nullptr, "unbekannter Befehl '" + name + "'");

    Arguments parsed;
    RollPlan plan;
    PdfPlan pdf;
    std::optional<VersionPick> versionToWrite;
    const std::string_view command = cmd->name;
    try {
        parsed = parseArguments(*cmd, std::vector<std::string>(args.begin() + 1, args.end()));
        if (!parsed.help && command == "roll") plan = rollPlan(parsed);
        if (!parsed.help && command == "pdf") pdf = pdfPlan(parsed);
        if (!parsed.help && command == "fassungen") versionToWrite = versionPick(parsed);
        if (!parsed.help && parsed.has("--json") && parsed.has("--csv"))
            throw UsageError{"--json und --csv schließen einander aus"};
    } catch (const UsageError& e) {
        return usageError(cmd, e.reason);
    }
    if (parsed.help) {
        print(std::string(cmd->usage) + cmd->help);
        return kExitOk;
    }

    // The PDF writer needs the fonts of a GUI application; no window is opened,
    // so a machine without a display is served by the offscreen platform.
    qInstallMessageHandler(quietMessages);
    std::unique_ptr<QCoreApplication> app;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    if (command == "pdf") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    }
    // The data files are looked for as the program looks for them, so that
    // kldsheet in a hero's folder names the talents as the program there does.
    kld::setDataFolders(kld::startDataFolders(kld::currentDir(), QCoreApplication::applicationDirPath().toStdString()));

    try {
        if (command == "show") return showCommand(parsed);
        if (command == "roll") return rollCommand(plan);
        if (command == "diff") return diffCommand(parsed);
        if (command == "gruppe") return groupCommand(parsed);
        if (command == "fassungen") return versionsCommand(parsed, versionToWrite);
        return pdfCommand(parsed, pdf);
    } catch (const FileProblem& e) {
        printError(e.path() + ": " + e.what());
    } catch (const kld::Error& e) {
        printError(e.what());
    }
    return kExitFile;
}

} // namespace kldsheet
