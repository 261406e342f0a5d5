// Writes the help texts with which the help window's cost is measured, each
// into a folder of its own as "Update V 1.26.txt", so that the program started
// in that folder shows it:
//   plain      the table as plain text, 2,000 tab-separated lines
//   writer     one table of 2,000 rows x 5 columns as a word processor saves it
//   ragged     one row of 63 cells, then 4,000 rows of \cell\row
//   ragged110k the same with 110,000 rows
//   pictures   eight PNG pictures of 5,000 x 5,000 plain pixels, each 1 inch wide
//   spacing    3,945 paragraphs of one letter, each 22 inches (\sb31680) below the one before
//   spacing90k 90,000 paragraphs, each an inch below the one before
//   scans      a progressive 8,000 x 8,000 grey JPEG whose last scan comes 1,000 times, 1 inch wide
//   lineends   1 MB of line ends, as plain text
//   pict2100   2,100 pictures of 40 x 41 pixels scaled to 10,000 %, in one paragraph
//   indents    indents of 22 inches left and right, then 460,000 times "a "
//   line12mb   one line of 12 MB of plain text, in words
//   jpegcut    a JPEG of 200 x 100 cut short after 80 % of its bytes
//   longword   one word of 4 MB
//   tabs       indents of 22 inches, then 250,000 tabs
//   formats    200,000 letters, each in a format of its own (bold, then not)
// Usage: kld_make_help_texts FOLDER
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/help_texts.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Aufruf: kld_make_help_texts ORDNER\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    namespace ht = kldtest::helptexts;
    const std::filesystem::path root = argv[1];
    const auto put = [&](const char* name, const std::string& bytes) {
        std::filesystem::create_directories(root / name);
        std::ofstream(root / name / "Update V 1.26.txt", std::ios::binary) << bytes;
        std::printf("%-11s %9zu bytes\n", name, bytes.size());
    };
    put("plain", ht::plainTable(2000, 5));
    put("writer", ht::writerTable(2000, 5));
    put("ragged", ht::raggedTable(63, 4000));
    put("ragged110k", ht::raggedTable(63, 110000));
    put("pictures", ht::pictures(8, 5000, 5000, 1440));
    put("spacing", ht::spacing(3945, 31680));
    put("spacing90k", ht::spacing(90000, 1440));
    put("scans", ht::jpegPicture(ht::progressiveJpegRepeatingLastScan(8000, 8000, 1000), 1440));
    put("lineends", ht::lineEnds(std::size_t{1} << 20));
    put("pict2100", "{\\rtf1\\ansi " +
                        ht::repeat("{\\pict\\pngblip\\picscalex10000\\picscaley10000 " +
                                       ht::hex(ht::png(40, 41, Qt::darkRed)) + "}",
                                   2100) +
                        "}");
    put("indents", "{\\rtf1\\ansi\\li31680\\ri31680 " + ht::repeat("a ", 460000) + "}");
    put("line12mb", ht::repeat("Die Werte des Helden werden neu berechnet. ", 12'000'000 / 43));
    const std::string jpeg = ht::baselineJpeg(200, 100);
    put("jpegcut", ht::jpegPicture(jpeg.substr(0, jpeg.size() * 8 / 10), 3000));
    put("longword", std::string(std::size_t{4} << 20, 'x'));
    put("formats", "{\\rtf1\\ansi " + ht::repeat("{\\b x}y", 100000) + "}");
    put("tabs", "{\\rtf1\\ansi\\li31680\\ri31680 " + ht::repeat("\\tab ", 250000) + "}");
    return 0;
}
