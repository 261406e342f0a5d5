#pragma once
// Files that the desktop hands over: dropped on a window from the file manager,
// or named by an address (a recent file opened from the desktop passes
// "file:///home/a/Alrik%20Nord.kld").
#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace vcl {

// The local file a name or address names. A name that is no address comes back
// as it stands. An address is "file:" followed by anything, or a scheme followed
// by "://": a file address on this machine (no host or "localhost") gives its
// file as GLib's g_filename_from_uri decodes it, byte for byte (a Latin-1 "%E4"
// gives the byte 0xE4); any other address, and one GLib refuses (an escaped NUL
// or "/" in the name), names no local file (std::nullopt).
std::optional<std::string> localFileName(const std::string& nameOrAddress);

// The first file with the extension (without the dot, any case) that a drag
// carries: a local file as a full name, any other address as it stands (which
// localFileName then refuses); "" when it carries none.
std::string droppedFile(const QMimeData* data, const std::string& extension);

// Lets the user drop a file with the extension anywhere on the window, its entry
// fields included (which would otherwise take the file's name as text). The drop
// is accepted at once; `open` runs right after it as an event handler, so an
// error it raises goes to the error display. `step` names it for the step observer.
void AcceptFileDrops(QWidget* window, const std::string& extension, std::function<void(const std::string&)> open,
                     const std::string& step = {});

} // namespace vcl
