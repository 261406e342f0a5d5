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

// The hero of a version as the comparison sees it: loaded into a start sheet.
std::optional<print::ComparedHero> comparedHero(const VersionRecord& v)
{
    if (v.files.empty() || !v.files[0].bytes || v.files[0].bytes->size() < kCharFileSize) return std::nullopt;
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

std::vector<std::string> heroFiles(const std::string& heroPath) { return {heroPath, talentFileName(heroPath)}; }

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
            std::string bytes = readFilePrefix(path, kMaxVersionFileBytes + 1);
            // A file larger than a version may hold cannot be kept.
            if (bytes.size() > kMaxVersionFileBytes) throw InOutError(101);
            f.bytes = std::move(bytes);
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

PrivateWrite VersionStore::keep(const std::vector<std::string>& paths,
                                const std::vector<std::optional<std::string>>& after) const
{
    if (paths.empty()) return {true, {}};
    VersionRecord now;
    try {
        now = currentFiles(paths, QDateTime::currentMSecsSinceEpoch());
    } catch (const Error& e) {
        return {false, e.what()};
    }
    const bool anyThere = std::any_of(now.files.begin(), now.files.end(), [](const VersionFile& f) { return f.bytes; });
    if (!anyThere) return {true, {}};
    if (after.size() == now.files.size()) {
        bool unchanged = true;
        for (size_t i = 0; i < after.size(); ++i) unchanged = unchanged && now.files[i].bytes == after[i];
        if (unchanged) return {true, {}};
    }

    const std::string folder = folderFor(paths[0]);
    errno = 0;
    if (!makePrivateFolder(m_data) || !makePrivateFolder(folder)) return {false, errnoReason(errno ? errno : EACCES)};
    StateLock lock(folder + "/.lock");
    if (!lock.tryLock(kLockWaitMs)) return {false, errnoReason(errno ? errno : EACCES)};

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

std::vector<KeptVersion> VersionStore::list(const std::string& path) const
{
    std::vector<KeptVersion> out;
    const QString folder = QString::fromStdString(folderFor(path));
    const QStringList names = versionFiles(folder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const QString file = folder + QLatin1Char('/') + *it;
        if (std::optional<VersionRecord> record = readVersion(file))
            out.push_back({file.toStdString(), std::move(*record)});
    }
    // Newest first by the time each holds, the names breaking ties.
    std::stable_sort(out.begin(), out.end(),
                     [](const KeptVersion& a, const KeptVersion& b) { return a.record.savedAtMs > b.record.savedAtMs; });
    return out;
}

std::string versionClass(const VersionRecord& version)
{
    const std::optional<print::ComparedHero> hero = comparedHero(version);
    return hero ? className(hero->sheet) : std::string("–");
}

std::string versionDifference(const VersionRecord& version, const VersionRecord& now)
{
    if (now.files.empty() || !now.files[0].bytes) return "Datei jetzt nicht da";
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

std::string versionLine(const VersionRecord& version, const VersionRecord& now)
{
    const QString when =
        QDateTime::fromMSecsSinceEpoch(version.savedAtMs).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return when.toStdString() + "  " + versionClass(version) + "  " + versionDifference(version, now);
}

} // namespace kld
