// kldsheet pdf: the sheet of one hero, or of a group behind an overview page,
// as a PDF; a plain file is kept as an earlier version and then replaced whole,
// a pipe or device written straight.
#include "tools/cli.h"

#include <unistd.h>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "print/sheetpainter.h"
#include "state/privatefiles.h"
#include "state/versions.h"

namespace kldsheet {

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

namespace {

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

} // namespace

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

} // namespace kldsheet
