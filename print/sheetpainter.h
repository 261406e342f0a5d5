#pragma once
// Draws the printed character sheet onto a paged device (a printer or a PDF
// writer): the hero's values on the first page, the talents on the second. The
// sheet is designed for A4 and scaled to fit any other paper the device uses.
#include <string>

#include <vector>

#include "print/grouptable.h"
#include "print/sheetlayout.h"

class QPagedPaintDevice;

namespace kld::print {

// Paints both pages; the device's current page receives the first one. Needs a
// QGuiApplication (for the fonts).
void paintSheet(QPagedPaintDevice& device, const PrintedSheet& sheet);

// The sheet as the bytes of an A4 PDF file. Needs a QGuiApplication.
std::string sheetPdf(const PrintedSheet& sheet);

// A group in one A4 PDF: the overview of the group table first (as many pages
// as its rows need), then each sheet as sheetPdf draws it. Needs a QGuiApplication.
std::string groupPdf(const GroupTable& overview, const std::vector<PrintedSheet>& sheets,
                     const std::string& producer);

} // namespace kld::print
