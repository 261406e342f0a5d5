/*
 * Both functions fill a start sheet step by step and return it with its working values. Loading
 * goes from character records to the class-dependent ZAK and then the talents, while rolling sets
 * the choices first. A kld::Error from either file leaves as a FileProblem, so the caller gets no
 * half-loaded hero.
 */
#include "tools/hero.h"

#include "sheet/heroclasses.h"
#include "creation/roll.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"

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
    // Runs after applyRecords because it reads the class index from the filled sheet.
    hero.werte.zak = kld::zaktest(hero.controls[kld::List::heldtk].index);
    hero.controls[kld::Panel::zakon] = kld::zakHint(hero.werte.zak);
    kld::TalentValues tal;
    const std::string talentPath = kld::talentFileFor(path);
    try {
        kld::loadTalentFile(talentPath, tal);
    } catch (const kld::Error& e) {
        throw FileProblem(talentPath, e.what());
    }
    // Without the flag, talents stays nullopt, which is distinct from fifty zeros.
    if (tal.talgesetzt) hero.talents = tal.talwerte;
    return hero;
}

RolledHero rollHero(const RollSetup& setup, kld::RandomSource& rnd)
{
    RolledHero hero;
    hero.controls = kld::startSheet();
    hero.controls.zufj = setup.randomClass;
    switch (setup.gender) {
    case Gender::Male: hero.controls.select(kld::List::gesk, 0); break;
    case Gender::Female: hero.controls.select(kld::List::gesk, 1); break;
    // Index -1 means no selection.
    case Gender::None: hero.controls.select(kld::List::gesk, -1); break;
    }
    kld::roll(hero.controls, hero.werte, rnd);
    return hero;
}

} // namespace kldsheet
