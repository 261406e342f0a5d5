#pragma once
// Draws the printed character sheet onto a paged device (a printer or a PDF
// writer): the hero's values on the first page, the talents on the second. The
// sheet is designed for A4 and scaled to fit any other paper the device uses.
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "print/grouptable.h"
#include "print/sheetlayout.h"

class QIODevice;
class QPagedPaintDevice;
class QPdfWriter;

namespace kld::print {

// The input/output error a failed drawing is reported with: the pages could not
// be written, as when a save writes fewer bytes than asked ("Zu wenig Speicherplatz").
inline constexpr int kPaintFailedError = 101;

// Paints both pages; the device's current page receives the first one. False
// when the device cannot be drawn on or refuses the second page. Needs a
// QGuiApplication (for the fonts).
[[nodiscard]] bool paintSheet(QPagedPaintDevice& device, const PrintedSheet& sheet);

// Makes the PDF writer that sheetPdf draws on, writing into `out`. The default
// makes a plain QPdfWriter; tests pass one that fails.
using PdfWriterFactory = std::function<std::unique_ptr<QPdfWriter>(QIODevice& out)>;
void setPdfWriterFactory(PdfWriterFactory factory);

// The sheet as the bytes of an A4 PDF file; throws InOutError(kPaintFailedError)
// when it cannot be drawn. Needs a QGuiApplication.
std::string sheetPdf(const PrintedSheet& sheet);

// A group in one A4 PDF: the overview of the group table first (as many pages
// as its rows need), then each sheet as sheetPdf draws it; throws
// InOutError(kPaintFailedError) when any page cannot be drawn, as sheetPdf does.
// Needs a QGuiApplication.
std::string groupPdf(const GroupTable& overview, const std::vector<PrintedSheet>& sheets,
                     const std::string& producer);

} // namespace kld::print
