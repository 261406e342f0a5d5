/*
 * Supplies the entries of the choice lists and the money that goes with a Schicht. The position of
 * an entry is its meaning elsewhere: calculate uses the figure index as a column of its weight
 * table, and geldModifier reads the Schicht index.
 */
#include "sheet/heroclasses.h"
#include "sheet/sheet.h"

namespace kld {

const std::vector<std::string>& listEntries(List l)
{
    static const std::vector<std::string> figur = {"Schlank", "Normal", "Breit"};
    static const std::vector<std::string> geschlecht = {"männlich", "weiblich"};
    static const std::vector<std::string> schicht = {
        "Ausgestoßener", "niederes Volk", "einfaches Volk", "untere Mittelschicht",
        "obere Mittelschicht", "Landadel", "Hochadel"};
    switch (l) {
    case List::figc: return figur;
    case List::gesk: return geschlecht;
    case List::schik: return schicht;
    default: return heroClassNames();
    }
}

// A Geld start value of 100 with "Landadel" (5) gives 700 in calculate.
int32_t geldModifier(int32_t schicht)
{
    switch (schicht) {
    case 0: return -100;  // "Ausgestoßener"
    case 1: return -50;   // "niederes Volk"
    case 2: return 0;     // "einfaches Volk"
    case 3: return 100;   // "untere Mittelschicht"
    case 4: return 200;   // "obere Mittelschicht"
    case 5: return 600;   // "Landadel"
    case 6: return 1000;  // "Hochadel"
    default: return 0;    // no entry selected
    }
}

} // namespace kld
