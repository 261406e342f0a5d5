#pragma once
// "Werte...": the random roll of a new character.
#include "platform/rtl/random.h"
#include "sheet/sheet.h"

namespace kld {

// The roll's mappings of draws to values, one function per table.
int32_t figureFromDraw(int32_t f);      // f = 1..30 -> 0 Schlank, 1 Normal, 2 Breit
int32_t socialClassFromDraw(int32_t s); // s = 1..30 -> Schicht entry 0..6

// Rolls the sheet: draws in the fixed order (14 draws, one more with "Ja!", three
// more with a gender entry selected, one more with ZAK) and writes the results
// into the controls and working values. Leaves the comment panel alone.
void roll(SheetControls& c, WorkingValues& w, RandomSource& rnd);

} // namespace kld
