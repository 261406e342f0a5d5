#include "tools/commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtGlobal>

#include "files/charfile.h"
#include "files/talentfile.h"
#include "platform/rtl/datafiles.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/savefile.h"
#include "print/grouptable.h"
#include "print/sheetlayout.h"
#include "print/sheetpainter.h"
#include "print/sheettext.h"
#include "state/privatefiles.h"
#include "state/versions.h"
#include "tools/hero.h"
#include "tools/json.h"

#ifndef KLD_VERSION
#define KLD_VERSION "?"
#endif

namespace kldsheet {
namespace {

using kld::print::TalentNames;

constexpr int kMaxRolls = 100000;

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

const char* const kShowUsage = "Aufruf: kldsheet show DATEI [--talents LISTE] [--json]\n";
const char* const kShowHelp =
    "\n"
    "Lädt die Heldendatei DATEI wie \"&Laden\" in einen neuen Heldenbogen, dazu die\n"
    "Talentwerte aus der Datei daneben (Name ohne die letzten vier Zeichen, mit\n"
    "\".tkl\"; neben der Datei am Ende ihrer Links, groß oder klein geschrieben),\n"
    "berechnet ihn wie \"Berechnen\" und gibt ihn aus.\n"
    "\n"
    "  --talents LISTE  Talentliste mit den Talentnamen (Vorgabe: die Liste, die auch\n"
    "                   Kld-Zurez findet: dats/talente.txt im aktuellen Ordner, sonst im\n"
    "                   Datenordner des Programms; ohne lesbare Liste \"Talent 1\" bis\n"
    "                   \"Talent 50\")\n"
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
    "                speichern, nummeriert ab der höchsten Nummer, die dort schon ein\n"
    "                held-NNN.kld oder held-NNN.tkl trägt (groß oder klein\n"
    "                geschrieben). Jeder Name wird in einem Schritt belegt, der\n"
    "                scheitert, wenn es ihn schon gibt; dann folgt die nächste Nummer.\n"
    "                So werden weder Helden noch Talentwerte überschrieben, auch nicht\n"
    "                von zwei gleichzeitigen Aufrufen oder in einem Ordner, der sich\n"
    "                nicht auflisten lässt. Ein Held, dessen Berechnung abbricht, wird\n"
    "                gemeldet und nicht gespeichert (Rückgabewert 1). Mit --class nein\n"
    "                wird nichts gewürfelt (Rückgabewert 2): ohne Klasse lässt sich\n"
    "                ein Held nicht berechnen und darum nicht speichern\n";

const char* const kPdfUsage =
    "Aufruf: kldsheet pdf DATEI AUSGABE.pdf|- [--talents LISTE]\n"
    "        kldsheet pdf DATEI... -o GRUPPE.pdf|- [--talents LISTE]\n";
const char* const kPdfHelp =
    "\n"
    "Lädt und berechnet DATEI wie \"show\" und schreibt einen Heldenbogen zum Ausdrucken\n"
    "(A4, zwei Seiten: Werte und Talente) nach AUSGABE.pdf.\n"
    "\n"
    "Mit -o GRUPPE.pdf sind alle Angaben Heldendateien: GRUPPE.pdf beginnt mit einer\n"
    "Übersicht der Gruppe (die Tabelle von \"gruppe\"), dann folgt der Bogen jedes\n"
    "Helden. Ein Held, der sich nicht laden lässt, steht mit seinem Fehler in der\n"
    "Übersicht; die Bögen der anderen werden trotzdem geschrieben (Rückgabewert 3).\n"
    "Lässt sich kein Held laden, wird keine PDF-Datei geschrieben.\n"
    "\n"
    "  -o GRUPPE.pdf    die PDF-Datei für eine ganze Gruppe\n"
    "  --talents LISTE  Talentliste mit den Talentnamen (Vorgabe wie bei \"show\")\n"
    "\n"
    "Die Ausgabe - ist die Standardausgabe. Eine Pipe oder ein Gerät (/dev/stdout)\n"
    "wird geradewegs beschrieben und nie vorher gelesen; eine Pipe ohne Leser ist ein\n"
    "Fehler (Rückgabewert 3). Eine vorhandene PDF-Datei wird vorher als frühere\n"
    "Fassung aufbewahrt (siehe fassungen); geht das nicht, wird nichts geschrieben\n"
    "(Rückgabewert 3). Eine gewöhnliche Datei wird erst ersetzt, wenn die\n"
    "PDF-Datei ganz auf der Platte steht; über einen symbolischen Link wird die Datei\n"
    "geschrieben, auf die er zeigt, und der Link bleibt. Eine Ausgabe auf \".kld\" oder\n"
    "\".tkl\" wird abgelehnt, ebenso eine vorhandene Datei, die weder leer noch eine\n"
    "PDF-Datei ist (Rückgabewert 2; nichts wird geschrieben). Bricht eine Berechnung\n"
    "ab, enthält der Bogen die eingegebenen Werte und die Meldung; Rückgabewert 1.\n";

const char* const kDiffUsage = "Aufruf: kldsheet diff DATEI_A DATEI_B [--talents LISTE] [--json]\n";
const char* const kDiffHelp =
    "\n"
    "Lädt und berechnet beide Helden wie \"show\" und nennt jeden Wert, der sich\n"
    "unterscheidet, je Zeile mit seiner Bezeichnung, dem Wert von A und dem von B:\n"
    "Klasse und ZAK-Hinweis, die Eingaben, die berechneten Werte, Figur, Geschlecht\n"
    "und Schicht mit ihren Namen und die Talente mit ihren Namen aus der Talentliste.\n"
    "Sind beide gleich, gibt diff nichts aus. \"(leer)\" ist ein leerer Wert. Hat nur\n"
    "einer der beiden Helden Talentwerte, steht statt der 50 Talente eine Zeile\n"
    "\"Talentwerte\" mit \"(keine)\" und \"gespeichert\".\n"
    "\n"
    "  --talents LISTE  Talentliste mit den Talentnamen (Vorgabe wie bei \"show\")\n"
    "  --json           je Unterschied ein JSON-Objekt in einer Zeile: key, label, a, b\n"
    "                   (a und b als Text); hier folgen alle 50 Talente einzeln, mit\n"
    "                   null für fehlende Talentwerte\n"
    "\n"
    "Rückgabewerte wie bei diff: 0 gleich, 1 verschieden, 2 falscher Aufruf,\n"
    "3 Datei nicht lesbar. Bricht eine Berechnung ab, steht ihre Meldung auf stderr.\n";

const char* const kGroupUsage = "Aufruf: kldsheet gruppe DATEI|ORDNER... [--json|--csv]\n";
const char* const kGroupHelp =
    "\n"
    "Lädt und berechnet jeden Helden wie \"show\" und gibt eine Zeile je Held aus: Name,\n"
    "Klasse, die sieben Grundwerte, INS, VIP, AW, VW, 2. VW, Anz. AW, BE, ZP und Geld.\n"
    "Ein ORDNER steht für seine Helden (*.kld), nach Namen geordnet; Dateien und\n"
    "Ordner dürfen gemischt werden. Ein Ordner ohne Helden wird auf stderr gemeldet.\n"
    "Ein Held, der sich nicht laden lässt oder dessen Berechnung abbricht, bekommt\n"
    "unter \"Hinweis\" den Grund; die anderen werden trotzdem aufgeführt.\n"
    "\n"
    "  --csv   durch \";\" getrennt (UTF-8), mit Kopfzeile, für Tabellenkalkulationen\n"
    "  --json  ein JSON-Array: je Held name, file, class, values (nach Feldnamen),\n"
    "          message und error\n"
    "\n"
    "Rückgabewerte: 0 alle berechnet, 1 eine Berechnung abgebrochen, 2 falscher\n"
    "Aufruf, 3 ein Held nicht lesbar.\n";

const char* const kVersionsUsage = "Aufruf: kldsheet fassungen DATEI [--json]\n"
                                  "        kldsheet fassungen DATEI --nr N -o NEU.kld\n";
const char* const kVersionsHelp =
    "\n"
    "Bevor Kld-Zurez beim Speichern einen Helden ersetzt, bewahrt es die bisherige\n"
    "Fassung (.kld und .tkl) in $XDG_DATA_HOME/kld-zurez auf (sonst\n"
    "~/.local/share/kld-zurez), je Datei die letzten 100, gleiche Inhalte einmal.\n"
    "\n"
    "Ohne --nr listet fassungen die Fassungen von DATEI, die neueste zuerst als Nr. 1:\n"
    "Datum, Uhrzeit, Klasse und was sich von der Datei, wie sie jetzt ist, unterscheidet.\n"
    "\n"
    "  --json       je Fassung ein JSON-Objekt in einem Array: nr, savedAt und time\n"
    "               (ersetzt; ms seit 1970 und als Text), writtenAt und writtenTime\n"
    "               (gespeichert; null, wenn unbekannt), class, differs, files (path,\n"
    "               bytes oder null)\n"
    "  --nr N       die Fassung Nr. N ...\n"
    "  -o NEU.kld   ... als neues Paar NEU.kld und NEU.tkl schreiben (die .tkl nur,\n"
    "               wenn die Fassung Talentwerte hat). Es wird nichts ersetzt: gibt es\n"
    "               NEU.kld oder NEU.tkl schon, wird nichts geschrieben (Rückgabewert 3).\n"
    "               Die Fassung einer PDF-Datei (siehe pdf) kommt mit -o NEU.pdf zurück.\n"
    "\n"
    "Die Fassungen folgen dem Helden: nach dem Verschieben oder Umbenennen seines\n"
    "Ordners, auf einem anderswo eingehängten Stick, unter einem anderen Namen (Link,\n"
    "Bind-Mount) findet fassungen sie über den Inhalt der Datei, wie er zuletzt\n"
    "gespeichert wurde; eine Fassung aus einer anderen Datei nennt sie (\"aus ...\").\n"
    "Jede Zeile nennt, wann die Fassung gespeichert und wann sie ersetzt wurde.\n"
    "\n"
    "Rückgabewerte: 0 fertig, 2 falscher Aufruf (auch eine Nummer, die es nicht gibt),\n"
    "3 Datei nicht lesbar oder nicht schreibbar, 4 keine früheren Fassungen (auch\n"
    "für eine Datei, die es nicht gibt).\n";

// A wrong call: the reason, shown above the command's usage.
struct UsageError {
    std::string reason;
};

constexpr size_t kAny = static_cast<size_t>(-1);

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    size_t minPositionals;                    // how many arguments it takes
    size_t maxPositionals;
    std::map<std::string, bool> options;      // option name -> takes a value
};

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
    if (!out.help && out.positionals.size() < cmd.minPositionals) throw UsageError{"zu wenige Angaben"};
    if (!out.help && out.positionals.size() > cmd.maxPositionals)
        throw UsageError{"überzählige Angabe '" + out.positionals[cmd.maxPositionals] + "'"};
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

// The talent list the program would read in this folder: dats/talente.txt here,
// else in the program's data folder (the folders set in run()).
std::string defaultTalentList()
{
    constexpr std::string_view kList = "dats\\talente.txt";
    return kld::dataFilePath(kld::nativePath(kList), kList);
}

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

// The sheet as show prints it and pdf draws it: named by the file, with the
// message of a calculation that stopped.
kld::print::PrintedSheet printedSheet(const std::string& file, const LoadedHero& hero, const Calculated& calc,
                                      const TalentNames& names)
{
    kld::print::PrintedSheet sheet = kld::print::printedSheet(calc, kld::baseName(file), "kldsheet");
    sheet.names = names;
    sheet.talents = hero.talents;
    return sheet;
}

int showCommand(const Arguments& args)
{
    const std::string& file = args.positionals[0];
    const LoadedHero hero = loadHero(file);
    const Calculated calc = kld::print::ruledSheet(hero.controls);
    if (args.has("--json")) print(showJson(hero, calc));
    else print(kld::print::sheetText(printedSheet(file, hero, calc, talentNamesFor(args))));
    if (calc.message) {
        printError(file + ": Berechnung abgebrochen: " + *calc.message);
        return kExitStopped;
    }
    return kExitOk;
}

// The name that stands for standard output.
constexpr const char* kStandardOutput = "-";

// Writes the PDF: "-" to standard output, a pipe or device straight (never read
// first), a plain file so that it is replaced whole or not at all.
void writeOutput(const std::string& out, const std::string& bytes)
{
    std::string history;
    if (out != kStandardOutput && !kld::isStreamTarget(out)) {
        // The PDF a plain file held is kept as an earlier version first; when
        // that fails, nothing is written.
        const kld::PrivateWrite kept = kld::VersionStore(kld::dataFolder()).keep({out}, {bytes}, &history);
        if (!kept) throw FileProblem(out, "Die bisherige Fassung kann nicht aufbewahrt werden: " + kept.reason);
    }
    try {
        if (out == kStandardOutput) kld::writeToDescriptor(STDOUT_FILENO, bytes);
        else if (kld::isStreamTarget(out)) kld::writeStraight(out, bytes);
        else kld::writeFileAtomically(out, bytes, 0);
    } catch (const kld::Error& e) {
        throw FileProblem(out, e.what());
    }
    // The PDF now leads to its history wherever it goes.
    kld::VersionStore(kld::dataFolder()).noteWritten(history, {bytes});
}

// The heroes of pdf and their output file: "pdf DATEI AUSGABE.pdf", or every
// argument a hero with "-o GRUPPE.pdf".
struct PdfPlan {
    std::vector<std::string> heroes;
    std::string out;
    bool group = false;
};

PdfPlan pdfPlan(const Arguments& args)
{
    PdfPlan plan;
    if (const auto out = args.value("-o")) {
        if (out->empty()) throw UsageError{"-o braucht den Namen der PDF-Datei"};
        plan.heroes = args.positionals;
        plan.out = *out;
        plan.group = true;
        // "pdf A.kld B.pdf -o G.pdf" mixes both forms; B.pdf is no hero.
        for (const std::string& hero : plan.heroes)
            if (kld::hasExtension(hero, ".pdf")) throw UsageError{"'" + hero + "' ist eine PDF-Datei, kein Held"};
    } else {
        if (args.positionals.size() != 2)
            throw UsageError{"für mehrere Helden die PDF-Datei mit -o GRUPPE.pdf nennen"};
        plan.heroes = {args.positionals[0]};
        plan.out = args.positionals[1];
    }
    // A hero or its talent values are never overwritten with a PDF ("pdf A.kld
    // B.kld" without -o, "pdf A.kld A.tkl"), nor any other file that is no PDF.
    if (plan.out == kStandardOutput) return plan;
    const std::string refusal = kld::pdfTargetRefusal(plan.out);
    if (!refusal.empty())
        throw UsageError{"die Ausgabe '" + plan.out + "' " + refusal + " und wird nicht überschrieben" +
                         (refusal.rfind("endet auf", 0) == 0 ? " – die PDF-Datei mit -o GRUPPE.pdf nennen" : "")};
    return plan;
}

// One hero of a group, loaded and calculated; a file that cannot be read is
// reported and noted, the others go on.
struct GroupHero {
    std::string file;
    std::optional<LoadedHero> hero;
    std::optional<Calculated> calc;
    kld::print::GroupMember member;
};

std::vector<GroupHero> loadGroup(const std::vector<std::string>& files)
{
    std::vector<GroupHero> group;
    for (const std::string& file : files) {
        GroupHero g;
        g.file = file;
        g.member.name = kld::print::heroName(file);
        try {
            g.hero = loadHero(file);
            g.calc = kld::print::ruledSheet(g.hero->controls);
            g.member.sheet = g.calc->controls;
            g.member.message = g.calc->message;
            if (g.calc->message) printError(file + ": Berechnung abgebrochen: " + *g.calc->message);
        } catch (const FileProblem& e) {
            g.member.error = std::string(e.what()) + " (" + kld::baseName(e.path()) + ")";
            printError(e.path() + ": " + e.what());
        }
        group.push_back(std::move(g));
    }
    return group;
}

// A hero not loaded outweighs a calculation that stopped.
int groupExitCode(const std::vector<GroupHero>& group)
{
    int code = kExitOk;
    for (const GroupHero& g : group) {
        if (g.member.error) return kExitFile;
        if (g.member.message) code = kExitStopped;
    }
    return code;
}

std::vector<kld::print::GroupMember> members(const std::vector<GroupHero>& group)
{
    std::vector<kld::print::GroupMember> out;
    for (const GroupHero& g : group) out.push_back(g.member);
    return out;
}

int pdfCommand(const Arguments& args, const PdfPlan& plan)
{
    if (!plan.group) {
        const std::string& file = plan.heroes[0];
        const LoadedHero hero = loadHero(file);
        const Calculated calc = kld::print::ruledSheet(hero.controls);
        writeOutput(plan.out, kld::print::sheetPdf(printedSheet(file, hero, calc, talentNamesFor(args))));
        if (calc.message) {
            printError(file + ": Berechnung abgebrochen: " + *calc.message + " (der Bogen nennt die Meldung)");
            return kExitStopped;
        }
        return kExitOk;
    }
    const std::vector<GroupHero> group = loadGroup(plan.heroes);
    const TalentNames names = talentNamesFor(args);
    std::vector<kld::print::PrintedSheet> sheets;
    for (const GroupHero& g : group)
        if (g.hero) sheets.push_back(printedSheet(g.file, *g.hero, *g.calc, names));
    // Without a single hero the file would hold nothing but errors; an older
    // PDF of that name stays as it was.
    if (sheets.empty()) return kExitFile;
    writeOutput(plan.out, kld::print::groupPdf(kld::print::groupTable(members(group)), sheets, "kldsheet"));
    return groupExitCode(group);
}

void writeOptional(JsonWriter& j, const std::optional<std::string>& v)
{
    if (v) j.string(*v);
    else j.null();
}

// The heroes a game master names: files as they stand, each folder as its
// heroes (*.kld, any case) sorted by name, in the order given. A folder that
// cannot be read or holds no hero is reported (false).
bool groupFiles(const std::vector<std::string>& named, std::vector<std::string>& files)
{
    bool complete = true;
    for (const std::string& name : named) {
        if (!kld::dirExists(name)) {
            files.push_back(name);
            continue;
        }
        const QDir folder(QString::fromStdString(name));
        if (!folder.isReadable()) {
            printError(name + ": " + kld::ioErrorText(5));
            complete = false;
            continue;
        }
        std::vector<std::string> heroes;
        for (const QFileInfo& f : folder.entryInfoList(QDir::Files, QDir::NoSort)) {
            const std::string file = f.fileName().toStdString();
            if (kld::hasExtension(file, ".kld") && file.size() > 4) heroes.push_back(file);
        }
        // By name as a reader sorts: "alrik" beside "Alrik", both before "Bork".
        std::sort(heroes.begin(), heroes.end(), [](const std::string& a, const std::string& b) {
            const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        if (heroes.empty()) {
            printError(name + ": kein Held (*.kld) in diesem Ordner");
            complete = false;
        }
        for (const std::string& hero : heroes)
            files.push_back(name.back() == kld::kPathSep ? name + hero : name + kld::kPathSep + hero);
    }
    return complete;
}

int groupCommand(const Arguments& args)
{
    std::vector<std::string> files;
    const bool complete = groupFiles(args.positionals, files);
    const std::vector<GroupHero> group = loadGroup(files);
    if (args.has("--json")) {
        JsonWriter j;
        j.beginArray();
        for (const GroupHero& g : group) {
            const kld::print::GroupMember& m = g.member;
            j.beginObject().key("name").string(m.name).key("file").string(g.file).key("class");
            if (m.sheet && (*m.sheet)[kld::List::heldtk].index >= 0) j.string((*m.sheet)[kld::List::heldtk].text);
            else j.null();
            j.key("values");
            if (m.sheet) {
                j.beginObject();
                for (const kld::print::Field& f : kld::print::groupFields()) {
                    if (f.kind == kld::print::Field::Kind::Edit)
                        j.key(kld::name(static_cast<kld::Edit>(f.id))).string(kld::print::fieldText(*m.sheet, f));
                    else if (f.kind == kld::print::Field::Kind::Panel)
                        j.key(kld::name(static_cast<kld::Panel>(f.id))).string(kld::print::fieldText(*m.sheet, f));
                }
                j.endObject();
            } else {
                j.null();
            }
            j.key("message");
            writeOptional(j, m.message);
            j.key("error");
            writeOptional(j, m.error);
            j.endObject();
        }
        j.endArray();
        print(j.text() + "\n");
    } else {
        const kld::print::GroupTable table = kld::print::groupTable(members(group));
        print(args.has("--csv") ? kld::print::groupCsv(table) : kld::print::groupText(table));
    }
    return complete ? groupExitCode(group) : kExitFile;
}

// Exit codes as diff gives them.
constexpr int kDiffSame = 0;
constexpr int kDiffDifferent = 1;

int diffCommand(const Arguments& args)
{
    const std::string& fileA = args.positionals[0];
    const std::string& fileB = args.positionals[1];
    const LoadedHero heroA = loadHero(fileA);
    const LoadedHero heroB = loadHero(fileB);
    const Calculated calcA = kld::print::ruledSheet(heroA.controls);
    const Calculated calcB = kld::print::ruledSheet(heroB.controls);
    for (const auto& [file, calc] : {std::pair{&fileA, &calcA}, std::pair{&fileB, &calcB}})
        if (calc->message) printError(*file + ": Berechnung abgebrochen: " + *calc->message);

    const auto list = kld::print::differences({calcA.controls, heroA.talents}, {calcB.controls, heroB.talents},
                                              talentNamesFor(args));
    if (args.has("--json")) {
        std::string out;
        for (const kld::print::Difference& d : list) {
            JsonWriter j;
            j.beginObject().key("key").string(d.key).key("label").string(d.label).key("a");
            writeOptional(j, d.a);
            j.key("b");
            writeOptional(j, d.b);
            j.endObject();
            out += j.text() + '\n';
        }
        print(out);
    } else {
        // Two heroes of the same name from different folders are named by their paths.
        std::string nameA = kld::print::heroName(fileA), nameB = kld::print::heroName(fileB);
        if (nameA == nameB) {
            nameA = fileA;
            nameB = fileB;
        }
        print(kld::print::differencesText(nameA, nameB, list));
    }
    return list.empty() ? kDiffSame : kDiffDifferent;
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
        // Saved is only what "Berechnen" has calculated, and that needs a class:
        // said before a single hero is rolled, not once per hero afterwards.
        if (!plan.setup.randomClass)
            throw UsageError{"--save mit --class nein: ein Held ohne Klasse lässt sich nicht berechnen und "
                             "darum nicht speichern (\"Eingabe erwartet!\"); --class ja würfelt die Klasse mit"};
    }
    return plan;
}

std::string heroFileName(const std::string& dir, long long number)
{
    char name[48];
    std::snprintf(name, sizeof name, "held-%03lld.kld", number);
    std::string path = dir;
    if (path.back() != kld::kPathSep) path += kld::kPathSep;
    return path + name;
}

// The highest number of a rolled hero or its talent values already in the
// folder ("held-007.kld", "HELD-1200.TKL": a file system may not tell the cases
// apart), 0 when there is none or the folder cannot be listed.
long long highestHeroNumber(const std::string& dir)
{
    long long highest = 0;
    QDirIterator it(QString::fromStdString(dir), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const std::string name = it.next().section(QLatin1Char('/'), -1).toStdString();
        if (name.size() < 10 || !kld::hasExtension(name.substr(0, 5), "held-")) continue;
        if (!kld::hasExtension(name, ".kld") && !kld::hasExtension(name, ".tkl")) continue;
        if (const auto n = kld::digitsValue(std::string_view(name).substr(5, name.size() - 9), 15))
            highest = std::max<long long>(highest, *n);
    }
    return highest;
}

// Saves a rolled hero under the next free number from `next` on and returns its
// name. Each name is taken in one step that fails when it is taken, so a hero
// is never replaced: not by another roll saving into the same folder at the same
// time, nor in a folder that cannot be listed, nor where upper and lower case
// are one name. A number whose talent values are there is passed over too.
std::string saveRolledHero(const std::string& dir, long long& next, const std::string& bytes)
{
    for (;;) {
        const std::string path = heroFileName(dir, next++);
        if (kld::fileExists(kld::talentFileName(path))) continue;
        try {
            kld::SaveOptions options;
            options.recordSize = 4;
            if (kld::writeNewFileAtomically(path, bytes, options)) return path;
        } catch (const kld::Error& e) {
            throw FileProblem(path, e.what());
        }
    }
}

int rollCommand(const RollPlan& plan)
{
    if (plan.saveDir && !kld::dirExists(*plan.saveDir)) throw FileProblem(*plan.saveDir, kld::ioErrorText(3));

    // Numbered on after the heroes already there, so that an earlier batch stays.
    long long next = plan.saveDir ? highestHeroNumber(*plan.saveDir) + 1 : 1;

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
            const Calculated calc = kld::print::ruledSheet(hero.controls);
            message = calc.message;
            if (!message) {
                try {
                    saved = saveRolledHero(*plan.saveDir, next,
                                           kld::recordsToBytes(kld::recordsFromControls(calc.controls)));
                } catch (const FileProblem&) {
                    print(out);
                    throw;
                }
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
            out += kld::print::rollLine(i, hero.controls);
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

// The version to bring back with --nr and -o; none for a list.
struct VersionPick {
    size_t number = 0;
    std::string output;
};

std::optional<VersionPick> versionPick(const Arguments& args)
{
    const std::optional<std::string> nr = args.value("--nr");
    const std::optional<std::string> out = args.value("-o");
    if (!nr && !out) return std::nullopt;
    if (!nr || !out) throw UsageError{"--nr und -o gehören zusammen"};
    if (args.has("--json")) throw UsageError{"--json listet nur; mit --nr nicht möglich"};
    const std::optional<size_t> number = parseNumber<size_t>(*nr);
    if (!number || *number == 0) throw UsageError{"--nr braucht eine Nummer ab 1"};
    return VersionPick{*number, *out};
}

// Writes a version back under names that no file has: the talent values first,
// then the hero, each taken in one step that fails when the name is taken (also
// by a file made a moment before); when the hero's name is taken, the talent
// values just written go again. Throws FileProblem for a taken name.
void writeVersionFiles(const std::vector<kld::FileToSave>& files)
{
    std::vector<std::string> written;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        bool taken = false;
        try {
            taken = !kld::writeNewFileAtomically(it->path, it->bytes, it->options);
        } catch (const kld::Error& e) {
            for (const std::string& w : written) ::unlink(w.c_str());
            throw FileProblem(it->path, e.what());
        }
        if (taken) {
            for (const std::string& w : written) ::unlink(w.c_str());
            throw FileProblem(it->path, "Datei existiert bereits; kldsheet ersetzt nichts");
        }
        written.push_back(it->path);
    }
}

int versionsCommand(const Arguments& args, const std::optional<VersionPick>& pick)
{
    const std::string& file = args.positionals[0];
    const std::vector<kld::KeptVersion> versions = kld::VersionStore(kld::dataFolder()).list(file);
    if (versions.empty()) {
        const bool there = QFileInfo::exists(QString::fromStdString(file));
        printError(file + (there ? ": keine früheren Fassungen" : ": Datei nicht gefunden, keine früheren Fassungen"));
        return kExitNoVersions;
    }
    if (pick) {
        if (pick->number > versions.size()) {
            printError(file + ": keine Fassung Nr. " + std::to_string(pick->number) + " (es gibt " +
                       std::to_string(versions.size()) + ")");
            return kExitUsage;
        }
        const kld::VersionRecord& chosen = versions[pick->number - 1].record;
        const std::vector<kld::VersionFile>& kept = chosen.files;
        if (kept.empty() || !kept[0].bytes || (chosen.isHero() && !kld::holdsHero(chosen))) {
            printError(file + ": die Fassung Nr. " + std::to_string(pick->number) + " enthält keinen Helden");
            return kExitFile;
        }
        // A hero comes back as a hero, a PDF as a PDF.
        std::string extension = std::filesystem::path(kept[0].path).extension().string();
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!kld::hasExtension(pick->output, extension) || extension.empty()) {
            printError(pick->output + ": die Fassung Nr. " + std::to_string(pick->number) + " ist eine Datei auf " +
                       extension + "; -o braucht einen Namen auf " + extension);
            return kExitUsage;
        }
        // A hero as a new pair, a PDF alone: nothing that is there is replaced,
        // not even a file made while this one is written.
        const bool hero = chosen.isHero();
        const std::vector<std::string> targets = hero ? kld::heroFiles(pick->output) : std::vector{pick->output};
        for (const std::string& target : targets)
            if (QFileInfo::exists(QString::fromStdString(target)) || QFileInfo(QString::fromStdString(target)).isSymLink())
                throw FileProblem(target, "Datei existiert bereits; kldsheet ersetzt nichts");
        std::vector<kld::FileToSave> files{{targets[0], *kept[0].bytes, {}}};
        if (hero && kept[1].bytes) files.push_back({targets[1], *kept[1].bytes, {}});
        writeVersionFiles(files);
        return kExitOk;
    }
    kld::VersionRecord now;
    try {
        now = kld::currentFiles(kld::heroFiles(file), 0);
    } catch (const kld::Error&) {
        // A file that cannot be read now differs from every version.
    }
    std::string out;
    if (args.has("--json")) {
        const auto iso = [](int64_t ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        };
        JsonWriter j;
        j.beginArray();
        for (size_t i = 0; i < versions.size(); ++i) {
            const kld::VersionRecord& v = versions[i].record;
            j.beginObject().key("nr").number(static_cast<int64_t>(i + 1)).key("savedAt").number(v.savedAtMs);
            j.key("time").string(iso(v.savedAtMs)).key("writtenAt");
            if (v.writtenAtMs) j.number(*v.writtenAtMs);
            else j.null();
            j.key("writtenTime");
            if (v.writtenAtMs) j.string(iso(*v.writtenAtMs));
            else j.null();
            j.key("class").string(kld::versionClass(v));
            j.key("differs").string(kld::versionDifference(v, now)).key("files").beginArray();
            for (const kld::VersionFile& f : v.files) {
                j.beginObject().key("path").string(f.path).key("bytes");
                if (f.bytes) j.number(static_cast<int64_t>(f.bytes->size()));
                else j.null();
                j.endObject();
            }
            j.endArray().endObject();
        }
        j.endArray();
        out = j.text() + "\n";
    } else {
        for (size_t i = 0; i < versions.size(); ++i)
            out += kld::print::padLeft(std::to_string(i + 1), 3) + "  " +
                   kld::versionLine(versions[i].record, now, file) + "\n";
    }
    print(out);
    return kExitOk;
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
