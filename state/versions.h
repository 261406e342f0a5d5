#pragma once
// Earlier versions ("Frühere Fassungen"): before a save replaces a file, what it
// replaces is kept in the program's private data folder, so that a hero saved
// over by mistake can be brought back.
//
// On disk: <data folder>/fassungen/<32 hex digits of the SHA-256 of the file's
// name>/<time in ms, 13 digits>-<process>-<n>.kldf, one version a file (see
// versionrecord.h), and beside them the lock ".lock" that keeps two programs
// from keeping versions of one file at the same moment. The folders are the
// owner's alone (0700), the versions too (0600).
//
// The history follows the hero, not only its name: each save notes what it
// wrote in <data folder>/fassungen/inhalt/<32 hex digits of the SHA-256 of the
// written contents>, a file naming the history folder (one line of 32 hex
// digits each, newest last). A file moved, renamed, reached through a link or a
// bind mount, or on a stick mounted elsewhere holds what was written, and so
// leads to its history; a save of it keeps its version there too. Each history
// folder lists in "geschrieben" the contents it noted (newest last); beyond
// kMaxWrittenNotes the oldest note is taken back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/privatefiles.h"
#include "state/versionrecord.h"

namespace kld {

// Versions kept per file; beyond them the oldest goes.
inline constexpr size_t kMaxVersions = 100;
// Contents a history folder notes as written (two a save: the pair, the hero file).
inline constexpr size_t kMaxWrittenNotes = 16;

// The name under which a file's versions are kept: its absolute name with
// symbolic links resolved, so a hero reached through a link shares its versions.
std::string versionKey(const std::string& path);

// What a save of a hero replaces: its character file and its talent values file.
std::vector<std::string> heroFiles(const std::string& heroPath);

// What the files hold now, as a version of this moment; a file that is not
// there is missing. The time the first one was saved is its modification time.
// Each file is read with a buffer of its own size. Throws InOutError when one
// cannot be read, or is larger than a version may hold.
VersionRecord currentFiles(const std::vector<std::string>& paths, int64_t nowMs);

struct KeptVersion {
    std::string file; // its file in the store
    VersionRecord record;
};

class VersionStore {
public:
    // The store inside the program's data folder (dataFolder()).
    explicit VersionStore(std::string dataFolder);

    // Keeps what a save is about to replace: the files of `paths` as they are
    // now, as one version of the first one. `after` may say what the save leaves
    // in each of them (none: the file is removed); a save that changes none of
    // them replaces nothing. Nothing is kept either when none of them is there or
    // when a version with the same contents is kept already; beyond kMaxVersions
    // the oldest goes. Returns the reason when the version could not be kept (a
    // full disk, a folder that may not be written, "Alrik.kld wird gerade von
    // einem anderen Programm gespeichert" while another program holds the lock).
    // The version goes to the history that the replaced contents lead to (see
    // above), else to the file's own; `history` (when given) receives that
    // history's folder, for noteWritten once the save is done.
    PrivateWrite keep(const std::vector<std::string>& paths,
                      const std::vector<std::optional<std::string>>& after = {}, std::string* history = nullptr) const;

    // Notes, after a save, that what it wrote (each file's bytes; none: the file
    // was removed) belongs to `history` (from keep), so that the files as they
    // are now lead there wherever they go. Done after the save, so that a save
    // that failed notes nothing; a note that cannot be written costs only the
    // following, never the save.
    void noteWritten(const std::string& history, const std::vector<std::optional<std::string>>& written) const;

    // The versions of a file, newest first: those kept under its name and those
    // of the history that its contents (and the talent values beside a hero)
    // lead to, each contents once; damaged ones are left out.
    std::vector<KeptVersion> list(const std::string& path) const;

    // The folder that holds the versions of a file.
    std::string folderFor(const std::string& path) const;

private:
    std::string m_data;
};

// The version's line in the list: when it was saved, class, what differs from
// the files as they are now, when it was replaced, and the name it was kept
// from when that is not `listedPath` ("17.12.2026 16:40:05  Barde  anders: AUSS,
// KL  (ersetzt 18.12.2026 08:01:12)"). A version of the first record format
// knows only when it was replaced: its line begins with that time and says so.
std::string versionLine(const VersionRecord& version, const VersionRecord& now, const std::string& listedPath = {});
// Only what differs ("wie jetzt", "anders: AUSS, KL, Talentwerte", ...). A hero
// is compared by its values, any other file (a PDF) by its bytes alone.
std::string versionDifference(const VersionRecord& version, const VersionRecord& now);
// The class the version's hero has ("keine Klasse", "–" without a readable
// hero); for a file that is no hero its kind and size ("PDF-Datei, 3 KB").
std::string versionClass(const VersionRecord& version);
// Whether the version holds a whole hero (a character file of 148 bytes or more).
bool holdsHero(const VersionRecord& version);

} // namespace kld
