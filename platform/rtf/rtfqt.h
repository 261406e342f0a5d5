#pragma once
// Puts a read help text into a QTextDocument for the help window's text area.
#include "platform/rtf/rtfreader.h"

class QTextDocument;

namespace kld::rtf {

// Pixels for a length in twips (1/1440 inch) at the given dots per inch.
double twipsToPixels(int twips, double dpi);

// The logical dots per inch of the screen, by which Qt turns point sizes into
// pixels; 96 without a screen.
double screenDpi();

// What one help text may cost in the document built from it, whatever the file
// holds. A help text comes from the working folder, which after a load is the
// hero's folder, so it may well be someone else's file.
//
// Table cells that Qt lays out, over the whole document. Every row gets only
// the cells the file gives it; the rows past this budget are shown as text,
// one line per row with its cells separated by tabs.
inline constexpr long long kMaxTableCells = 40'000;
// Rows of one laid-out table. Qt's layout of a single table takes longer per
// row the longer the table is, so a long table is laid out as consecutive
// tables of at most this many rows, which look like one.
inline constexpr int kMaxRowsPerTable = 100;
// Picture pixels decoded, over the whole document (a picture's own width
// times its height, as a decoder has to go through all of them). A picture
// past this budget shows as an empty frame of its size.
inline constexpr long long kMaxDecodedPixels = 64'000'000;
// A picture is shown at most this many pixels wide and high (a large screen);
// a larger one is scaled down, keeping its proportions.
inline constexpr double kMaxPictureSide = 4096;

// What building a document cost, counted as the budgets above count it.
struct BuildCost {
    long long tableCells = 0;     // cells of laid-out tables
    int tables = 0;               // laid-out tables (a long table counts once per part)
    int rowsAsText = 0;           // table rows shown as text lines past the cell budget
    long long decodedPixels = 0;  // picture pixels decoded
    long long keptPixels = 0;     // pixels of the pictures the document holds
    int pictureFrames = 0;        // pictures shown as an empty frame past the pixel budget
};

// Replaces the whole content of doc with d: one block per paragraph with its
// alignment, indents, spacing and line spacing; one fragment per run with its
// character format, links as anchors; tables as QTextTable with their column
// widths, cell borders, padding and alignment; PNG and JPEG pictures as images
// held as resources of doc, decoded at the size they are shown. Lengths in
// twips become pixels at dpi. A plain-text document gets no formats, so it
// shows in doc's default font. Leaves doc's undo history empty.
BuildCost fillDocument(QTextDocument& doc, const Document& d, double dpi);
BuildCost fillDocument(QTextDocument& doc, const Document& d);

} // namespace kld::rtf
