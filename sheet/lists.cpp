#include "creation/heroclasses.h"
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

} // namespace kld
