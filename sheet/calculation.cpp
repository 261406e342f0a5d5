#include "sheet/calculation.h"

#include <array>
#include <cmath>
#include <string>

#include "sheet/heroclasses.h"
#include "platform/rtl/intconv.h"

namespace kld {
namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo53 = 9007199254740992.0;

// The low 32 bits of a whole-valued finite double, as a signed 32-bit number.
int32_t low32(double whole)
{
    double m = std::fmod(whole, kTwo32); // exact, in (-2^32, 2^32)
    if (m < 0) m += kTwo32;              // exact, in [0, 2^32)
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// x rounded to the nearest whole number, a half going to the even neighbour,
// independent of the floating-point rounding mode.
double roundHalfEven(double x)
{
    const double fl = std::floor(x);
    const double diff = x - fl; // exact for every finite double
    if (diff < 0.5) return fl;
    if (diff > 0.5) return fl + 1.0;
    return std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
}

void show(SheetControls& c, Panel p, int64_t value) { c[p] = intToStr(value); }

// The 21 entry fields that must not be empty, in the order they are checked.
constexpr std::array<Edit, 21> kRequired = {
    Edit::aussk, Edit::klk,   Edit::weik,  Edit::takk,  Edit::auk,   Edit::kkk,   Edit::gek,
    Edit::ztk,   Edit::bbek,  Edit::brz1k, Edit::brz2k, Edit::brz3k, Edit::brz4k, Edit::bmkzk,
    Edit::bstk,  Edit::bzpk,  Edit::binsk, Edit::bbspk, Edit::bkkbk, Edit::bvipk, Edit::bkappk};

// Weight table: the value added to the Gewicht start value by height row and figure.
struct WeightRow {
    int32_t maxHeight;
    std::array<int32_t, 3> add; // Schlank, Normal, Breit
};
constexpr int32_t kMinHeight = 1;
constexpr std::array<WeightRow, 6> kWeightTable = {{
    {164, {47, 56, 63}},
    {174, {55, 65, 72}},
    {183, {65, 74, 82}},
    {190, {72, 81, 90}},
    {198, {78, 88, 98}},
    {300, {86, 96, 105}},
}};

// Figure adjustment: the figure only ever moves toward "Breit".
int32_t adjustFigure(int32_t fig, int32_t auPlusKk)
{
    if (fig == 0) {
        if (auPlusKk >= 50) return 2;
        if (auPlusKk >= 40) return 1;
        return 0;
    }
    if (fig == 1) return auPlusKk >= 50 ? 2 : 1;
    return fig; // 2 stays "Breit"; no entry (-1) stays none
}

int32_t anzAw(int32_t s)
{
    if (s <= 99) return 1;
    if (s <= 115) return 2;
    // Decision: a sum of exactly 116 (between the rows 100..115 and 117..) counts as 3.
    return 3;
}

// runde applied to an integer sum divided as floating point.
int32_t rundeDiv(int32_t sum, int32_t divisor) { return runde(static_cast<double>(sum) / divisor); }

} // namespace

int32_t runde(double x)
{
    // Not a number and the infinities have no whole value; their low 32 bits are 0
    // (as the 64-bit "indefinite" integer of a failed conversion).
    if (!std::isfinite(x)) return 0;
    // 1. Nearest whole number, half to even, low 32 bits.
    int32_t r = low32(roundHalfEven(x));
    // 2./3. A half above an even truncation goes up instead. From 2^53 on every
    // double is whole, so no half exists and the 64-bit truncation is not needed.
    if (std::fabs(x) < kTwo53) {
        const double t = std::trunc(x); // the 64-bit truncation, exact as a double here
        if (std::fmod(t, 2.0) == 0.0 && (x - t) == ((t + 1.0) - x)) r = low32(t + 1.0);
    }
    return r;
}

CalcResult calculate(SheetControls& c, WorkingValues& w)
{
    // 1. Entry check: nothing changes when it fails. A text of blanks counts as filled.
    for (Edit e : kRequired)
        if (c[e].empty()) return CalcResult::MissingEntry;
    const std::string& klasse = c[List::heldtk].text;
    if (klasse == "Klasse" || klasse.empty()) return CalcResult::MissingEntry;
    const std::string& groesse = c[Edit::grok];
    if (groesse.empty() || groesse == "Größe") return CalcResult::MissingEntry;

    // 2.
    w.berechnet = true;

    // 3. Every entry field but the Geld start value, by the lenient conversion.
    auto rd = [&c](Edit e) { return lenientToInt(c[e]); };
    w.auss = rd(Edit::aussk);
    w.kl = rd(Edit::klk);
    w.wei = rd(Edit::weik);
    w.tak = rd(Edit::takk);
    w.au = rd(Edit::auk);
    w.kk = rd(Edit::kkk);
    w.ge = rd(Edit::gek);
    w.zt = rd(Edit::ztk);
    w.bbe = rd(Edit::bbek);
    w.bmkz = rd(Edit::bmkzk);
    w.bst = rd(Edit::bstk);
    w.bzp = rd(Edit::bzpk);
    w.bins = rd(Edit::binsk);
    w.bbsp = rd(Edit::bbspk);
    w.bkkb = rd(Edit::bkkbk);
    w.bvip = rd(Edit::bvipk);
    w.bkapp = rd(Edit::bkappk);
    w.baw = rd(Edit::bawk);
    w.bvw = rd(Edit::bvwk);
    w.brz1 = rd(Edit::brz1k);
    w.brz2 = rd(Edit::brz2k);
    w.brz3 = rd(Edit::brz3k);
    w.brz4 = rd(Edit::brz4k);
    w.bgew = rd(Edit::bgewk);
    w.gro = rd(Edit::grok);
    w.bkf = rd(Edit::bkfk);
    w.bzap = rd(Edit::bzapk);
    w.barz1 = rd(Edit::barz1k);
    w.barz2 = rd(Edit::barz2k);
    w.barz3 = rd(Edit::barz3k);
    w.barz4 = rd(Edit::barz4k);
    w.biw = rd(Edit::biwk);
    w.fig = c[List::figc].index;

    // 4. Range check of the base attributes.
    for (int32_t v : {w.auss, w.kl, w.wei, w.tak, w.au, w.kk, w.ge})
        if (v < 12 || v > 30) return CalcResult::OutOfRange;

    // 5. ST, kept modulo 256.
    w.st = static_cast<uint8_t>(static_cast<uint32_t>(add32(div32(add32(w.wei, w.tak), 2), w.bst)));
    show(c, Panel::stk, w.st);
    const int32_t st = w.st;

    // 6. INS
    w.ins = w.ge > 18 ? add32(sub32(w.ge, 18), w.bins) : w.bins;
    show(c, Panel::insk, w.ins);

    // 7. Tragkraft
    w.trag = sub32(add32(w.au, w.kk), 11);
    show(c, Panel::tragk, w.trag);

    // 8. KF
    if (w.zak)
        w.kf = add32(rundeDiv(add32(add32(add32(add32(st, w.zt), w.tak), w.wei), w.kl), 5), w.bkf);
    else
        w.kf = add32(rundeDiv(add32(add32(add32(sub32(st, 5), w.tak), w.wei), w.kl), 4), w.bkf);
    show(c, Panel::kfk, w.kf);

    // 9. ZP bonus
    if (w.zak && w.zt == 30) {
        w.bzp = 1;
        c[Edit::bzpk] = intToStr(w.bzp); // "1", whatever the field held
    }

    // 10. ZP
    w.zp = w.zak ? add32(add32(div32(w.wei, 2), w.kl), w.bzp) : 0;
    show(c, Panel::zpk, w.zp);

    // 11. RZ1, RZ2: the start values by the strict conversion (may throw).
    const int32_t a = w.au > 17 ? mul32(5, sub32(w.au, 17)) : 0;
    w.rz1 = add32(add32(strictToInt(c[Edit::brz1k]), a), w.barz1);
    w.rz2 = add32(add32(strictToInt(c[Edit::brz2k]), a), w.barz2);

    // 12. RZ3, RZ4
    const int32_t wz = w.wei > 17 ? mul32(5, sub32(w.wei, 17)) : 0;
    w.rz3 = add32(add32(strictToInt(c[Edit::brz3k]), wz), w.barz3);
    w.rz4 = add32(add32(strictToInt(c[Edit::brz4k]), wz), w.barz4);

    // 13. Caps (upper only), then shown.
    for (int32_t* rz : {&w.rz1, &w.rz2, &w.rz3, &w.rz4})
        if (*rz > 90) *rz = 90;
    show(c, Panel::rz1k, w.rz1);
    show(c, Panel::rz2k, w.rz2);
    show(c, Panel::rz3k, w.rz3);
    show(c, Panel::rz4k, w.rz4);

    // 14. VIP, with the start RZ 1 and 2 as entered.
    w.vip = add32(add32(add32(add32(add32(w.au, w.kk), w.brz1), w.brz2), 25), w.bvip);
    show(c, Panel::vipk, w.vip);

    // 15. KAP+
    w.kapp = add32(mul32(10, w.au), w.bkapp);
    show(c, Panel::kappk, w.kapp);

    // 16. AW, at most 27
    w.aw = add32(rundeDiv(add32(add32(add32(add32(w.tak, w.au), w.kk), w.ge), w.bbe), 5), w.baw);
    if (w.aw > 27) w.aw = 27;
    show(c, Panel::awk, w.aw);

    // 17. VW, at most 25
    const int32_t h = w.ge > 15 ? div32(add32(sub32(w.ge, 15), w.bbe), 2) : div32(w.bbe, 2);
    w.vw = add32(add32(rundeDiv(sub32(add32(add32(w.wei, w.ins), w.kf), 21), 6), h), w.bvw);
    if (w.vw > 25) w.vw = 25;
    show(c, Panel::vwk, w.vw);

    // 18. KAP, from the capped AW and VW
    w.kap = mul32(50, add32(w.aw, w.vw));
    show(c, Panel::kapk, w.kap);

    // 19. BE
    w.be = w.ge > 17 ? add32(div32(sub32(w.ge, 15), 3), w.bbe) : w.bbe;
    show(c, Panel::bek, w.be);

    // 20. Grund IW
    w.giw = add32(add32(add32(w.tak, w.ins), w.be), w.biw);
    show(c, Panel::giwk, w.giw);

    // 21. ZAP
    if (w.zak) {
        w.zap = add32(mul32(add32(rundeDiv(add32(w.vip, w.zt), 10), w.au), w.kf), w.bzap);
        show(c, Panel::zapk, w.zap);
    } else {
        c[Panel::zapk].clear();
    }

    // 22. MKZ
    if (w.zak) {
        w.mkz = add32(add32(div32(add32(w.kl, w.wei), 2), w.zt), w.bmkz);
        show(c, Panel::mkzk, w.mkz);
    } else {
        c[Panel::mkzk].clear();
    }

    // 23. BSP
    w.bsp = w.kk > 15 ? add32(div32(sub32(w.kk, 14), 2), w.bbsp) : w.bbsp;
    show(c, Panel::bspk, w.bsp);

    // 24. KKB
    w.kkb = w.kk > 16 ? add32(div32(sub32(w.kk, 15), 2), w.bkkb) : w.bkkb;
    show(c, Panel::kkbk, w.kkb);

    // 25. 2. VW
    const int32_t s25 = add32(add32(w.au, w.ge), w.kf);
    w.vw2 = s25 > 49 ? add32(div32(sub32(s25, 50), 5), w.be) : w.be;
    show(c, Panel::vw2k, w.vw2);

    // 26. Figure; with no entry selected it stays none (and the list's text is cleared).
    w.fig = adjustFigure(c[List::figc].index, add32(w.au, w.kk));
    c.select(List::figc, w.fig);

    // 27. Anz. AW
    w.maw = anzAw(add32(add32(add32(w.ge, w.kk), w.au), w.tak));
    show(c, Panel::mawk, w.maw);

    // 28. Gewicht, with the figure now selected.
    const int32_t figNow = c[List::figc].index;
    bool weighed = false;
    if (w.gro >= kMinHeight && figNow >= 0 && figNow <= 2) {
        for (const WeightRow& row : kWeightTable) {
            if (w.gro <= row.maxHeight) {
                w.gew = add32(w.bgew, row.add[static_cast<size_t>(figNow)]);
                show(c, Panel::gewk, w.gew);
                weighed = true;
                break;
            }
        }
    }
    // Decision: with no weight computed (height outside 1..300 or no figure), gewk
    // shows the empty text rather than a left-over value; w.gew keeps its value.
    if (!weighed) c[Panel::gewk].clear();

    // 29. Geld start value (may throw).
    w.bgeld = strictToInt(c[Edit::bgeldk]);

    // 30. Geld. The strict conversion runs before the Schicht is looked at, so an
    // empty or malformed start value fails even with no Schicht selected.
    const int32_t start = strictToInt(c[Edit::bgeldk]);
    const int32_t schicht = c[List::schik].index;
    const auto schichtCount = static_cast<int32_t>(listEntries(List::schik).size());
    if (schicht >= 0 && schicht < schichtCount) {
        w.geld = add32(start, geldModifier(schicht));
        show(c, Panel::geldk, w.geld);
    } else {
        // Decision: with no Schicht selected geldk shows the empty text; w.geld keeps its value.
        c[Panel::geldk].clear();
    }

    // 31. Barde ZP
    if (c[List::heldtk].index == kBardeIndex) {
        w.bazp = add32(add32(w.kl, w.ge), w.bzp);
        show(c, Panel::bazpk, w.bazp);
        c[Panel::zpk].clear();
    } else {
        c[Panel::bazpk].clear();
    }

    return CalcResult::Done;
}

} // namespace kld
