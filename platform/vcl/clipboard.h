#pragma once
// The desktop's clipboard, as plain text.
#include <string>

namespace vcl {

class TClipboard {
public:
    // Puts the text (UTF-8) on the clipboard as plain text, replacing what was there.
    void SetAsText(const std::string& text);
    // The clipboard's plain text (UTF-8); empty when it holds none.
    std::string AsText() const;
};

// The one clipboard of the program.
TClipboard* Clipboard();

} // namespace vcl
