#include "creation/roll.h"

#include "sheet/heroclasses.h"
#include "platform/rtl/intconv.h"

namespace kld {
namespace {

// 1 + draw(n): a whole number from 1 to n.
int32_t die(RandomSource& rnd, int32_t n) { return add32(1, rnd.draw(n)); }

} // namespace

int32_t figureFromDraw(int32_t f)
{
    if (f <= 9) return 0;  // 1..9 "Schlank"
    if (f <= 24) return 1; // 10..24 "Normal"
    return 2;              // 25..30 "Breit"
}

int32_t socialClassFromDraw(int32_t s)
{
    if (s <= 1) return 0;  // "Ausgestoßener"
    if (s <= 5) return 1;  // "niederes Volk"
    if (s <= 18) return 2; // "einfaches Volk"
    if (s <= 23) return 3; // "untere Mittelschicht"
    if (s <= 27) return 4; // "obere Mittelschicht"
    if (s <= 29) return 5; // "Landadel"
    return 6;              // "Hochadel"
}

void roll(SheetControls& c, WorkingValues& w, RandomSource& rnd)
{
    // 1.
    w.berechnet = false;

    // 2. The seven base attributes, 12 to 19 each, in this order.
    struct Attr { int32_t WorkingValues::*value; Edit field; };
    static constexpr Attr kAttrs[] = {
        {&WorkingValues::auss, Edit::aussk}, {&WorkingValues::kl, Edit::klk},
        {&WorkingValues::wei, Edit::weik},   {&WorkingValues::tak, Edit::takk},
        {&WorkingValues::au, Edit::auk},     {&WorkingValues::kk, Edit::kkk},
        {&WorkingValues::ge, Edit::gek}};
    for (const Attr& a : kAttrs) {
        w.*a.value = add32(12, rnd.draw(8));
        c[a.field] = intToStr(w.*a.value);
    }

    // 3. Figure number, used in step 6.
    const int32_t f = die(rnd, 30);

    // 4. With "Ja!" a class from the first 40 of the table (never index 40).
    if (c.zufj) c.select(List::heldtk, rnd.draw(40));

    // 5. ZAK hint update; the comment panel stays as it is.
    w.zak = zaktest(c[List::heldtk].index);
    c[Panel::zakon] = zakHint(w.zak);

    // 6. Figure
    w.fig = figureFromDraw(f);
    c.select(List::figc, w.fig);

    // 7. Age: 12 plus three draws from 1 to 10.
    int32_t alt = 12;
    for (int i = 0; i < 3; ++i) alt = add32(alt, die(rnd, 10));
    w.alt = alt;
    c[Panel::altk] = intToStr(w.alt);

    // 8. Social class
    w.schi = socialClassFromDraw(die(rnd, 30));
    c.select(List::schik, w.schi);

    // 9. Start money, then the modifier of the social class now selected.
    w.geld = add32(300, mul32(100, die(rnd, 6)));
    c[Edit::bgeldk] = intToStr(w.geld);
    w.geld = add32(w.geld, geldModifier(c[List::schik].index));
    c[Panel::geldk] = intToStr(w.geld);

    // 10./11. Weight bonus and height by gender; no gender entry: no draws.
    const int32_t gender = c[List::gesk].index;
    if (gender == 0) w.bgew = die(rnd, 12);
    else if (gender == 1) w.bgew = die(rnd, 6);
    c[Edit::bgewk] = intToStr(w.bgew);

    if (gender == 0 || gender == 1) {
        const int32_t first = die(rnd, 10); // the draw(10) comes first
        const int32_t second = die(rnd, 30);
        w.gro = add32(add32(gender == 0 ? 165 : 155, first), second);
    }
    c[Edit::grok] = intToStr(w.gro);

    // 12. ZT, drawn only for a ZAK class.
    w.zt = w.zak ? die(rnd, 30) : 0;
    c[Edit::ztk] = intToStr(w.zt);

    // 13. Start value "A - INS"
    w.bins = add32(12, rnd.draw(10));
    c[Edit::binsk] = intToStr(w.bins);
}

} // namespace kld
