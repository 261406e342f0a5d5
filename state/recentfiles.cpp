#include "state/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <optional>
#include <vector>

// GIO names a structure member "signals", which Qt defines as a word of its own.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <glib.h>

#include "platform/rtl/paths.h"
#include "state/privatefiles.h"

namespace kld {
namespace {

struct BookmarkFile {
    GBookmarkFile* file = g_bookmark_file_new();
    ~BookmarkFile() { g_bookmark_file_free(file); }
};

struct GlibError {
    GError* error = nullptr;
    ~GlibError()
    {
        if (error) g_error_free(error);
    }
};

// What one GTK settings file says about recent files: off, on, or nothing.
std::optional<bool> gtkSettingSaysOn(const std::string& file)
{
    GKeyFile* keys = g_key_file_new();
    std::optional<bool> on;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        GlibError err;
        const gboolean enabled = g_key_file_get_boolean(keys, "Settings", "gtk-recent-files-enabled", &err.error);
        if (!err.error) on = enabled != FALSE;
        GlibError ageErr;
        const gint age = g_key_file_get_integer(keys, "Settings", "gtk-recent-files-max-age", &ageErr.error);
        // A maximum age of 0 days keeps no recent file at all.
        if (!ageErr.error && age == 0) on = false;
    }
    g_key_file_free(keys);
    return on;
}

// GTK's own switch: the user's settings.ini of GTK 3 and 4, else the system's.
bool gtkRemembers()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    QStringList list = QString::fromLocal8Bit(dirs && *dirs ? dirs : "/etc/xdg").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    list << QStringLiteral("/etc");
    const std::string user = xdgBaseFolder("XDG_CONFIG_HOME", ".config");
    for (const char* gtk : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) {
        std::optional<bool> on = gtkSettingSaysOn(user + gtk);
        for (const QString& dir : list)
            if (!on) on = gtkSettingSaysOn(dir.toStdString() + gtk);
        if (on && !*on) return false;
    }
    return true;
}

// GNOME's switch (Einstellungen → Datenschutz), read only where its schema is
// installed: without it there is no such switch to honour.
bool gnomeRemembers()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return true;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.privacy", TRUE);
    if (!schema) return true;
    bool on = true;
    if (g_settings_schema_has_key(schema, "remember-recent-files")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        on = g_settings_get_boolean(settings, "remember-recent-files") != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return on;
}

} // namespace

std::string recentlyUsedFile() { return xdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/recently-used.xbel"; }

bool desktopRemembersRecentFiles() { return gtkRemembers() && gnomeRemembers(); }

bool addRecentlyUsed(const std::string& fileName, const std::string& mimeType)
{
    if (!desktopRemembersRecentFiles()) return false;
    const std::string list = recentlyUsedFile();
    const QFileInfo info(QString::fromStdString(list));
    BookmarkFile bookmarks;
    if (info.exists()) {
        if (!info.isFile() || info.size() > kMaxRecentlyUsedBytes) return false;
        GlibError err;
        // A list that GLib cannot read stays as it is: rewriting it would drop
        // the other programs' entries.
        if (!g_bookmark_file_load_from_file(bookmarks.file, list.c_str(), &err.error)) return false;
    } else if (!makePrivateFolders(folderOf(list))) {
        return false;
    }
    const QString absolute = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath();
    GlibError uriErr;
    gchar* uri = g_filename_to_uri(QFile::encodeName(absolute).constData(), nullptr, &uriErr.error);
    if (!uri) return false;
    g_bookmark_file_set_mime_type(bookmarks.file, uri, mimeType.c_str());
    g_bookmark_file_add_application(bookmarks.file, uri, "Kld-Zurez", "KldZurez %u");
    g_free(uri);
    // Written by the program's own save, not GLib's: the file is flushed before
    // it replaces the old one and keeps its mode (a new one is the owner's alone,
    // as other programs write it).
    gsize length = 0;
    GlibError dataErr;
    gchar* data = g_bookmark_file_to_data(bookmarks.file, &length, &dataErr.error);
    if (!data) return false;
    const std::string bytes(data, length);
    g_free(data);
    return static_cast<bool>(writePrivateFile(list, bytes));
}

} // namespace kld
