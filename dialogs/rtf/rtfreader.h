#pragma once
// The help text as the help window shows it: a list of paragraphs made of runs
// of equally formatted text, read from rich text (RTF) or from plain text.
//
// The reader takes any bytes. It never recurses per group, holds at most a
// bounded number of saved group states, and does a bounded amount of work per
// input byte, so a damaged or hostile file costs time and memory in proportion
// to its size and nothing more.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kld::rtf {

// RTF's default character size: 12 point, counted in half-points.
inline constexpr int kDefaultFontSize = 24;

// A line break inside a paragraph (\line) is held in the text as U+2028.
inline constexpr std::string_view kLineBreak = "\xE2\x80\xA8";

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fontSize = kDefaultFontSize;  // half-points
    std::string fontFamily;           // from the font table; empty: the default font
    std::optional<Rgb> color;         // text colour; none: the default colour
    std::optional<Rgb> highlight;     // background behind the text; none: no highlight
    bool operator==(const CharFormat&) const = default;
};

struct Run {
    std::string text;  // UTF-8; tabs as '\t', line breaks as kLineBreak
    CharFormat format;
};

enum class Alignment { Left, Center, Right, Justify };

struct Paragraph {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;       // twips (1/1440 inch)
    int firstLineIndent = 0;  // twips, relative to leftIndent; negative for a hanging indent
    std::vector<Run> runs;    // never holds a run with empty text

    // The text of all runs, one after the other.
    std::string text() const;
};

struct Document {
    std::vector<Paragraph> paragraphs;
    // Read as plain text: the runs carry no formatting of their own and are
    // shown in the viewer's default font.
    bool plainText = false;

    // The text of all paragraphs, joined by '\n'.
    std::string text() const;
};

// True when the bytes start like an RTF file, with "{\rtf".
bool isRtf(std::string_view bytes);

// Reads RTF. Never fails: what cannot be understood is skipped.
Document parse(std::string_view bytes);

// Reads plain text: UTF-8 when the bytes are valid UTF-8 (a leading byte order
// mark is dropped), otherwise Windows-1252. CR, LF and CR LF each end a line,
// and each line becomes a paragraph; a line end at the very end opens no
// further empty paragraph. Control characters other than tab are dropped.
Document parsePlainText(std::string_view bytes);

// Reads a help text file: as RTF when isRtf(), otherwise as plain text.
Document read(std::string_view bytes);

} // namespace kld::rtf
