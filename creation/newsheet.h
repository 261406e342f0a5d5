#pragma once
// "Neu": back to the start texts.
#include "sheet/sheet.h"

namespace kld {

// Resets the controls to their start texts (the comment panel and the radio pair
// keep theirs), clears `berechnet` and `talgesetzt`; every other working value
// and the talent values themselves stay.
void newSheet(SheetControls& c, WorkingValues& w, TalentValues& t);

} // namespace kld
