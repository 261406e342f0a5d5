#pragma once
// Help texts made on the spot for the tests and benchmarks of the help window:
// honest ones as word processors write them and hostile ones that try to make
// the window spend far more than their size. Small in the source, as large as
// asked when run.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <string>

namespace kldtest::helptexts {

// One table row as LibreOffice Writer saves it: every row repeats its full
// definition, each cell with its borders and padding, then the cells' text.
inline std::string writerRow(int row, int columns)
{
    std::string out = "\\trowd\\trql\\ltrrow\\trpaddft3\\trpaddt0\\trpaddfl3\\trpaddl0\\trpaddfb3\\trpaddb0"
                      "\\trpaddfr3\\trpaddr0";
    for (int c = 0; c < columns; ++c)
        out += "\\clbrdrt\\brdrs\\brdrw15\\brdrcf15\\clpadfl3\\clpadl55\\clbrdrl\\brdrs\\brdrw15\\brdrcf15"
               "\\clpadft3\\clpadt55\\clbrdrb\\brdrs\\brdrw15\\brdrcf15\\clpadfb3\\clpadb55\\clbrdrr\\brdrs"
               "\\brdrw15\\brdrcf15\\clpadfr3\\clpadr55\\cellx" +
               std::to_string((c + 1) * 1927);
    for (int c = 0; c < columns; ++c)
        out += "\\pard\\plain \\s20\\loch\\sb0\\sa0\\intbl\\ql\\ltrpar{\\loch Zeile " + std::to_string(row + 1) +
               ", Spalte " + std::to_string(c + 1) + "}\\cell";
    return out + "\\row\n";
}

inline std::string rtfHead()
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green128\\blue128;}\n";
}

// One table of rows x columns as a word processor saves it, with a paragraph
// before and after.
inline std::string writerTable(int rows, int columns)
{
    std::string out = rtfHead() + "\\pard\\plain Vorher.\\par\n";
    for (int r = 0; r < rows; ++r) out += writerRow(r, columns);
    return out + "\\pard\\plain Danach.\\par}";
}

// The same text as plain text: one line per row, the cells parted by tabs.
inline std::string plainTable(int rows, int columns)
{
    std::string out = "Vorher.\r\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            out += (c ? "\t" : "") + std::string("Zeile ") + std::to_string(r + 1) + ", Spalte " + std::to_string(c + 1);
        out += "\r\n";
    }
    return out + "Danach.\r\n";
}

// One row that defines `wide` cells, then `rows` rows that each hold a single
// empty cell: a few bytes per row, which a table as wide as its widest row
// would turn into `wide` cells per row.
inline std::string raggedTable(int wide, int rows)
{
    std::string out = "{\\rtf1\\trowd";
    for (int c = 0; c < wide; ++c) out += "\\cellx" + std::to_string((c + 1) * 150);
    out += "\\intbl ";
    for (int c = 0; c < wide; ++c) out += "x\\cell ";
    out += "\\row";
    for (int r = 0; r < rows; ++r) out += "\\cell\\row";
    return out + "}";
}

// A PNG of one colour.
inline std::string png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

inline std::string hex(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex().toStdString();
}

// `count` different pictures of width x height pixels, each shown
// `goalTwips` wide and high.
inline std::string pictures(int count, int width, int height, int goalTwips)
{
    std::string out = "{\\rtf1\\ansi ";
    for (int i = 0; i < count; ++i)
        out += "Bild " + std::to_string(i + 1) + ": {\\pict\\pngblip\\picw" + std::to_string(width) + "\\pich" +
               std::to_string(height) + "\\picwgoal" + std::to_string(goalTwips) + "\\pichgoal" +
               std::to_string(goalTwips) + " " + hex(png(width, height, QColor::fromHsv(i * 40 % 360, 200, 200))) +
               "}\\par\n";
    return out + "}";
}

} // namespace kldtest::helptexts
