#pragma once
// Text decoding for files written on other systems.
#include <string>
#include <string_view>

namespace kld {

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8; the five unassigned codes map to the C1 control
// of the same number, as Windows does.
std::string cp1252ToUtf8(std::string_view bytes);

// Decodes one byte of a Windows single-byte code page (1250, 1251, 1252; any
// other page is read as 1252) to a Unicode code point.
char32_t codePageToUnicode(int codePage, unsigned char byte);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Decodes a line from an outside text file: UTF-8 when it is valid UTF-8,
// otherwise Windows-1252. A line that was cut at its length limit (`wasCut`)
// may end inside a UTF-8 sequence; that incomplete sequence is dropped.
std::string decodeLine(std::string_view bytes, bool wasCut = false);

} // namespace kld
