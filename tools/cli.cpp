// What every kldsheet command shares: parsing the call's arguments against a
// command's options, the output on standard output and standard error, the
// talent names, the sheet's controls as JSON and the sheet as it is printed.
#include "tools/cli.h"

#include <cstdio>
#include <string_view>

#include "platform/rtl/datafiles.h"
#include "platform/rtl/paths.h"
#include "print/sheettext.h"

namespace kldsheet {
namespace {

// The talent list the program would read in this folder: dats/talente.txt here,
// else in the program's data folder (the folders set in run()).
std::string defaultTalentList()
{
    // Written with a backslash; nativePath() turns it into the platform's form, and the lookup
    // receives both spellings.
    constexpr std::string_view kList = "dats\\talente.txt";
    return kld::dataFilePath(kld::nativePath(kList), kList);
}

void writeChoice(JsonWriter& j, const kld::Choice& c)
{
    j.beginObject().key("index").number(c.index).key("text").string(c.text).endObject();
}

} // namespace

// Walks the arguments once, sorting them into options and positionals, and throws UsageError at
// the first one that does not fit. When an option is repeated, the last value wins.
Arguments parseArguments(const Command& cmd, const std::vector<std::string>& args)
{
    Arguments out;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help does not end the parsing: an unknown option after it still throws, while the count
        // of positionals is no longer checked.
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            out.help = true;
            continue;
        }
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // A single "-" is a positional, as is everything after "--". A file whose name begins with
        // '-' therefore has to follow "--".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            out.positionals.push_back(a);
            continue;
        }
        // Splits at the first '=' alone: "--talents=a=b.txt" gives the name "--talents" and the
        // value "a=b.txt". Without '=', eq is npos and substr() takes the whole argument.
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const auto opt = cmd.options.find(name);
        if (opt == cmd.options.end()) throw UsageError{"unbekannte Option '" + name + "'"};
        if (!opt->second) {
            if (eq != std::string::npos) throw UsageError{"die Option " + name + " nimmt keinen Wert"};
            out.options[name] = "";
        } else if (eq != std::string::npos) {
            out.options[name] = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "-o --json" makes "--json" the
            // value. The increment keeps it from being parsed again.
            out.options[name] = args[++i];
        } else {
            throw UsageError{"die Option " + name + " braucht einen Wert"};
        }
    }
    if (!out.help && out.positionals.size() < cmd.minPositionals) throw UsageError{"zu wenige Angaben"};
    // With kAny as maximum this never holds, as no list can be longer than the largest size_t.
    if (!out.help && out.positionals.size() > cmd.maxPositionals)
        throw UsageError{"überzählige Angabe '" + out.positionals[cmd.maxPositionals] + "'"};
    return out;
}

void print(const std::string& text)
{
    // Written by length, so percent signs and zero bytes in the text go out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void printError(const std::string& text)
{
    // Standard output is buffered; flushing it first keeps the message behind the output that
    // preceded it when both go to one terminal.
    std::fflush(stdout);
    const std::string line = "kldsheet: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

TalentNames talentNamesFor(const Arguments& args)
{
    const std::optional<std::string> given = args.value("--talents");
    const std::string path = given ? *given : defaultTalentList();
    std::string problem;
    TalentNames names = kld::print::readTalentNames(path, problem);
    // The problem is passed on as a message and not as a failure: the caller gets names in either
    // case and goes on.
    if (given && !problem.empty())
        printError(path + ": " + problem + " – die Talente werden durchnummeriert");
    return names;
}

void writeControls(JsonWriter& j, const kld::SheetControls& c)
{
    j.beginObject();
    // The enum values run from 0 without gaps, so the counter serves both as field name and as
    // index into the edits.
    for (int e = 0; e < kld::kEditCount; ++e) j.key(kld::name(static_cast<kld::Edit>(e))).string(c.edits[e]);
    for (kld::List l : {kld::List::gesk, kld::List::schik, kld::List::figc, kld::List::heldtk}) {
        j.key(kld::name(l));
        writeChoice(j, c[l]);
    }
    j.endObject();
}

void writeOptional(JsonWriter& j, const std::optional<std::string>& v)
{
    if (v) j.string(*v);
    else j.null();
}

kld::print::PrintedSheet printedSheet(const std::string& file, const LoadedHero& hero, const Calculated& calc,
                                      const TalentNames& names)
{
    // The talents come from the loaded hero because the calculation result passed here supplies
    // just the rest of the sheet.
    kld::print::PrintedSheet sheet = kld::print::printedSheet(calc, kld::baseName(file), "kldsheet");
    sheet.names = names;
    sheet.talents = hero.talents;
    return sheet;
}

} // namespace kldsheet
