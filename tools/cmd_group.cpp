// kldsheet gruppe: the heroes of files and folders, loaded and calculated, one
// line each, as a table, CSV or JSON; the loading of a group, which pdf -o
// shares.
#include "tools/cli.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"

namespace kldsheet {

// The two output options are alternatives; if both are given, groupCommand() follows --json.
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

namespace {

// The heroes a game master names: files as they stand, each folder as its
// heroes (*.kld, any case) sorted by name, in the order given. A folder that
// cannot be read or holds no hero is reported (false).
bool groupFiles(const std::vector<std::string>& named, std::vector<std::string>& files)
{
    bool complete = true;
    for (const std::string& name : named) {
        // A name that is no folder goes through unchecked, even if no such file exists;
        // loadGroup() then reports it and gives it a row.
        if (!kld::dirExists(name)) {
            files.push_back(name);
            continue;
        }
        const QDir folder(QString::fromStdString(name));
        if (!folder.isReadable()) {
            printError(name + ": " + kld::ioErrorText(5));
            // The folder is skipped but the rest goes on. The flag alone remembers it, since a
            // skipped folder leaves no row behind.
            complete = false;
            continue;
        }
        std::vector<std::string> heroes;
        for (const QFileInfo& f : folder.entryInfoList(QDir::Files, QDir::NoSort)) {
            const std::string file = f.fileName().toStdString();
            // The length test leaves out a file called just ".kld", four characters with no name
            // in front; "a.kld" has five and is taken.
            if (kld::hasExtension(file, ".kld") && file.size() > 4) heroes.push_back(file);
        }
        // By name as a reader sorts: "alrik" beside "Alrik", both before "Bork".
        std::sort(heroes.begin(), heroes.end(), [](const std::string& a, const std::string& b) {
            const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
            // Names that differ in case alone are ordered by their bytes, "Alrik" before "alrik",
            // so the order does not depend on how the folder was listed.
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

} // namespace

// Returns one entry per file in the same order, failed ones included, so that no hero vanishes
// from the output.
std::vector<GroupHero> loadGroup(const std::vector<std::string>& files)
{
    std::vector<GroupHero> group;
    for (const std::string& file : files) {
        GroupHero g;
        g.file = file;
        // Set before the attempt to load, so that a hero that cannot be read still has a name in
        // its row.
        g.member.name = kld::print::heroName(file);
        try {
            // The steps fill the entry from top to bottom. If loading throws, hero, calc and sheet
            // stay empty and error is set; if a calculation stops, sheet and message are both set.
            g.hero = loadHero(file);
            g.calc = kld::print::ruledSheet(g.hero->controls);
            g.member.sheet = g.calc->controls;
            g.member.message = g.calc->message;
            if (g.calc->message) printError(file + ": Berechnung abgebrochen: " + *g.calc->message);
        } catch (const FileProblem& e) {
            // The table gets the file name without its folder to keep the note short; standard
            // error gets the full path. Exceptions of other types are not caught and end the whole
            // group.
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
        // An unreadable hero decides the result at once, while a stopped one is just remembered:
        // for a stopped hero followed by an unreadable one the result is kExitFile.
        if (g.member.error) return kExitFile;
        if (g.member.message) code = kExitStopped;
    }
    return code;
}

// Copies the table part of each entry in order and leaves the group itself intact for
// groupExitCode().
std::vector<kld::print::GroupMember> members(const std::vector<GroupHero>& group)
{
    std::vector<kld::print::GroupMember> out;
    for (const GroupHero& g : group) out.push_back(g.member);
    return out;
}

int groupCommand(const Arguments& args)
{
    std::vector<std::string> files;
    // The result is kept until the end: a bad folder does not prevent the heroes that were found
    // from being listed.
    const bool complete = groupFiles(args.positionals, files);
    const std::vector<GroupHero> group = loadGroup(files);
    if (args.has("--json")) {
        JsonWriter j;
        j.beginArray();
        for (const GroupHero& g : group) {
            const kld::print::GroupMember& m = g.member;
            j.beginObject().key("name").string(m.name).key("file").string(g.file).key("class");
            // A negative index means that no class is chosen; it is written as null, like the
            // class of a hero without a sheet.
            if (m.sheet && (*m.sheet)[kld::List::heldtk].index >= 0) j.string((*m.sheet)[kld::List::heldtk].text);
            else j.null();
            j.key("values");
            if (m.sheet) {
                j.beginObject();
                for (const kld::print::Field& f : kld::print::groupFields()) {
                    // An id counts within its own kind, so the kind decides which enum supplies
                    // the key. Fields of other kinds are left out of values.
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
    // A folder that gave no heroes counts like an unreadable hero, even when every listed one was
    // calculated.
    return complete ? groupExitCode(group) : kExitFile;
}

} // namespace kldsheet
