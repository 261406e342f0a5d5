#pragma once
// What every kldsheet command shares: the call's arguments, the output on
// standard output and standard error, the talent names, the sheet as JSON and
// as it is printed. Below, the entry of each command, which lives in a file of
// its own: cmd_show.cpp, cmd_roll.cpp, cmd_pdf.cpp, cmd_diff.cpp, cmd_group.cpp
// and cmd_versions.cpp; commands.cpp picks the command and runs it.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "print/grouptable.h"
#include "print/sheetlayout.h"
#include "tools/commands.h"
#include "tools/hero.h"
#include "tools/json.h"

namespace kldsheet {

using kld::print::TalentNames;

// A wrong call: the reason, shown above the command's usage.
struct UsageError {
    std::string reason;
};

constexpr size_t kAny = static_cast<size_t>(-1);

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    size_t minPositionals;                    // how many arguments it takes
    size_t maxPositionals;
    std::map<std::string, bool> options;      // option name -> takes a value
};

struct Arguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options; // flags hold ""
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

Arguments parseArguments(const Command& cmd, const std::vector<std::string>& args);

template <typename T>
inline std::optional<T> parseNumber(const std::string& s)
{
    T v{};
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// Text on standard output; an error on standard error as "kldsheet: TEXT".
void print(const std::string& text);
void printError(const std::string& text);

// The talent names for printing; a list named on the command line that cannot
// be read is reported, the default list may be missing silently.
TalentNames talentNamesFor(const Arguments& args);

// Every entry field by control name, then the four choice lists.
void writeControls(JsonWriter& j, const kld::SheetControls& c);
// A text, or null.
void writeOptional(JsonWriter& j, const std::optional<std::string>& v);

// The sheet as show prints it and pdf draws it: named by the file, with the
// message of a calculation that stopped.
kld::print::PrintedSheet printedSheet(const std::string& file, const LoadedHero& hero, const Calculated& calc,
                                      const TalentNames& names);

// show (cmd_show.cpp)
extern const char* const kShowUsage;
extern const char* const kShowHelp;
int showCommand(const Arguments& args);

// roll (cmd_roll.cpp)
extern const char* const kRollUsage;
extern const char* const kRollHelp;
struct RollPlan {
    int count = 1;
    RollSetup setup;
    std::optional<uint64_t> seed;
    bool json = false;
    std::optional<std::string> saveDir;
};

RollPlan rollPlan(const Arguments& args);
int rollCommand(const RollPlan& plan);

// pdf (cmd_pdf.cpp)
extern const char* const kPdfUsage;
extern const char* const kPdfHelp;
// The heroes of pdf and their output file: "pdf DATEI AUSGABE.pdf", or every
// argument a hero with "-o GRUPPE.pdf".
struct PdfPlan {
    std::vector<std::string> heroes;
    std::string out;
    bool group = false;
};

PdfPlan pdfPlan(const Arguments& args);
int pdfCommand(const Arguments& args, const PdfPlan& plan);

// diff (cmd_diff.cpp)
extern const char* const kDiffUsage;
extern const char* const kDiffHelp;
int diffCommand(const Arguments& args);

// gruppe (cmd_group.cpp), whose loading of a group pdf -o shares
extern const char* const kGroupUsage;
extern const char* const kGroupHelp;
// One hero of a group, loaded and calculated; a file that cannot be read is
// reported and noted, the others go on.
struct GroupHero {
    std::string file;
    std::optional<LoadedHero> hero;
    std::optional<Calculated> calc;
    kld::print::GroupMember member;
};

std::vector<GroupHero> loadGroup(const std::vector<std::string>& files);
// A hero not loaded outweighs a calculation that stopped.
int groupExitCode(const std::vector<GroupHero>& group);
std::vector<kld::print::GroupMember> members(const std::vector<GroupHero>& group);
int groupCommand(const Arguments& args);

// fassungen (cmd_versions.cpp)
extern const char* const kVersionsUsage;
extern const char* const kVersionsHelp;
// The version to bring back with --nr and -o; none for a list.
struct VersionPick {
    size_t number = 0;
    std::string output;
};

std::optional<VersionPick> versionPick(const Arguments& args);
int versionsCommand(const Arguments& args, const std::optional<VersionPick>& pick);

} // namespace kldsheet
