// kldsheet show: loads a hero as "&Laden" does, calculates it as "Berechnen"
// does and prints the sheet, or the same as one JSON object.
#include "tools/cli.h"

#include "print/sheettext.h"

namespace kldsheet {

// The command runs in one line from file to output: showCommand loads the hero, has ruledSheet
// calculate from its controls, and gives both results to showJson or to the text sheet. The loaded
// hero is const, so the entered values stay available beside the calculated ones. A stopped
// calculation still produces output; only the message on stderr and the exit code differ. Nothing
// is caught here, so run() turns a FileProblem or kld::Error into a message and kExitFile.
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

namespace {

// Top-level "controls" are the values as loaded, while everything under "calc" is read from the
// calculation's own copy, so a reader can compare the two.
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
    // The key is written in either case, with null for a calculation that ran through, so its
    // presence alone does not mean a failure.
    j.key("message");
    if (calc.message) j.string(*calc.message);
    else j.null();
    j.key("panels").beginObject();
    // The counter serves both as Panel value for the key and as index into panels, so the value
    // panels must be numbered from 0 without gaps.
    for (int p = 0; p < kld::kValuePanelCount; ++p)
        j.key(kld::name(static_cast<kld::Panel>(p))).string(calc.controls.panels[p]);
    j.endObject();
    j.key("figc").number(calc.controls[kld::List::figc].index);
    j.key("bzpk").string(calc.controls[kld::Edit::bzpk]);
    j.endObject();
    j.key("talents");
    // Null means that no talent values were loaded, which an array of zeros could not express.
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

} // namespace

int showCommand(const Arguments& args)
{
    const std::string& file = args.positionals[0];
    const LoadedHero hero = loadHero(file);
    const Calculated calc = kld::print::ruledSheet(hero.controls);
    // Talent names are looked up for the text sheet only; the JSON lists the talent values as bare
    // numbers.
    if (args.has("--json")) print(showJson(hero, calc));
    else print(kld::print::sheetText(printedSheet(file, hero, calc, talentNamesFor(args))));
    if (calc.message) {
        printError(file + ": Berechnung abgebrochen: " + *calc.message);
        return kExitStopped;
    }
    return kExitOk;
}

} // namespace kldsheet
