#pragma once
// The character sheet and rolled heroes as plain text for the terminal.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet/sheet.h"
#include "print/sheetlayout.h"

namespace kldsheet {

using kld::print::TalentNames;

// The whole sheet: file, class with its ZAK hint, the message that stopped the
// calculation (if any), the six groups and the talents. `talents` is empty when
// the hero has no talent values file.
std::string sheetText(const std::string& fileName, const kld::SheetControls& c,
                      const std::optional<std::string>& message, const TalentNames& names,
                      const std::optional<std::array<uint8_t, 50>>& talents);

// One line for a rolled hero: what "Werte..." wrote.
std::string rollLine(int number, const kld::SheetControls& c);

} // namespace kldsheet
