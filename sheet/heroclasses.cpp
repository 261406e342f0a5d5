/*
 * Answers questions about a hero class by its index alone: its name, whether it has ZAK, and the
 * comment to show. The name table, the ZAK table and the switch in classComment are tied together
 * only by that index, so a class inserted in the middle shifts all three, and kBardeIndex as well.
 * An index without a class gets an answer too and is no error.
 */
#include "sheet/heroclasses.h"

#include <array>

namespace kld {

const std::vector<std::string>& heroClassNames()
{
    static const std::vector<std::string> names = {
        "Alchimist", "Amazone", "Barbar", "Barde", "Diabolist", "Druide",
        "Elf (Hoch~)", "Elf (Königs~)", "Elf (Mond~)", "Elf (Nebel~)", "Elf (Wald~)",
        "Elfenbeinkämpfer", "Erendar", "Geisterkrieger", "Geisterschamane", "Gladiator",
        "Grabräuber", "Händler", "Halbork", "Hasardeur", "Heiler",
        "Herr über den träumenden Geist", "Hexe / Hexenmeister", "Illusionist", "Killer",
        "Kobold", "Kopfgeldjäger", "Magier", "Nekromant", "Ordenskrieger", "Pilger",
        "Priester", "Ritter", "Schwertmeister", "Söldner", "Uhlumpriester", "Wanderer",
        "Warlord", "Wolfsjäger", "Zwerg", "Zwerg (Nomaden~)"};
    return names;
}

bool zaktest(int32_t index)
{
    // The ZAK column for the classes 0 to 35; the classes after them have none.
    static constexpr std::array<bool, 36> kZak = {
        true,  false, false, true,  true,  true,  true,  true,  true,  true,  // 0-9
        true,  false, true,  false, true,  false, false, false, true,  false, // 10-19
        true,  true,  true,  true,  false, true,  false, true,  true,  false, // 20-29
        false, true,  false, false, false, true};                             // 30-35
    return index >= 0 && index < static_cast<int32_t>(kZak.size()) && kZak[static_cast<size_t>(index)];
}

const char* zakHint(bool zak) { return zak ? "ZAK" : "KEIN ZAK"; }

const char* classComment(int32_t index)
{
    switch (index) {
    case 0: return "Giftmischer";
    case 1: return "Emanze der Steinzeit";
    case 2: return "ddd [dick, dumm, durchschlagskräftig]";
    case 3: return "ein \"wahnsinniger\" (;-) ) Sänger...";
    case 5: return "magische Vernichtungsmaschine";
    case 7: return "der feine Pinkel unter den Elfen";
    case 8: return "mystische Elfenrasse";
    case 6:
    case 9:
    case 10: return "ein Elf halt...";
    case 4:
    case 28:
    case 35: return "EVIL!!!";
    // Classes 39 and 40, the two "Zwerg" entries, get the joke; 36 to 38 and -1 fall through to
    // kNoComment.
    default: return index > 38 ? "Rasenschmuck!" : kNoComment;
    }
}

} // namespace kld
