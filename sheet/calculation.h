#pragma once
// "Berechnen": the game's rules that turn the entered values into the 25 derived values.
#include <cstdint>

#include "sheet/sheet.h"

namespace kld {

// Rounds half up for numbers of zero and above and half to even below zero;
// keeps the low 32 bits.
int32_t runde(double x);

enum class CalcResult {
    Done,          // every step ran
    MissingEntry,  // "Eingabe erwartet!" / "WARNUNG!"; nothing changed
    OutOfRange,    // "Werte zwischen 12 bis 30 erwartet!" / "ACHTUNG!"; berechnet set, no panel changed
};

inline constexpr const char* kMsgMissingEntry = "Eingabe erwartet!";
inline constexpr const char* kCapMissingEntry = "WARNUNG!";
inline constexpr const char* kMsgOutOfRange = "Werte zwischen 12 bis 30 erwartet!";
inline constexpr const char* kCapOutOfRange = "ACHTUNG!";

// Runs the calculation on the sheet in the fixed order of its steps. A malformed
// start RZ or Geld start value throws ConvertError; everything written to `c` and
// `w` before that point stays written, so the caller must copy `c` back to the
// window also when this throws.
CalcResult calculate(SheetControls& c, WorkingValues& w);

} // namespace kld
