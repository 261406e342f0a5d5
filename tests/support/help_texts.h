#pragma once
// Help texts made on the spot for the tests and benchmarks of the help window:
// honest ones as word processors write them and hostile ones that try to make
// the window spend far more than their size. Small in the source, as large as
// asked when run.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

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
// cell with `text` (empty by default): a few bytes per row, which a table as
// wide as its widest row would turn into `wide` cells per row.
inline std::string raggedTable(int wide, int rows, const std::string& text = "")
{
    std::string out = "{\\rtf1\\trowd";
    for (int c = 0; c < wide; ++c) out += "\\cellx" + std::to_string((c + 1) * 150);
    out += "\\intbl ";
    for (int c = 0; c < wide; ++c) out += "x\\cell ";
    out += "\\row";
    const std::string cell = text.empty() ? std::string() : "{" + text + "}";
    for (int r = 0; r < rows; ++r) out += cell + "\\cell\\row";
    return out + "}";
}

// One row that defines 63 cells, then `full` rows whose 63 cells each hold
// "xxx", then `empty` rows that each hold a single empty cell.
inline std::string wideRows(int full, int empty)
{
    std::string out = "{\\rtf1\\trowd";
    for (int c = 0; c < 63; ++c) out += "\\cellx" + std::to_string((c + 1) * 150);
    out += "\\intbl ";
    std::string row;
    for (int c = 0; c < 63; ++c) row += "xxx\\cell ";
    for (int r = 0; r < full; ++r) out += row + "\\row ";
    for (int r = 0; r < empty; ++r) out += "\\cell\\row";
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

inline std::string repeat(const std::string& unit, std::size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

// `count` paragraphs of one letter, each with `twips` of space before it:
// spacing that piles up, each paragraph's inside the reader's limit.
inline std::string spacing(int count, int twips)
{
    std::string out = "{\\rtf1\\ansi ";
    const std::string paragraph = "\\pard\\sb" + std::to_string(twips) + " x\\par\n";
    for (int i = 0; i < count; ++i) out += paragraph;
    return out + "}";
}

// `count` line ends and nothing else, as plain text.
inline std::string lineEnds(std::size_t count)
{
    return std::string(count, '\n');
}

// A JPEG of width x height with `components` components in colour space
// `space`, at `quality`, with libjpeg's scans or the given ones; each sample is
// fill(x, y, component).
template <typename Fill>
std::string encodeJpeg(int width, int height, int components, J_COLOR_SPACE space, int quality,
                       const jpeg_scan_info* scans, int scanCount, Fill fill)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (scans) {
        cinfo.scan_info = scans;
        cinfo.num_scans = scanCount;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] = static_cast<JSAMPLE>(fill(x, y, c));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// A progressive grey JPEG of width x height in two scans, the DC values and
// then all AC coefficients at once, whose last scan is then repeated
// `repeats` times more. Each repetition is a few bytes and is a whole pass
// over the picture for a decoder, and libjpeg takes it without a warning:
// a first scan of coefficients that are already whole (Ah = Al = 0) is no
// bogus progression. The picture is a soft gradient, so the bytes stay few.
inline std::string progressiveJpegRepeatingLastScan(int width, int height, int repeats)
{
    static const jpeg_scan_info scans[] = {
        {1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    };
    const std::string bytes = encodeJpeg(width, height, 1, JCS_GRAYSCALE, 50, scans, 2,
                                         [](int x, int y, int) { return (x + y) / 64 % 256; });
    // The last scan: from its start of scan marker to the end of image marker.
    const std::size_t sos = bytes.rfind("\xFF\xDA");
    const std::size_t eoi = bytes.size() - 2;
    const std::string scan = bytes.substr(sos, eoi - sos);
    std::string out = bytes.substr(0, eoi);
    for (int i = 0; i < repeats; ++i) out += scan;
    return out + "\xFF\xD9";
}

// A baseline colour JPEG of width x height: a gradient, red growing to the
// right and green downwards, so that every row differs.
inline std::string baselineJpeg(int width, int height)
{
    return encodeJpeg(width, height, 3, JCS_RGB, 90, nullptr, 0, [&](int x, int y, int c) {
        return c == 0 ? x * 255 / std::max(1, width - 1) : c == 1 ? y * 255 / std::max(1, height - 1) : 64;
    });
}

// The JPEG with `count` bytes of no meaning put before its end marker,
// which libjpeg reads with a warning.
inline std::string withBytesBeforeTheEnd(const std::string& jpeg, std::size_t count)
{
    return jpeg.substr(0, jpeg.size() - 2) + std::string(count, '\x55') + "\xFF\xD9";
}

// A help text with the JPEG shown `goalTwips` wide and high.
inline std::string jpegPicture(const std::string& jpeg, int goalTwips)
{
    return "{\\rtf1\\ansi Bild: {\\pict\\jpegblip\\picwgoal" + std::to_string(goalTwips) + "\\pichgoal" +
           std::to_string(goalTwips) + " " + hex(jpeg) + "}\\par}";
}

} // namespace kldtest::helptexts
