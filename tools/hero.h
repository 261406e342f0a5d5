#pragma once
// A hero as kldsheet handles it: loaded from its files the way "&Laden" loads
// it, calculated the way "Berechnen" calculates it, or rolled the way "Werte..."
// rolls it, always starting from the sheet of a freshly started program.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/charfile.h"
#include "platform/rtl/random.h"
#include "print/sheetlayout.h"
#include "sheet/sheet.h"

namespace kldsheet {

// A failure while reading or writing one of a hero's files, with that file's name.
class FileProblem : public std::runtime_error {
public:
    FileProblem(std::string path, const std::string& message)
        : std::runtime_error(message), m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }
private:
    std::string m_path;
};

struct LoadedHero {
    kld::CharRecords records{};    // the 37 numbers as read
    kld::SheetControls controls;   // the sheet after the load
    kld::WorkingValues werte;      // the working values after the load
    std::optional<std::array<uint8_t, 50>> talents; // none without a talent values file
};

// Loads a character file and the talent values file beside it into a start
// sheet. Throws FileProblem with the program's input/output text (for example
// "Versuch hinter dem Dateiende zu lesen") when a file cannot be read or is too short.
LoadedHero loadHero(const std::string& path);

// A hero calculated as "Berechnen" calculates it (kld::print::ruledSheet).
using Calculated = kld::print::RuledSheet;

enum class Gender { Male, Female, None };

struct RollSetup {
    bool randomClass = true; // "Klasse zufällig?" "Ja!"
    Gender gender = Gender::Male;
};

struct RolledHero {
    kld::SheetControls controls;
    kld::WorkingValues werte;
};

// One roll on a start sheet with the class choice and gender of `setup`.
RolledHero rollHero(const RollSetup& setup, kld::RandomSource& rnd);

} // namespace kldsheet
