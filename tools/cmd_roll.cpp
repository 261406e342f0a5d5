// kldsheet roll: rolls heroes as "Werte..." does and, with --save, saves each
// calculated hero under the next free number of a folder without ever
// replacing a file.
#include "tools/cli.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QDirIterator>

#include "files/charfile.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/savefile.h"
#include "print/sheettext.h"

namespace kldsheet {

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

namespace {

constexpr int kMaxRolls = 100000;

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

} // namespace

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

} // namespace kldsheet
