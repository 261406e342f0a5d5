#pragma once
// Draws the printed character sheet onto a paged device (a printer or a PDF
// writer): the hero's values on the first page, the talents on the second. The
// sheet is designed for A4 and scaled to fit any other paper the device uses.
#include <string>

#include "print/sheetlayout.h"

class QPagedPaintDevice;

namespace kld::print {

// Paints both pages; the device's current page receives the first one. Needs a
// QGuiApplication (for the fonts).
void paintSheet(QPagedPaintDevice& device, const PrintedSheet& sheet);

// The sheet as the bytes of an A4 PDF file. Needs a QGuiApplication.
std::string sheetPdf(const PrintedSheet& sheet);

} // namespace kld::print
