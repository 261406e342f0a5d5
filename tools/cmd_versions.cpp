// kldsheet fassungen: lists the earlier versions of a hero or PDF that the
// program kept, and brings one back under new names without replacing a file.
#include "tools/cli.h"

#include <filesystem>

#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include "files/charfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "print/sheettext.h"
#include "state/privatefiles.h"
#include "state/versions.h"

namespace kldsheet {

// Two modes share one list of kept versions. versionPick settles the mode from the options alone,
// before Qt starts; versionsCommand then either compares each version with the file as it is now,
// or writes one back through writeVersionFiles. The number shown in a listing is the index plus
// one and is the number --nr takes, so both modes depend on the same order from the store. When
// writing back, all checks on the number, the content and the target names come before the first
// write.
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

namespace {

// Writes a version back under names that no file has: the talent values first,
// then the hero, each taken in one step that fails when the name is taken (also
// by a file made a moment before); when the hero's name is taken, the talent
// values just written go again. Throws FileProblem for a taken name.
void writeVersionFiles(const std::vector<kld::FileToSave>& files)
{
    // Holds only the names this call has created itself, so the clean-up below cannot delete a
    // file that was there before.
    std::vector<std::string> written;
    // The caller puts the hero at index 0 and the talent values at index 1. Going backwards writes
    // the .tkl first, so a .kld that appears under its new name already has its talent values
    // beside it.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        bool taken = false;
        try {
            taken = !kld::writeNewFileAtomically(it->path, it->bytes, it->options);
        } catch (const kld::Error& e) {
            // If the .kld fails after the .tkl was written, the .tkl is removed before the error
            // leaves. The error is rethrown as FileProblem because that type carries the path
            // which run() prints.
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

} // namespace

// Returns nullopt for a plain listing and throws UsageError when only one of the two options is
// given. Whether the number exists cannot be decided here, as the versions have not been read;
// versionsCommand checks that.
std::optional<VersionPick> versionPick(const Arguments& args)
{
    const std::optional<std::string> nr = args.value("--nr");
    const std::optional<std::string> out = args.value("-o");
    if (!nr && !out) return std::nullopt;
    if (!nr || !out) throw UsageError{"--nr und -o gehören zusammen"};
    if (args.has("--json")) throw UsageError{"--json listet nur; mit --nr nicht möglich"};
    const std::optional<size_t> number = parseNumber<size_t>(*nr);
    // Zero must be refused here: the number is later used as number - 1, which would wrap around
    // for an unsigned 0 and index far outside the list.
    if (!number || *number == 0) throw UsageError{"--nr braucht eine Nummer ab 1"};
    return VersionPick{*number, *out};
}

int versionsCommand(const Arguments& args, const std::optional<VersionPick>& pick)
{
    const std::string& file = args.positionals[0];
    const std::vector<kld::KeptVersion> versions = kld::VersionStore(kld::dataFolder()).list(file);
    // Comes before the pick is looked at, so --nr 3 for a file without versions ends with
    // kExitNoVersions and not with kExitUsage. Whether the file exists changes only the wording.
    if (versions.empty()) {
        const bool there = QFileInfo::exists(QString::fromStdString(file));
        printError(file + (there ? ": keine früheren Fassungen" : ": Datei nicht gefunden, keine früheren Fassungen"));
        return kExitNoVersions;
    }
    if (pick) {
        // With three versions, --nr 3 reads versions[2] and --nr 4 ends here.
        if (pick->number > versions.size()) {
            printError(file + ": keine Fassung Nr. " + std::to_string(pick->number) + " (es gibt " +
                       std::to_string(versions.size()) + ")");
            return kExitUsage;
        }
        const kld::VersionRecord& chosen = versions[pick->number - 1].record;
        const std::vector<kld::VersionFile>& kept = chosen.files;
        // Entry 0 is the main file, and its bytes are optional. This check has to stay ahead of
        // the dereference of kept[0].bytes below. holdsHero is asked only for hero records, so a
        // PDF passes with its bytes alone.
        if (kept.empty() || !kept[0].bytes || (chosen.isHero() && !kld::holdsHero(chosen))) {
            printError(file + ": die Fassung Nr. " + std::to_string(pick->number) + " enthält keinen Helden");
            return kExitFile;
        }
        // A hero comes back as a hero, a PDF as a PDF.
        std::string extension = std::filesystem::path(kept[0].path).extension().string();
        // Lowers ASCII letters only, independent of the locale: a version kept from "ALRIK.KLD"
        // asks for a name ending in ".kld".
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
        // Both names of a hero are checked, even when the version has no talent values. Otherwise
        // an existing NEU.tkl would end up beside the restored NEU.kld and be loaded as its talent
        // values.
        const std::vector<std::string> targets = hero ? kld::heroFiles(pick->output) : std::vector{pick->output};
        // isSymLink is asked as well because exists() follows links and reports false for one
        // whose target is gone.
        for (const std::string& target : targets)
            if (QFileInfo::exists(QString::fromStdString(target)) || QFileInfo(QString::fromStdString(target)).isSymLink())
                throw FileProblem(target, "Datei existiert bereits; kldsheet ersetzt nichts");
        std::vector<kld::FileToSave> files{{targets[0], *kept[0].bytes, {}}};
        // Entry 1 is read for heroes only, whose records must therefore have a second entry.
        // Without talent bytes only the .kld is written.
        if (hero && kept[1].bytes) files.push_back({targets[1], *kept[1].bytes, {}});
        writeVersionFiles(files);
        return kExitOk;
    }
    kld::VersionRecord now;
    try {
        // Read once before the loop, so that all rows are compared with the same state of the
        // file. On an error, now stays an empty record.
        now = kld::currentFiles(kld::heroFiles(file), 0);
    } catch (const kld::Error&) {
        // A file that cannot be read now differs from every version.
    }
    std::string out;
    if (args.has("--json")) {
        // Gives UTC with milliseconds, so the text names the same instant as the number beside it:
        // 0 becomes 1970-01-01T00:00:00.000Z.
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
            // Only the size of each file is listed, not its content. Null stands for a file
            // without kept bytes, 0 for one that was kept empty.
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
        // Three places keep the columns aligned up to number 100, the limit the help names per
        // file.
        for (size_t i = 0; i < versions.size(); ++i)
            out += kld::print::padLeft(std::to_string(i + 1), 3) + "  " +
                   kld::versionLine(versions[i].record, now, file) + "\n";
    }
    print(out);
    return kExitOk;
}

} // namespace kldsheet
