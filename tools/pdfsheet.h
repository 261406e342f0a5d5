#pragma once
// The character sheet as a printable A4 PDF laid out like a paper form: the
// hero's values on the first page, the talents on the second.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet/sheet.h"
#include "tools/layout.h"

namespace kldsheet {

struct PrintedSheet {
    std::string fileName;                // shown small in the page heads
    kld::SheetControls controls;         // the sheet after "Berechnen"
    std::optional<std::string> message;  // what stopped the calculation, if it stopped
    TalentNames names;
    std::optional<std::array<uint8_t, 50>> talents; // empty boxes without talent values
};

inline constexpr int kPdfPageCount = 2;

// The PDF file's bytes. Needs a QGuiApplication (for the fonts).
std::string sheetPdf(const PrintedSheet& sheet);

} // namespace kldsheet
