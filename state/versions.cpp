#include "state/versions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <unistd.h>

#include "files/charfile.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"
#include "print/grouptable.h"
#include "sheet/heroclasses.h"
#include "sheet/sheetstate.h"

namespace kld {
namespace {

const QString kVersionPattern = QStringLiteral("*.kldf");
// How long a program waits for another one that keeps a version of the same file.
constexpr int kLockWaitMs = 5000;

std::string errnoReason(int err) { return ioErrorText(ioCodeFromErrno(err)); }

// The version files of a folder, oldest first (their names begin with the time).
QStringList versionFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList({kVersionPattern}, QDir::Files, QDir::Name);
    return names;
}

std::optional<VersionRecord> readVersion(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > static_cast<qint64>(kMaxVersionRecordBytes)) return std::nullopt;
    // As much as the file holds and a byte more, which shows a file that grew
    // since it was measured: asked for the largest record, every read of a
    // small version took a buffer of that size.
    const QByteArray bytes = f.read(f.size() + 1);
    return parseVersion(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The name of the notes of written contents inside the store.
const char* const kWrittenFolder = "inhalt";
const QString kWrittenList = QStringLiteral("geschrieben");
constexpr int kNameDigits = 32;

bool isFolderName(const QString& s)
{
    if (s.size() != kNameDigits) return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString hashName(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kNameDigits));
}

// The name under which contents are noted: every file's bytes with their length
// (a missing file as "-"), so that no two different sets of files share it.
QString contentName(const std::vector<const std::optional<std::string>*>& files)
{
    QByteArray all("KLD-INHALT\n");
    for (const std::optional<std::string>* f : files) {
        if (!*f) {
            all += "-\n";
            continue;
        }
        all += QByteArray::number(static_cast<qulonglong>((*f)->size())) + '\n';
        all += QByteArray::fromRawData((*f)->data(), static_cast<qsizetype>((*f)->size()));
    }
    return hashName(all);
}

// The names that contents are noted under: all the files together, and for a
// pair the first file alone too (a hero whose talent values were left behind
// when its file was moved). None when the first file is not there.
QStringList contentNames(const std::vector<std::optional<std::string>>& files)
{
    if (files.empty() || !files[0]) return {};
    std::vector<const std::optional<std::string>*> all;
    for (const std::optional<std::string>& f : files) all.push_back(&f);
    QStringList names{contentName(all)};
    if (files.size() > 1) names << contentName({&files[0]});
    return names;
}

std::vector<std::optional<std::string>> contentsOf(const VersionRecord& r)
{
    std::vector<std::optional<std::string>> out;
    for (const VersionFile& f : r.files) out.push_back(f.bytes);
    return out;
}

// Lines of a small private file of names (at most a few KB); none when it is
// not there, damaged lines left out.
QStringList nameLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.read(64 * 1024).split('\n')) {
        const QString name = QString::fromLatin1(line);
        if (isFolderName(name)) out << name;
    }
    return out;
}

bool writeNameLines(const QString& file, const QStringList& names)
{
    if (names.isEmpty()) return QFile::remove(file) || !QFileInfo::exists(file);
    return static_cast<bool>(writePrivateFile(file.toStdString(), (names.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString()));
}

// The hero of a version as the comparison sees it: loaded into a start sheet.
std::optional<print::ComparedHero> comparedHero(const VersionRecord& v)
{
    if (!holdsHero(v)) return std::nullopt;
    print::ComparedHero hero{startSheet(), std::nullopt};
    WorkingValues werte;
    applyRecords(bytesToRecords(*v.files[0].bytes), hero.sheet, werte);
    hero.sheet[Panel::zakon] = zakHint(zaktest(hero.sheet[List::heldtk].index));
    if (v.files.size() > 1 && v.files[1].bytes && v.files[1].bytes->size() >= kTalentFileSize) {
        TalentValues t;
        applyTalentBytes(*v.files[1].bytes, t);
        hero.talents = t.talwerte;
    }
    return hero;
}

} // namespace

std::string versionKey(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical.toStdString();
    // Not there (yet): the folder with its links resolved, and the name.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName()).toStdString();
}

std::vector<std::string> heroFiles(const std::string& heroPath) { return {heroPath, talentFileFor(heroPath)}; }

VersionRecord currentFiles(const std::vector<std::string>& paths, int64_t nowMs)
{
    VersionRecord record;
    record.savedAtMs = nowMs;
    for (const std::string& path : paths) {
        const QFileInfo info(QString::fromStdString(path));
        VersionFile f{info.absoluteFilePath().toStdString(), std::nullopt};
        // Only a plain file holds contents to keep: a pipe or a device is never
        // read (it would wait for a writer), a folder is not a file.
        if (info.isFile()) {
            int64_t modified = 0;
            std::string bytes = readWholeFile(path, kMaxVersionFileBytes, &modified);
            // A file larger than a version may hold cannot be kept.
            if (bytes.size() > kMaxVersionFileBytes) throw InOutError(101);
            f.bytes = std::move(bytes);
            if (record.files.empty()) record.writtenAtMs = modified;
        }
        record.files.push_back(std::move(f));
    }
    return record;
}

VersionStore::VersionStore(std::string dataFolder) : m_data(std::move(dataFolder)) {}

std::string VersionStore::folderFor(const std::string& path) const
{
    const QByteArray key = QByteArray::fromStdString(versionKey(path));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return m_data + "/fassungen/" + hash.toStdString();
}

namespace {

// The history folders that contents lead to, the most recently noted last: the
// notes of all the files together, else those of the first file alone.
QStringList notedFolders(const QString& store, const std::vector<std::optional<std::string>>& contents)
{
    const QString written = store + QLatin1Char('/') + QLatin1String(kWrittenFolder) + QLatin1Char('/');
    for (const QString& name : contentNames(contents)) {
        QStringList folders;
        for (const QString& folder : nameLines(written + name))
            if (QFileInfo(store + QLatin1Char('/') + folder).isDir()) folders << folder;
        if (!folders.isEmpty()) return folders;
    }
    return {};
}

// Notes that `folder` holds the history of files with these contents; the
// folder's oldest notes beyond kMaxWrittenNotes are taken back. A note that
// cannot be written costs only the following of the history, never the save.
void notePairWritten(const QString& store, const QString& folder, const std::vector<std::optional<std::string>>& contents)
{
    const QString writtenDir = store + QLatin1Char('/') + QLatin1String(kWrittenFolder);
    if (!makePrivateFolder(writtenDir.toStdString())) return;
    const QString listFile = store + QLatin1Char('/') + folder + QLatin1Char('/') + kWrittenList;
    QStringList mine = nameLines(listFile);
    for (const QString& name : contentNames(contents)) {
        const QString noteFile = writtenDir + QLatin1Char('/') + name;
        QStringList folders = nameLines(noteFile);
        folders.removeAll(folder);
        folders << folder;
        while (folders.size() > 8) folders.removeFirst();
        writeNameLines(noteFile, folders);
        mine.removeAll(name);
        mine << name;
    }
    while (mine.size() > static_cast<qsizetype>(kMaxWrittenNotes)) {
        const QString noteFile = writtenDir + QLatin1Char('/') + mine.takeFirst();
        QStringList folders = nameLines(noteFile);
        folders.removeAll(folder);
        writeNameLines(noteFile, folders);
    }
    writeNameLines(listFile, mine);
}

} // namespace

PrivateWrite VersionStore::keep(const std::vector<std::string>& paths,
                                const std::vector<std::optional<std::string>>& after, std::string* history) const
{
    if (history) history->clear();
    if (paths.empty()) return {true, {}};
    VersionRecord now;
    try {
        now = currentFiles(paths, QDateTime::currentMSecsSinceEpoch());
    } catch (const Error& e) {
        return {false, e.what()};
    }
    const bool anyThere = std::any_of(now.files.begin(), now.files.end(), [](const VersionFile& f) { return f.bytes; });
    const bool afterKnown = after.size() == now.files.size();
    if (afterKnown) {
        bool unchanged = true;
        for (size_t i = 0; i < after.size(); ++i) unchanged = unchanged && now.files[i].bytes == after[i];
        if (unchanged) return {true, {}};
    }

    // The history the replaced contents lead to, unless the file's own name has
    // one of those; else the file's own.
    const QString store = QString::fromStdString(m_data + "/fassungen");
    const QString ownFolder = QString::fromStdString(folderFor(paths[0])).section(QLatin1Char('/'), -1);
    const QStringList noted = anyThere ? notedFolders(store, contentsOf(now)) : QStringList{};
    const QString folderName = noted.isEmpty() || noted.contains(ownFolder) ? ownFolder : noted.last();
    const std::string folder = (store + QLatin1Char('/') + folderName).toStdString();
    if (history) *history = folder;
    if (!anyThere) return {true, {}};

    errno = 0;
    if (!makePrivateFolder(m_data) || !makePrivateFolder(folder)) return {false, errnoReason(errno ? errno : EACCES)};
    StateLock lock(folder + "/.lock");
    if (!lock.tryLock(kLockWaitMs)) {
        if (lock.heldByAnother()) return {false, baseName(paths[0]) + " wird gerade von einem anderen Programm gespeichert"};
        return {false, errnoReason(errno ? errno : EACCES)};
    }

    const QString qFolder = QString::fromStdString(folder);
    // Every version is written under this lock, so a hidden file beside it is
    // what a program killed while keeping a version left behind.
    const QString lockName = QStringLiteral(".lock");
    for (const QString& name : QDir(qFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1Char('.')) && name != lockName) QFile::remove(qFolder + QLatin1Char('/') + name);
    QStringList names = versionFiles(qFolder);
    for (const QString& name : names) {
        const std::optional<VersionRecord> kept = readVersion(qFolder + QLatin1Char('/') + name);
        if (kept && kept->sameContents(now)) return {true, {}};
    }
    // The time first, so that the names sort as the versions were kept; the
    // process and a counter make two versions of one moment two files.
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, "%013lld-%ld-%u.kldf", static_cast<long long>(now.savedAtMs),
                  static_cast<long>(::getpid()), counter.fetch_add(1));
    const PrivateWrite written = writePrivateFile(folder + "/" + name, versionBytes(now));
    if (!written) return written;
    names = versionFiles(qFolder);
    for (qsizetype i = 0; i + static_cast<qsizetype>(kMaxVersions) < names.size(); ++i)
        QFile::remove(qFolder + QLatin1Char('/') + names[i]);
    return written;
}

void VersionStore::noteWritten(const std::string& history, const std::vector<std::optional<std::string>>& written) const
{
    const QString folder = QString::fromStdString(history);
    const QString name = folder.section(QLatin1Char('/'), -1);
    const QString store = QString::fromStdString(m_data + "/fassungen");
    if (!isFolderName(name) || folder != store + QLatin1Char('/') + name) return;
    if (!makePrivateFolder(history)) return;
    StateLock lock(history + "/.lock");
    if (!lock.tryLock(kLockWaitMs)) return;
    notePairWritten(store, name, written);
}

std::vector<KeptVersion> VersionStore::list(const std::string& path) const
{
    std::vector<KeptVersion> out;
    const QString store = QString::fromStdString(m_data + "/fassungen");
    QStringList folders{QString::fromStdString(folderFor(path)).section(QLatin1Char('/'), -1)};
    try {
        for (const QString& f : notedFolders(store, contentsOf(currentFiles(heroFiles(path), 0))))
            if (!folders.contains(f)) folders << f;
    } catch (const Error&) {
        // A file that cannot be read now leads to no history but its name's.
    }
    for (const QString& name : folders) {
        const QString folder = store + QLatin1Char('/') + name;
        const QStringList names = versionFiles(folder);
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            const QString file = folder + QLatin1Char('/') + *it;
            if (std::optional<VersionRecord> record = readVersion(file))
                out.push_back({file.toStdString(), std::move(*record)});
        }
    }
    // Newest first by the time each holds, the names breaking ties; the same
    // contents kept under two names count once, the newest.
    std::stable_sort(out.begin(), out.end(),
                     [](const KeptVersion& a, const KeptVersion& b) { return a.record.savedAtMs > b.record.savedAtMs; });
    std::vector<KeptVersion> unique;
    for (KeptVersion& v : out) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const KeptVersion& u) { return u.record.sameContents(v.record); });
        if (!seen) unique.push_back(std::move(v));
    }
    return unique;
}

bool holdsHero(const VersionRecord& version)
{
    return version.isHero() && version.files[0].bytes && version.files[0].bytes->size() >= kCharFileSize;
}

std::string versionClass(const VersionRecord& version)
{
    if (!version.isHero()) {
        if (version.files.empty() || !version.files[0].bytes) return "–";
        const std::string& bytes = *version.files[0].bytes;
        return std::string(bytes.rfind("%PDF-", 0) == 0 ? "PDF-Datei, " : "Datei, ") + std::to_string(bytes.size()) +
               " Bytes";
    }
    const std::optional<print::ComparedHero> hero = comparedHero(version);
    return hero ? className(hero->sheet) : std::string("–");
}

std::string versionDifference(const VersionRecord& version, const VersionRecord& now)
{
    if (now.files.empty() || !now.files[0].bytes) return "Datei jetzt nicht da";
    // A file that is no hero is the same or not, byte for byte.
    if (!version.isHero()) return version.files.at(0).bytes == now.files[0].bytes ? "wie jetzt" : "anders";
    if (version.sameContents(now)) return "wie jetzt";
    const std::optional<print::ComparedHero> a = comparedHero(version);
    const std::optional<print::ComparedHero> b = comparedHero(now);
    if (!a || !b) return "anders";
    std::vector<std::string> labels;
    bool talents = false;
    for (const print::Difference& d : print::differences(*a, *b, print::TalentNames{})) {
        if (d.key.rfind("talent", 0) == 0) {
            talents = true;
        } else if (d.key == "zakon") {
            // The ZAK hint follows from the class.
        } else if (d.key == "heldtk") {
            labels.emplace_back("Klasse");
        } else {
            labels.push_back(d.label);
        }
    }
    if (talents) labels.push_back(print::kTalentValuesLabel);
    // Bytes that no value shows (beyond the 148 of a hero, say) differ too.
    if (labels.empty()) return "anders";
    constexpr size_t kNamed = 3;
    std::string out = "anders: ";
    for (size_t i = 0; i < labels.size() && i < kNamed; ++i) out += (i ? ", " : "") + labels[i];
    if (labels.size() > kNamed) out += " und " + std::to_string(labels.size() - kNamed) + " weitere";
    return out;
}

std::string versionLine(const VersionRecord& version, const VersionRecord& now, const std::string& listedPath)
{
    const auto time = [](int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString();
    };
    std::string line = time(version.writtenAtMs ? *version.writtenAtMs : version.savedAtMs) + "  " +
                       versionClass(version) + "  " + versionDifference(version, now);
    line += version.writtenAtMs ? "  (ersetzt " + time(version.savedAtMs) + ")" : std::string("  (Zeit des Ersetzens)");
    // Where it was kept, when that was another name than the one listed.
    if (!listedPath.empty() && !version.files.empty() && version.files[0].path != absolutePath(listedPath))
        line += "  aus " + version.files[0].path;
    return line;
}

} // namespace kld
