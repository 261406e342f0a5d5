#pragma once
// Files dropped on a window from the file manager.
#include <functional>
#include <string>

class QMimeData;
class QWidget;

namespace vcl {

// The first local file with the extension (without the dot, any case) that a
// drag carries, as a full name; "" when it carries none.
std::string droppedFile(const QMimeData* data, const std::string& extension);

// Lets the user drop a file with the extension anywhere on the window, its entry
// fields included (which would otherwise take the file's name as text). The drop
// is accepted at once; `open` runs right after it as an event handler, so an
// error it raises goes to the error display. `step` names it for the step observer.
void AcceptFileDrops(QWidget* window, const std::string& extension, std::function<void(const std::string&)> open,
                     const std::string& step = {});

} // namespace vcl
