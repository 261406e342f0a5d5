// kldsheet roll: heroes rolled as "Werte..." rolls them, optionally saved.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <filesystem>
#include <set>

#include "tests/tools/kldsheet_run.h"
#include "../param_print.h"

namespace {

using kldtest::lines;
using kldtest::parseJson;
using kldtest::runKldsheet;
using kldtest::ScratchDir;

// Keys of the seven attributes in the JSON "controls" object; the range test below runs over all
// of them.
const char* const kAttributes[] = {"aussk", "klk", "weik", "takk", "auk", "kkk", "gek"};

// Entry fields are strings in the JSON, hence the detour through text. A missing key or text that
// is no number yields 0, which lies below the 12 expected of an attribute.
int number(const QJsonObject& controls, const char* name) { return controls[QLatin1String(name)].toString().toInt(); }
// Choice lists are objects with an index and a text; an index of -1 means that nothing is
// selected.
int index(const QJsonObject& controls, const char* name) { return controls[QLatin1String(name)].toObject()["index"].toInt(); }

// With --json each output line is one complete hero. Only its "controls" part is kept, in rolling
// order; tests that need "zakon" or "saved" parse the lines themselves.
std::vector<QJsonObject> rolls(const std::string& out)
{
    std::vector<QJsonObject> result;
    for (const std::string& line : lines(out)) result.push_back(parseJson(line)["controls"].toObject());
    return result;
}

TEST(RollSeed, TheSameSeedRollsTheSameHeroes)
{
    for (const char* format : {"--json", ""}) {
        std::vector<std::string> args = {"roll", "--count", "25", "--seed", "4711"};
        // The empty string stands for the plain text output and must not be passed on as an
        // argument of its own.
        if (*format) args.push_back(format);
        const auto first = runKldsheet(args);
        const auto second = runKldsheet(args);
        ASSERT_EQ(first.code, 0) << first.err;
        EXPECT_EQ(lines(first.out).size(), 25u);
        // The whole output is compared, so the order of the heroes and the formatting have to
        // repeat as well.
        EXPECT_EQ(first.out, second.out) << format;
    }
}

TEST(RollSeed, AnotherSeedRollsOtherHeroes)
{
    // Both seeds are fixed, so the comparison comes out the same on every run and does not hang on
    // chance.
    const auto a = runKldsheet({"roll", "--count", "25", "--seed", "1", "--json"});
    const auto b = runKldsheet({"roll", "--count", "25", "--seed", "2", "--json"});
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    EXPECT_NE(a.out, b.out);
}

// 100000 heroes is the most one call rolls (100001 is a wrong call).
TEST(RollCount, TheLimitItselfIsAllowed)
{
    const auto r = runKldsheet({"roll", "--count", "100000", "--seed", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 100000u);
}

// The fixed seed makes "every value occurs" repeatable. The 2000 heroes give 14000 attribute
// values for 8 possible results, and 2000 classes for 40.
TEST(RollRanges, AttributesAndClassesOverManyRolls)
{
    const auto r = runKldsheet({"roll", "--count", "2000", "--seed", "99", "--class", "ja", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto all = rolls(r.out);
    // This has to stop the test on a wrong count: with no heroes the sets stay empty, and reading
    // their first and last elements below would be undefined.
    ASSERT_EQ(all.size(), 2000u);
    std::set<int> classes;
    // One set serves all seven attributes, so the check below says that each value turns up
    // somewhere, not that it does so for each attribute.
    std::set<int> attributeValues;
    for (const QJsonObject& c : all) {
        for (const char* a : kAttributes) {
            EXPECT_GE(number(c, a), 12) << a;
            EXPECT_LE(number(c, a), 19) << a;
            attributeValues.insert(number(c, a));
        }
        classes.insert(index(c, "heldtk"));
    }
    EXPECT_EQ(attributeValues.size(), 8u) << "every value from 12 to 19 occurs";
    // Forty different whole numbers with smallest 0 and largest 39 can only be the full range, so
    // these three checks together leave no gap. The set is sorted, which makes begin and rbegin
    // its ends.
    EXPECT_EQ(classes.size(), 40u) << "every class from 0 to 39 occurs";
    EXPECT_EQ(*classes.begin(), 0);
    EXPECT_EQ(*classes.rbegin(), 39) << "\"Zwerg (Nomaden~)\" (40) is never rolled";
}

TEST(RollRanges, WithoutClassNoClassIsChosen)
{
    const auto r = runKldsheet({"roll", "--count", "200", "--seed", "5", "--class", "nein", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The lines are parsed here instead of through rolls() because "zakon" lies outside
    // "controls".
    for (const std::string& line : lines(r.out)) {
        const QJsonObject o = parseJson(line);
        const QJsonObject c = o["controls"].toObject();
        EXPECT_EQ(index(c, "heldtk"), -1);
        EXPECT_EQ(c["heldtk"].toObject()["text"].toString(), QStringLiteral("Klasse"));
        EXPECT_EQ(o["zakon"].toString(), QStringLiteral("KEIN ZAK"));
        EXPECT_EQ(number(c, "ztk"), 0);
    }
}

struct GenderCase {
    const char* name;
    const char* option;
    // Expected index in the choice list, -1 when no gender is selected.
    int gesk;
    // Both bounds are inclusive, and for the height each of them must also occur in the sample;
    // the weight bonus is only held within its bounds.
    int minHeight, maxHeight; // grok
    int minWeight, maxWeight; // bgewk
};

const GenderCase kGenders[] = {
    {"Male", "männlich", 0, 167, 205, 1, 12},
    {"Female", "weiblich", 1, 157, 195, 1, 6},
    // No gender entry: no draws, the fields show the working values of a fresh start.
    {"None", "keins", -1, 0, 0, 0, 0},
};

class RollGender : public ::testing::TestWithParam<GenderCase> {};

TEST_P(RollGender, SetsHeightAndWeightBonusRanges)
{
    const GenderCase& g = GetParam();
    const auto r = runKldsheet({"roll", "--count", "500", "--seed", "8", "--gender", g.option, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<int> heights;
    for (const QJsonObject& c : rolls(r.out)) {
        EXPECT_EQ(index(c, "gesk"), g.gesk);
        EXPECT_GE(number(c, "grok"), g.minHeight);
        EXPECT_LE(number(c, "grok"), g.maxHeight);
        EXPECT_GE(number(c, "bgewk"), g.minWeight);
        EXPECT_LE(number(c, "bgewk"), g.maxWeight);
        heights.insert(number(c, "grok"));
    }
    // For "None" both bounds are 0, so the two lookups ask for the same value.
    EXPECT_TRUE(heights.count(g.minHeight) && heights.count(g.maxHeight)) << "both ends occur";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GenderCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const GenderCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// Test names may hold only ASCII letters, digits and underscores, so the row's name is used and
// not its option, which can contain an umlaut.
INSTANTIATE_TEST_SUITE_P(Options, RollGender, ::testing::ValuesIn(kGenders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RollSave, SavedHeroesLoadBackAsRolled)
{
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    // The folder has to exist beforehand: AMissingFolderIsAFileError shows that a save into a
    // missing one fails.
    std::filesystem::create_directory(folder);
    const auto r = runKldsheet({"roll", "--count", "12", "--seed", "23", "--json", "--save", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 12u);
    for (size_t i = 0; i < out.size(); ++i) {
        const QJsonObject rolled = parseJson(out[i]);
        char name[32];
        // File numbers start at 1 and are padded to three digits, so the first hero is
        // held-001.kld and the twelfth held-012.kld.
        std::snprintf(name, sizeof name, "held-%03zu.kld", i + 1);
        const std::string file = folder + "/" + name;
        EXPECT_EQ(rolled["saved"].toString().toStdString(), file);
        // 37 records of 4 bytes each make 148.
        ASSERT_EQ(std::filesystem::file_size(file), 148u) << file;

        const auto shown = runKldsheet({"show", file, "--json"});
        ASSERT_EQ(shown.code, 0) << shown.err;
        const QJsonObject loaded = parseJson(shown.out)["controls"].toObject();
        const QJsonObject rolledControls = rolled["controls"].toObject();
        // Every rolled field is looked up in the loaded hero. A key missing there gives an
        // undefined value, which equals no rolled one, and choice lists are compared with both
        // index and text.
        for (auto it = rolledControls.begin(); it != rolledControls.end(); ++it) {
            // The file holds the sheet after "Berechnen", which may set the ZP bonus to 1.
            if (it.key() == QLatin1String("bzpk")) continue;
            EXPECT_EQ(loaded[it.key()], it.value()) << name << " " << it.key().toStdString();
        }
    }
}

// A hero without a class cannot be calculated, so not saved: said before
// anything is rolled, as a wrong call. Without --save such heroes are rolled.
TEST(RollSave, WithoutClassIsRefusedBeforeRolling)
{
    ScratchDir dir;
    const std::string folder = dir.path("helden");
    std::filesystem::create_directory(folder);
    // Both orders of the same options must be refused, so the check cannot depend on which of the
    // two is read first.
    for (const char* order : {"class first", "save first"}) {
        const auto r = std::string(order) == "class first"
                           ? runKldsheet({"roll", "--count", "3", "--class", "nein", "--save", folder})
                           : runKldsheet({"roll", "--save", folder, "--count", "3", "--class", "nein"});
        EXPECT_EQ(r.code, 2) << order;
        EXPECT_NE(r.err.find("ein Held ohne Klasse lässt sich nicht berechnen und darum nicht speichern"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << "nothing is rolled";
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    const auto unsaved = runKldsheet({"roll", "--count", "3", "--class", "nein"});
    EXPECT_EQ(unsaved.code, 0) << unsaved.err;
    EXPECT_EQ(lines(unsaved.out).size(), 3u);
}

TEST(RollSave, AMissingFolderIsAFileError)
{
    ScratchDir dir;
    // A valid call whose target is missing gives 3, the code for file errors, as opposed to 2 for
    // the wrong call above.
    const auto r = runKldsheet({"roll", "--save", dir.path("fehlt")});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Ungültiger Dateiname"), std::string::npos) << r.err;
}

} // namespace
