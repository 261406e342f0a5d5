#include "creation/newsheet.h"

#include <utility>

namespace kld {

void newSheet(SheetControls& c, WorkingValues& w, TalentValues& t)
{
    w.berechnet = false;
    t.talgesetzt = false;
    // Every control back to its start text, except the comment panel and the
    // radio pair of the roll, which keep theirs.
    SheetControls fresh = startSheet();
    fresh[Panel::Panel11] = c[Panel::Panel11];
    fresh.zufj = c.zufj;
    c = std::move(fresh);
}

} // namespace kld
