#include "tools/commands.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include "files/charfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/savefile.h"
#include "tools/hero.h"
#include "tools/json.h"
#include "print/sheetlayout.h"
#include "print/sheetpainter.h"
#include "tools/textsheet.h"

#ifndef KLD_VERSION
#define KLD_VERSION "?"
#endif

namespace kldsheet {
namespace {

constexpr int kMaxRolls = 100000;

const char* const kToolUsage =
    "Aufruf:\n"
    "  kldsheet show DATEI [--talents LISTE] [--json]\n"
    "  kldsheet roll [--count N] [--class ja|nein] [--gender männlich|weiblich|keins]\n"
    "                [--seed S] [--json] [--save ORDNER]\n"
    "  kldsheet pdf DATEI AUSGABE.pdf [--talents LISTE]\n"
    "  kldsheet BEFEHL --help\n";

const char* const kToolHelp =
    "kldsheet – Helden von Kld-Zurez ansehen, würfeln und drucken\n"
    "\n"
    "Befehle:\n"
    "  show   liest eine Heldendatei (.kld) mit ihren Talentwerten (.tkl), berechnet\n"
    "         sie wie \"Berechnen\" und zeigt den Heldenbogen\n"
    "  roll   würfelt Helden wie \"Werte...\" und speichert sie auf Wunsch\n"
    "  pdf    druckt den Heldenbogen als PDF (A4)\n"
    "\n"
    "Rückgabewerte: 0 fertig, 1 Berechnung abgebrochen, 2 falscher Aufruf,\n"
    "               3 Datei nicht lesbar oder nicht schreibbar\n";

const char* const kShowUsage = "Aufruf: kldsheet show DATEI [--talents LISTE] [--json]\n";
const char* const kShowHelp =
    "\n"
    "Lädt die Heldendatei DATEI wie \"&Laden\" in einen neuen Heldenbogen, dazu die\n"
    "Talentwerte aus der Datei daneben (Name ohne die letzten vier Zeichen, mit\n"
    "\".tkl\"), berechnet ihn wie \"Berechnen\" und gibt ihn aus.\n"
    "\n"
    "  --talents LISTE  Talentliste mit den Talentnamen (Vorgabe: dats/talente.txt im\n"
    "                   aktuellen Ordner; ohne lesbare Liste \"Talent 1\" bis \"Talent 50\")\n"
    "  --json           ein JSON-Objekt statt des Bogens: records, controls, zak, zakon,\n"
    "                   calc (message, panels, figc, bzpk) und talents\n"
    "\n"
    "Bricht die Berechnung ab, steht ihre Meldung (etwa \"Eingabe erwartet!\") in der\n"
    "Ausgabe und auf stderr; Rückgabewert 1.\n";

const char* const kRollUsage =
    "Aufruf: kldsheet roll [--count N] [--class ja|nein] [--gender männlich|weiblich|keins]\n"
    "                      [--seed S] [--json] [--save ORDNER]\n";
const char* const kRollHelp =
    "\n"
    "Würfelt N Helden wie \"Werte...\", jeden auf einem neuen Heldenbogen.\n"
    "\n"
    "  --count N     Anzahl der Helden, 1 bis 100000 (Vorgabe 1)\n"
    "  --class ja    die Klasse wird mitgewürfelt (Vorgabe); nein: ohne Klasse\n"
    "  --gender G    männlich (Vorgabe), weiblich oder keins\n"
    "  --seed S      Startwert 0 bis 18446744073709551615: gleiche Würfe bei gleichem\n"
    "                Startwert; ohne --seed nimmt der Würfel die Uhrzeit\n"
    "  --json        je Held ein JSON-Objekt in einer Zeile\n"
    "  --save ORDNER jeden Helden berechnen und als ORDNER/held-001.kld, held-002.kld ...\n"
    "                speichern; ein Held, dessen Berechnung abbricht (ohne Klasse:\n"
    "                \"Eingabe erwartet!\"), wird gemeldet und nicht gespeichert\n"
    "                (Rückgabewert 1)\n";

const char* const kPdfUsage = "Aufruf: kldsheet pdf DATEI AUSGABE.pdf [--talents LISTE]\n";
const char* const kPdfHelp =
    "\n"
    "Lädt und berechnet DATEI wie \"show\" und schreibt einen Heldenbogen zum Ausdrucken\n"
    "(A4, zwei Seiten: Werte und Talente) nach AUSGABE.pdf.\n"
    "\n"
    "  --talents LISTE  Talentliste mit den Talentnamen (Vorgabe: dats/talente.txt)\n"
    "\n"
    "Bricht die Berechnung ab, enthält der Bogen die eingegebenen Werte und die\n"
    "Meldung; Rückgabewert 1.\n";

// A wrong call: the reason, shown above the command's usage.
struct UsageError {
    std::string reason;
};

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    size_t positionals;                       // how many arguments it takes
    std::map<std::string, bool> options;      // option name -> takes a value
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        {"show", kShowUsage, kShowHelp, 1, {{"--talents", true}, {"--json", false}}},
        {"roll", kRollUsage, kRollHelp, 0,
         {{"--count", true}, {"--class", true}, {"--gender", true}, {"--seed", true}, {"--json", false},
          {"--save", true}}},
        {"pdf", kPdfUsage, kPdfHelp, 2, {{"--talents", true}}},
    };
    return list;
}

struct Arguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options; // flags hold ""
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

Arguments parseArguments(const Command& cmd, const std::vector<std::string>& args)
{
    Arguments out;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            out.help = true;
            continue;
        }
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            out.positionals.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const auto opt = cmd.options.find(name);
        if (opt == cmd.options.end()) throw UsageError{"unbekannte Option '" + name + "'"};
        if (!opt->second) {
            if (eq != std::string::npos) throw UsageError{"die Option " + name + " nimmt keinen Wert"};
            out.options[name] = "";
        } else if (eq != std::string::npos) {
            out.options[name] = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            out.options[name] = args[++i];
        } else {
            throw UsageError{"die Option " + name + " braucht einen Wert"};
        }
    }
    if (!out.help && out.positionals.size() != cmd.positionals) {
        if (out.positionals.size() < cmd.positionals) throw UsageError{"zu wenige Angaben"};
        throw UsageError{"überzählige Angabe '" + out.positionals[cmd.positionals] + "'"};
    }
    return out;
}

template <typename T>
std::optional<T> parseNumber(const std::string& s)
{
    T v{};
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

void print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void printError(const std::string& text)
{
    std::fflush(stdout);
    const std::string line = "kldsheet: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string defaultTalentList() { return kld::nativePath("dats\\talente.txt"); }

// The talent names for printing; a list named on the command line that cannot
// be read is reported, the default list may be missing silently.
TalentNames talentNamesFor(const Arguments& args)
{
    const std::optional<std::string> given = args.value("--talents");
    const std::string path = given ? *given : defaultTalentList();
    std::string problem;
    TalentNames names = kld::print::readTalentNames(path, problem);
    if (given && !problem.empty())
        printError(path + ": " + problem + " – die Talente werden durchnummeriert");
    return names;
}

void writeChoice(JsonWriter& j, const kld::Choice& c)
{
    j.beginObject().key("index").number(c.index).key("text").string(c.text).endObject();
}

// Every entry field by control name, then the four choice lists.
void writeControls(JsonWriter& j, const kld::SheetControls& c)
{
    j.beginObject();
    for (int e = 0; e < kld::kEditCount; ++e) j.key(kld::name(static_cast<kld::Edit>(e))).string(c.edits[e]);
    for (kld::List l : {kld::List::gesk, kld::List::schik, kld::List::figc, kld::List::heldtk}) {
        j.key(kld::name(l));
        writeChoice(j, c[l]);
    }
    j.endObject();
}

std::string showJson(const LoadedHero& hero, const Calculated& calc)
{
    JsonWriter j;
    j.beginObject();
    j.key("records").beginArray();
    for (int32_t r : hero.records) j.number(r);
    j.endArray();
    j.key("controls");
    writeControls(j, hero.controls);
    j.key("zak").boolean(hero.werte.zak);
    j.key("zakon").string(hero.controls[kld::Panel::zakon]);
    j.key("calc").beginObject();
    j.key("message");
    if (calc.message) j.string(*calc.message);
    else j.null();
    j.key("panels").beginObject();
    for (int p = 0; p < kld::kValuePanelCount; ++p)
        j.key(kld::name(static_cast<kld::Panel>(p))).string(calc.controls.panels[p]);
    j.endObject();
    j.key("figc").number(calc.controls[kld::List::figc].index);
    j.key("bzpk").string(calc.controls[kld::Edit::bzpk]);
    j.endObject();
    j.key("talents");
    if (hero.talents) {
        j.beginArray();
        for (uint8_t t : *hero.talents) j.number(t);
        j.endArray();
    } else {
        j.null();
    }
    j.endObject();
    return j.text() + "\n";
}

int showCommand(const Arguments& args)
{
    const std::string& file = args.positionals[0];
    const LoadedHero hero = loadHero(file);
    const Calculated calc = calculateSheet(hero.controls, hero.werte);
    if (args.has("--json")) print(showJson(hero, calc));
    else print(sheetText(file, calc.controls, calc.message, talentNamesFor(args), hero.talents));
    if (calc.message) {
        printError(file + ": Berechnung abgebrochen: " + *calc.message);
        return kExitStopped;
    }
    return kExitOk;
}

int pdfCommand(const Arguments& args)
{
    const std::string& file = args.positionals[0];
    const std::string& out = args.positionals[1];
    const LoadedHero hero = loadHero(file);
    const Calculated calc = calculateSheet(hero.controls, hero.werte);
    kld::print::PrintedSheet sheet;
    sheet.source = kld::baseName(file);
    sheet.producer = "kldsheet";
    sheet.controls = calc.controls;
    if (calc.message) sheet.notice = kld::print::stoppedNotice(*calc.message);
    sheet.names = talentNamesFor(args);
    sheet.talents = hero.talents;
    try {
        kld::writeFileAtomically(out, kld::print::sheetPdf(sheet), 0);
    } catch (const kld::Error& e) {
        throw FileProblem(out, e.what());
    }
    if (calc.message) {
        printError(file + ": Berechnung abgebrochen: " + *calc.message + " (der Bogen nennt die Meldung)");
        return kExitStopped;
    }
    return kExitOk;
}

struct RollPlan {
    int count = 1;
    RollSetup setup;
    std::optional<uint64_t> seed;
    bool json = false;
    std::optional<std::string> saveDir;
};

RollPlan rollPlan(const Arguments& args)
{
    RollPlan plan;
    if (const auto v = args.value("--count")) {
        const auto n = parseNumber<int>(*v);
        if (!n || *n < 1 || *n > kMaxRolls)
            throw UsageError{"--count braucht eine Zahl von 1 bis " + std::to_string(kMaxRolls) + ", nicht '" + *v + "'"};
        plan.count = *n;
    }
    if (const auto v = args.value("--class")) {
        if (*v == "ja") plan.setup.randomClass = true;
        else if (*v == "nein") plan.setup.randomClass = false;
        else throw UsageError{"--class braucht ja oder nein, nicht '" + *v + "'"};
    }
    if (const auto v = args.value("--gender")) {
        if (*v == "männlich" || *v == "maennlich") plan.setup.gender = Gender::Male;
        else if (*v == "weiblich") plan.setup.gender = Gender::Female;
        else if (*v == "keins") plan.setup.gender = Gender::None;
        else throw UsageError{"--gender braucht männlich, weiblich oder keins, nicht '" + *v + "'"};
    }
    if (const auto v = args.value("--seed")) {
        plan.seed = parseNumber<uint64_t>(*v);
        if (!plan.seed) throw UsageError{"--seed braucht eine ganze Zahl ab 0, nicht '" + *v + "'"};
    }
    plan.json = args.has("--json");
    if (const auto v = args.value("--save")) {
        if (v->empty()) throw UsageError{"--save braucht einen Ordner"};
        plan.saveDir = *v;
    }
    return plan;
}

std::string heroFileName(const std::string& dir, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "held-%03d.kld", number);
    std::string path = dir;
    if (path.back() != kld::kPathSep) path += kld::kPathSep;
    return path + name;
}

int rollCommand(const RollPlan& plan)
{
    if (plan.saveDir && !kld::dirExists(*plan.saveDir)) throw FileProblem(*plan.saveDir, kld::ioErrorText(3));

    kld::ClockRandom rnd;
    if (plan.seed) rnd.seed(*plan.seed);
    int stopped = 0;
    std::string out;
    for (int i = 1; i <= plan.count; ++i) {
        const RolledHero hero = rollHero(plan.setup, rnd);

        std::optional<std::string> saved;
        std::optional<std::string> message;
        if (plan.saveDir) {
            // "Berechnen", then "&Speichern": the file holds the sheet as the calculation left it.
            const Calculated calc = calculateSheet(hero.controls, hero.werte);
            message = calc.message;
            if (!message) {
                const std::string path = heroFileName(*plan.saveDir, i);
                try {
                    kld::writeFileAtomically(path, kld::recordsToBytes(kld::recordsFromControls(calc.controls)), 4);
                } catch (const kld::Error& e) {
                    print(out);
                    throw FileProblem(path, e.what());
                }
                saved = path;
            }
        }

        if (plan.json) {
            JsonWriter j;
            j.beginObject().key("roll").number(i).key("controls");
            writeControls(j, hero.controls);
            j.key("zak").boolean(hero.werte.zak);
            j.key("zakon").string(hero.controls[kld::Panel::zakon]);
            j.key("altk").string(hero.controls[kld::Panel::altk]);
            j.key("geldk").string(hero.controls[kld::Panel::geldk]);
            if (plan.saveDir) {
                j.key("saved");
                if (saved) j.string(*saved);
                else j.null();
                j.key("message");
                if (message) j.string(*message);
                else j.null();
            }
            j.endObject();
            out += j.text();
        } else {
            out += rollLine(i, hero.controls);
            if (saved) out += " → gespeichert: " + *saved;
            if (message) out += " → nicht gespeichert: " + *message;
        }
        out += '\n';
        if (out.size() > 64 * 1024) {
            print(out);
            out.clear();
        }
        if (message) {
            ++stopped;
            print(out);
            out.clear();
            printError("Held " + std::to_string(i) + ": Berechnung abgebrochen: " + *message + " – nicht gespeichert");
        }
    }
    print(out);
    return stopped > 0 ? kExitStopped : kExitOk;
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
    try {
        parsed = parseArguments(*cmd, std::vector<std::string>(args.begin() + 1, args.end()));
        if (!parsed.help && std::string_view(cmd->name) == "roll") plan = rollPlan(parsed);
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
    if (std::string_view(cmd->name) == "pdf") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    }

    try {
        if (std::string_view(cmd->name) == "show") return showCommand(parsed);
        if (std::string_view(cmd->name) == "roll") return rollCommand(plan);
        return pdfCommand(parsed);
    } catch (const FileProblem& e) {
        printError(e.path() + ": " + e.what());
    } catch (const kld::Error& e) {
        printError(e.what());
    }
    return kExitFile;
}

} // namespace kldsheet
