#pragma once
// The help text as the help window shows it: a list of paragraphs made of runs
// of equally formatted text, read from rich text (RTF) or from plain text.
//
// The reader takes any bytes. It never recurses per group, holds at most a
// bounded number of saved group states, and does a bounded amount of work per
// input byte, so a damaged or hostile file costs time and memory in proportion
// to its size and nothing more.
#include <cstddef>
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
    // The hyperlink field the text belongs to: index into Document::links;
    // -1: no link.
    int link = -1;
    bool operator==(const CharFormat&) const = default;
};

// What reading one help text may cost in paragraphs. Every paragraph becomes
// a block of the help window's text, and a block costs some hundred bytes
// and its share of the layout, so a file of nothing but line ends would cost
// hundreds of times its size. Past this many paragraphs, a paragraph that
// follows one in the same place (outside tables, or in the same table cell)
// is joined to it as a further line, kLineBreak between them, up to
// kMaxJoinedLines lines; only then does a new paragraph start. The text stays
// whole and in order; the joined lines take the format of the paragraph they
// join (its spacing, indents and alignment).
inline constexpr std::size_t kMaxParagraphs = 50'000;
inline constexpr int kMaxJoinedLines = 200;

// A picture stands in the text as this character, in a run of its own.
inline constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

struct Run {
    std::string text;  // UTF-8; tabs as '\t', line breaks as kLineBreak
    CharFormat format;
    int picture = -1;  // index into Document::pictures; the text is then kObjectReplacement
};

enum class Alignment { Left, Center, Right, Justify };

// How the lines of a paragraph are spaced.
enum class LineSpacing {
    Single,    // as the font gives it
    AtLeast,   // lineSpacing twips or more
    Exactly,   // lineSpacing twips
    Multiple,  // lineSpacing 240ths of a single line (240: single, 480: double)
};

struct Paragraph {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;       // twips (1/1440 inch)
    int firstLineIndent = 0;  // twips, relative to leftIndent; negative for a hanging indent
    int rightIndent = 0;      // twips
    int spaceBefore = 0;      // twips
    int spaceAfter = 0;       // twips
    LineSpacing lineSpacingRule = LineSpacing::Single;
    int lineSpacing = 0;      // twips or 240ths of a line, after lineSpacingRule
    // Table cell that holds the paragraph: index into Document::tables, the
    // row in that table and the cell in that row; table -1: not in a table.
    int table = -1;
    int row = 0;
    int cell = 0;
    std::vector<Run> runs;    // never holds a run with empty text

    // The text of all runs, one after the other.
    std::string text() const;
};

enum class VerticalAlignment { Top, Center, Bottom };

struct Border {
    int width = 0;  // twips; 0: no border
    bool hairline = false;  // thinnest line the screen can draw
    bool doubled = false;
    std::optional<Rgb> color;  // none: the default colour
    bool operator==(const Border&) const = default;
};

struct CellDef {
    int rightEdge = 0;  // twips from the left margin
    Border top, left, bottom, right;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    std::optional<Rgb> background;
    // Space between the borders and the text, twips; -1: the row's gap.
    int paddingLeft = -1, paddingTop = -1, paddingRight = -1, paddingBottom = -1;
    bool operator==(const CellDef&) const = default;
};

struct TableRow {
    int leftEdge = 0;  // twips from the left margin, where the first cell starts
    int gap = 0;       // half the space between cells, twips (text padding left and right)
    Alignment alignment = Alignment::Left;  // of the row between the margins
    int cellCount = 0;                      // cells that hold text in this row
    std::vector<CellDef> cells;             // at most cellCount of them, as the row defines them
};

struct Table {
    std::vector<TableRow> rows;
};

enum class PictureKind { Png, Jpeg };

struct Picture {
    PictureKind kind = PictureKind::Png;
    std::string data;  // the image file's bytes
    // Size on the page in twips; 0: the picture's own size, scaled by
    // scaleX and scaleY percent.
    int width = 0;
    int height = 0;
    int scaleX = 100;
    int scaleY = 100;
};

struct Document {
    std::vector<Paragraph> paragraphs;
    std::vector<Table> tables;
    std::vector<Picture> pictures;
    // Link targets as the file gives them. Whether a click may open one is
    // isOpenableLink's call.
    std::vector<std::string> links;
    // Read as plain text: the runs carry no formatting of their own and are
    // shown in the viewer's default font.
    bool plainText = false;
    // Paragraphs joined to the one before as a line, past kMaxParagraphs.
    long long joinedParagraphs = 0;
};

// True when the bytes start like an RTF file, with "{\rtf".
bool isRtf(std::string_view bytes);

// Reads RTF. Never fails: what cannot be understood is skipped.
Document parse(std::string_view bytes);

// Reads plain text: UTF-8 when the bytes are valid UTF-8 (a leading byte order
// mark is dropped), otherwise Windows-1252. CR, LF and CR LF each end a line,
// and each line becomes a paragraph; a line end at the very end opens no
// further empty paragraph. Control characters other than tab are dropped.
// Past kMaxParagraphs lines, lines are joined as kMaxParagraphs says.
Document parsePlainText(std::string_view bytes);

// Reads a help text file: as RTF when isRtf(), otherwise as plain text.
Document read(std::string_view bytes);

// The target of a HYPERLINK field instruction ("HYPERLINK \"https://x\" \\o tip"),
// with a \\l location appended after '#'; empty when the instruction is no link.
std::string hyperlinkTarget(std::string_view instruction);

// What a click on a link may open outside the program: http and https with a
// host as they stand, and mailto with an address, keeping of its parameters
// only subject, body, cc and bcc (a mail program may attach a local file named
// by another). The address ends at the first '?', '&' or ';', as some mail
// programs start the parameters at any of them. Empty for everything else (file, javascript, relative targets,
// control characters, spaces), which is not opened.
std::string linkToOpen(std::string_view target);

// True when linkToOpen gives something to open.
bool isOpenableLink(std::string_view target);

} // namespace kld::rtf
