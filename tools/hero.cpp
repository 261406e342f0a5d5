#include "tools/hero.h"

#include "sheet/heroclasses.h"
#include "creation/roll.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "sheet/calculation.h"

namespace kldsheet {

LoadedHero loadHero(const std::string& path)
{
    LoadedHero hero;
    hero.controls = kld::startSheet();
    hero.werte.berechnet = true; // a load counts as calculated
    try {
        hero.records = kld::readCharacterFile(path);
    } catch (const kld::Error& e) {
        throw FileProblem(path, e.what());
    }
    kld::applyRecords(hero.records, hero.controls, hero.werte);
    hero.werte.zak = kld::zaktest(hero.controls[kld::List::heldtk].index);
    hero.controls[kld::Panel::zakon] = kld::zakHint(hero.werte.zak);
    kld::TalentValues tal;
    const std::string talentPath = kld::talentFileName(path);
    try {
        kld::loadTalentFile(talentPath, tal);
    } catch (const kld::Error& e) {
        throw FileProblem(talentPath, e.what());
    }
    if (tal.talgesetzt) hero.talents = tal.talwerte;
    return hero;
}

Calculated calculateSheet(const kld::SheetControls& c, kld::WorkingValues w)
{
    Calculated out{c, std::nullopt};
    try {
        switch (kld::calculate(out.controls, w)) {
        case kld::CalcResult::Done: break;
        case kld::CalcResult::MissingEntry: out.message = kld::kMsgMissingEntry; break;
        case kld::CalcResult::OutOfRange: out.message = kld::kMsgOutOfRange; break;
        }
    } catch (const kld::ConvertError& e) {
        // What the calculation wrote before it stopped stays on the sheet; the
        // message is what the error display shows.
        out.message = kld::errorDisplayText(e.what());
    }
    return out;
}

RolledHero rollHero(const RollSetup& setup, kld::RandomSource& rnd)
{
    RolledHero hero;
    hero.controls = kld::startSheet();
    hero.controls.zufj = setup.randomClass;
    switch (setup.gender) {
    case Gender::Male: hero.controls.select(kld::List::gesk, 0); break;
    case Gender::Female: hero.controls.select(kld::List::gesk, 1); break;
    case Gender::None: hero.controls.select(kld::List::gesk, -1); break;
    }
    kld::roll(hero.controls, hero.werte, rnd);
    return hero;
}

} // namespace kldsheet
