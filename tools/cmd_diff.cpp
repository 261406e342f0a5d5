// kldsheet diff: loads and calculates two heroes and names every value in
// which they differ, as text or as JSON lines.
#include "tools/cli.h"

#include "print/sheettext.h"

namespace kldsheet {

// Shown for a wrong call; the options named here have to agree with those diffCommand() reads.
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

namespace {

// Exit codes as diff gives them.
constexpr int kDiffSame = 0;
// Also returned when the sole difference is a missing set of talent values, as the code depends on
// nothing but the list being empty.
constexpr int kDiffDifferent = 1;

} // namespace

// Reads two positionals without checking, so the command's minimum has to be two. A FileProblem
// from loadHero() is not caught here but passes to the caller, before anything is printed.
int diffCommand(const Arguments& args)
{
    const std::string& fileA = args.positionals[0];
    const std::string& fileB = args.positionals[1];
    const LoadedHero heroA = loadHero(fileA);
    const LoadedHero heroB = loadHero(fileB);
    const Calculated calcA = kld::print::ruledSheet(heroA.controls);
    const Calculated calcB = kld::print::ruledSheet(heroB.controls);
    // The pairs hold pointers, so neither the names nor the sheets are copied. A stopped
    // calculation is reported and its controls are still compared; it does not affect the exit
    // code.
    for (const auto& [file, calc] : {std::pair{&fileA, &calcA}, std::pair{&fileB, &calcB}})
        if (calc->message) printError(*file + ": Berechnung abgebrochen: " + *calc->message);

    // The controls compared are the calculated ones, while the talents are taken from the files as
    // loaded.
    const auto list = kld::print::differences({calcA.controls, heroA.talents}, {calcB.controls, heroB.talents},
                                              talentNamesFor(args));
    if (args.has("--json")) {
        std::string out;
        for (const kld::print::Difference& d : list) {
            // A new writer for each difference makes every line a complete JSON document, not an
            // element of an array. Equal heroes leave the text empty.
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
        // For "a/Alrik.kld" and "b/Alrik.kld" the short names would be the same on both sides, so
        // the reader could not tell A from B.
        if (nameA == nameB) {
            nameA = fileA;
            nameB = fileB;
        }
        print(kld::print::differencesText(nameA, nameB, list));
    }
    // Both output forms share this result, so a script gets the same code with or without --json.
    return list.empty() ? kDiffSame : kDiffDifferent;
}

} // namespace kldsheet
