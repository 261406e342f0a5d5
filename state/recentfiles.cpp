#include "state/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <optional>
#include <vector>

#include <dlfcn.h>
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

// The few functions of GIO that read GNOME's switch. GIO, and with it GObject,
// GModule, libmount, libblkid, libselinux and libffi, is loaded the first time
// a hero goes into the recent files, not at every start of the program; it
// stays loaded (GObject's types cannot be unloaded). Nothing without GIO.
struct Gio {
    void* (*schemaSourceGetDefault)();
    void* (*schemaSourceLookup)(void* source, const char* id, gboolean recursive);
    gboolean (*schemaHasKey)(void* schema, const char* key);
    void (*schemaUnref)(void* schema);
    void* (*settingsNewFull)(void* schema, void* backend, const char* path);
    gboolean (*settingsGetBoolean)(void* settings, const char* key);
    void (*objectUnref)(void* object);
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const Gio* gio()
{
    static const std::optional<Gio> loaded = []() -> std::optional<Gio> {
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        Gio g{};
        // g_object_unref comes with GIO from GObject, which GIO needs.
        if (resolve(library, "g_settings_schema_source_get_default", g.schemaSourceGetDefault) &&
            resolve(library, "g_settings_schema_source_lookup", g.schemaSourceLookup) &&
            resolve(library, "g_settings_schema_has_key", g.schemaHasKey) &&
            resolve(library, "g_settings_schema_unref", g.schemaUnref) &&
            resolve(library, "g_settings_new_full", g.settingsNewFull) &&
            resolve(library, "g_settings_get_boolean", g.settingsGetBoolean) &&
            resolve(library, "g_object_unref", g.objectUnref))
            return g;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// GNOME's switch (Einstellungen → Datenschutz), read only where its schema is
// installed: without it there is no such switch to honour.
bool gnomeRemembers()
{
    const Gio* g = gio();
    if (!g) return true;
    void* source = g->schemaSourceGetDefault();
    if (!source) return true;
    void* schema = g->schemaSourceLookup(source, "org.gnome.desktop.privacy", TRUE);
    if (!schema) return true;
    bool on = true;
    if (g->schemaHasKey(schema, "remember-recent-files")) {
        void* settings = g->settingsNewFull(schema, nullptr, nullptr);
        on = g->settingsGetBoolean(settings, "remember-recent-files") != FALSE;
        g->objectUnref(settings);
    }
    g->schemaUnref(schema);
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
    GlibError uriErr;
    gchar* uri = g_filename_to_uri(absolutePath(fileName).c_str(), nullptr, &uriErr.error);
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
