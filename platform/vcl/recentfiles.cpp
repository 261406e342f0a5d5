#include "platform/vcl/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <glib.h>

namespace vcl {
namespace {

// The user's data folder as the desktop's base directory rules give it: an
// $XDG_DATA_HOME that is not an absolute path counts as unset.
QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

struct BookmarkFile {
    GBookmarkFile* file = g_bookmark_file_new();
    ~BookmarkFile() { g_bookmark_file_free(file); }
};

struct Error {
    GError* error = nullptr;
    ~Error()
    {
        if (error) g_error_free(error);
    }
};

} // namespace

std::string recentlyUsedFile() { return (dataHome() + QStringLiteral("/recently-used.xbel")).toStdString(); }

bool addRecentlyUsed(const std::string& fileName, const std::string& mimeType)
{
    const std::string list = recentlyUsedFile();
    const QFileInfo info(QString::fromStdString(list));
    BookmarkFile bookmarks;
    if (info.exists()) {
        if (!info.isFile() || info.size() > kMaxRecentlyUsedBytes) return false;
        Error err;
        // A list that GLib cannot read stays as it is: rewriting it would drop
        // the other programs' entries.
        if (!g_bookmark_file_load_from_file(bookmarks.file, list.c_str(), &err.error)) return false;
    } else if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    const QString absolute = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath();
    Error uriErr;
    gchar* uri = g_filename_to_uri(QFile::encodeName(absolute).constData(), nullptr, &uriErr.error);
    if (!uri) return false;
    g_bookmark_file_set_mime_type(bookmarks.file, uri, mimeType.c_str());
    g_bookmark_file_add_application(bookmarks.file, uri, "Kld-Zurez", "KldZurez %u");
    g_free(uri);
    Error writeErr;
    return g_bookmark_file_to_file(bookmarks.file, list.c_str(), &writeErr.error);
}

} // namespace vcl
