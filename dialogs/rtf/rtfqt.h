#pragma once
// Puts a read help text into a QTextDocument for the help window's text area.
#include "dialogs/rtf/rtfreader.h"

class QTextDocument;
class QString;

namespace kld::rtf {

// Pixels for a length in twips (1/1440 inch) at the given dots per inch.
double twipsToPixels(int twips, double dpi);

// The logical dots per inch of the screen, by which Qt turns point sizes into
// pixels; 96 without a screen.
double screenDpi();

// Replaces the whole content of doc with d: one block per paragraph with its
// alignment, indents, spacing and line spacing; one fragment per run with its
// character format, links as anchors; tables as QTextTable with their column
// widths, cell borders, padding and alignment; PNG and JPEG pictures as images
// held as resources of doc. Lengths in twips become pixels at dpi. A
// plain-text document gets no formats, so it shows in doc's default font.
// Leaves doc's undo history empty.
void fillDocument(QTextDocument& doc, const Document& d, double dpi);
void fillDocument(QTextDocument& doc, const Document& d);

// The resource name under which fillDocument stores picture `index` of a document.
QString pictureResourceName(int index);

} // namespace kld::rtf
