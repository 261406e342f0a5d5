#pragma once
// The character sheet and rolled heroes as plain text: what kldsheet prints in a
// terminal and what the program's "Als Text kopieren" puts on the clipboard.
// Both come from here, so the two never drift apart. Plain data, no Qt.
#include <string>

#include "print/sheetlayout.h"
#include "sheet/sheet.h"

namespace kld::print {

// The whole sheet: the file it came from (when `source` names one), class with
// its ZAK hint and its comment (classComment), the notice line (if any), the
// six groups and the talents with their values (empty values and a remark when
// the hero has none).
std::string sheetText(const PrintedSheet& sheet);

// One line for a rolled hero: what "Werte..." wrote.
std::string rollLine(int number, const kld::SheetControls& c);

// The text with every control character (C0, DEL and the C1 characters
// U+0080..U+009F) replaced by "?", so that a file name shown in a terminal
// cannot send it escape sequences.
std::string printable(const std::string& text);

// Pads a UTF-8 text with spaces to a width in characters (not bytes).
std::string padRight(const std::string& text, size_t width);
std::string padLeft(const std::string& text, size_t width);

// Removes the spaces at the end of a line.
void trimRight(std::string& line);

} // namespace kld::print
