// kldsheet show: a hero file loaded as "&Laden" loads it and calculated as
// "Berechnen" calculates it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <regex>

#include "tests/tools/kldsheet_run.h"
#include "../param_print.h"

namespace {

using kldtest::heroRecords;
using kldtest::parseJson;
using kldtest::recordBytes;
using kldtest::runKldsheet;
using kldtest::ScratchDir;

// The keys of all 25 value panels, used where every panel is expected to be empty; a new panel has
// to be added here and to each row of kExamples.
const char* const kPanelNames[] = {"stk",  "insk", "tragk", "kfk",  "zpk",  "rz1k", "rz2k", "rz3k", "rz4k",
                                   "vipk", "kappk", "awk",  "vwk",  "kapk", "bek",  "giwk", "zapk", "mkzk",
                                   "bspk", "kkbk", "vw2k",  "mawk", "gewk", "geldk", "bazpk"};

// A value that is missing or not a string becomes "", so where an empty text is a valid result the
// presence of the key needs a check of its own.
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// The three worked examples of the calculation.
struct Example {
    const char* name;
    // Record number to value; heroRecords supplies the records that are not listed.
    std::map<int, int32_t> records;
    const char* className;
    bool zak;
    std::map<std::string, std::string> panels; // all 25 value panels afterwards
    int figc;                                  // figure afterwards
    const char* bzpk;                          // ZP bonus afterwards
};

// The map comes in by value and is filled up: allBase(20, {{7, 30}}) gives 20 for records 0 to 6,
// the seven attributes, and 30 for record 7. An entry for 0 to 6 in the argument would be
// overwritten.
std::map<int, int32_t> allBase(int32_t v, std::map<int, int32_t> more)
{
    for (int i = 0; i < 7; ++i) more[i] = v;
    return more;
}

// An empty panel text differs from "0". The Amazone, without ZAK, has empty zapk and mkzk; the
// Barde has an empty zpk and his 60 in bazpk, which is empty for the other two. The Magier is the
// row whose ZP bonus changes in the calculation, from 0 to 1.
const Example kExamples[] = {
    {"AmazoneOnStartSheet",
     {{31, 1}, {30, 180}, {28, 1}},
     "Amazone", false,
     {{"stk", "12"}, {"insk", "0"}, {"tragk", "13"}, {"kfk", "11"}, {"zpk", "0"}, {"rz1k", "0"}, {"rz2k", "0"},
      {"rz3k", "0"}, {"rz4k", "0"}, {"vipk", "49"}, {"kappk", "120"}, {"awk", "10"}, {"vwk", "0"},
      {"kapk", "500"}, {"bek", "0"}, {"giwk", "12"}, {"zapk", ""}, {"mkzk", ""}, {"bspk", "0"}, {"kkbk", "0"},
      {"vw2k", "0"}, {"mawk", "1"}, {"gewk", "75"}, {"geldk", "-50"}, {"bazpk", ""}},
     1, "0"},
    {"MagierAllTwentyWithZt30",
     allBase(20, {{7, 30}, {30, 180}, {31, 27}, {29, 1}, {28, 3}}),
     "Magier", true,
     {{"stk", "20"}, {"insk", "2"}, {"tragk", "29"}, {"kfk", "22"}, {"zpk", "31"}, {"rz1k", "15"}, {"rz2k", "15"},
      {"rz3k", "15"}, {"rz4k", "15"}, {"vipk", "65"}, {"kappk", "200"}, {"awk", "16"}, {"vwk", "6"},
      {"kapk", "1100"}, {"bek", "1"}, {"giwk", "23"}, {"zapk", "660"}, {"mkzk", "50"}, {"bspk", "3"},
      {"kkbk", "2"}, {"vw2k", "3"}, {"mawk", "1"}, {"gewk", "75"}, {"geldk", "100"}, {"bazpk", ""}},
     1, "1"},
    {"BardeAllThirty",
     allBase(30, {{7, 10}, {23, 50}, {30, 200}, {31, 3}, {29, 0}, {28, 6}}),
     "Barde", true,
     {{"stk", "30"}, {"insk", "12"}, {"tragk", "49"}, {"kfk", "26"}, {"zpk", ""}, {"rz1k", "90"}, {"rz2k", "65"},
      {"rz3k", "65"}, {"rz4k", "65"}, {"vipk", "135"}, {"kappk", "300"}, {"awk", "24"}, {"vwk", "15"},
      {"kapk", "1950"}, {"bek", "5"}, {"giwk", "47"}, {"zapk", "1170"}, {"mkzk", "40"}, {"bspk", "8"},
      {"kkbk", "7"}, {"vw2k", "12"}, {"mawk", "3"}, {"gewk", "106"}, {"geldk", "1000"}, {"bazpk", "60"}},
     2, "0"},
};

class ShowWorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(ShowWorkedExample, JsonHoldsTheLoadAndTheCalculation)
{
    const Example& ex = GetParam();
    ScratchDir dir;
    // The records are kept because they serve twice, as the content of the file and as the values
    // expected back from the JSON.
    const auto records = heroRecords(ex.records);
    const std::string file = dir.write("held.kld", recordBytes(records));

    const auto r = runKldsheet({"show", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject o = parseJson(r.out);
    ASSERT_FALSE(o.isEmpty()) << r.out;

    const QJsonArray rec = o["records"].toArray();
    ASSERT_EQ(rec.size(), 37);
    // "records" repeats the file's raw numbers, so this checks the reading apart from how the
    // controls present them.
    for (int i = 0; i < 37; ++i) EXPECT_EQ(rec[i].toInt(), records[static_cast<size_t>(i)]) << "record " << i;

    const QJsonObject controls = o["controls"].toObject();
    // Record 31 is the class index itself, without an offset: 27 selects "Magier", 3 selects
    // "Barde".
    EXPECT_EQ(controls["heldtk"].toObject()["index"].toInt(), records[31]);
    EXPECT_EQ(str(controls["heldtk"].toObject()["text"]), ex.className);
    EXPECT_EQ(str(controls["aussk"]), std::to_string(records[0]));
    EXPECT_EQ(str(controls["grok"]), std::to_string(records[30]));
    // "controls" is the state after loading and "calc" the state after calculating, so the Magier
    // shows 0 here and 1 in calc["bzpk"] further down.
    EXPECT_EQ(str(controls["bzpk"]), "0") << "the load shows the file's ZP bonus";
    EXPECT_EQ(o["zak"].toBool(), ex.zak);
    EXPECT_EQ(str(o["zakon"]), ex.zak ? "ZAK" : "KEIN ZAK");

    const QJsonObject calc = o["calc"].toObject();
    // A null message marks a calculation that ran to its end; one that stops puts its text here.
    EXPECT_TRUE(calc["message"].isNull());
    const QJsonObject panels = calc["panels"].toObject();
    // The count together with the lookups below pins the exact set: each row lists 25 different
    // names, so no additional panel can go unnoticed.
    EXPECT_EQ(panels.size(), 25);
    for (const auto& [name, text] : ex.panels) {
        // A missing panel would read as "" and so pass for one that is expected to be empty, such
        // as zapk of the Amazone.
        ASSERT_TRUE(panels.contains(QString::fromStdString(name))) << name;
        EXPECT_EQ(str(panels[QString::fromStdString(name)]), text) << name;
    }
    EXPECT_EQ(calc["figc"].toInt(), ex.figc);
    EXPECT_EQ(str(calc["bzpk"]), ex.bzpk);
    // No held.tkl lies beside the character file, and without talent values the entry is null, not
    // an empty array.
    EXPECT_TRUE(o["talents"].isNull());
}

// It has to be in the namespace of Example for GoogleTest to find it, and gives a readable row in
// a failure message in place of a byte dump.
void PrintTo(const Example& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Calculation, ShowWorkedExample, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowJson, ListsEveryEntryFieldAndChoiceList)
{
    ScratchDir dir;
    const std::string file = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const auto r = runKldsheet({"show", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject controls = parseJson(r.out)["controls"].toObject();
    // These 33 entry fields and the 4 choice lists below make 37, as many as the file has records.
    // Entry fields must be strings, even where they hold numbers.
    for (const char* name : {"aussk", "klk", "weik", "takk", "auk", "kkk", "gek", "ztk", "bbek", "grok", "brz1k",
                             "brz2k", "brz3k", "brz4k", "bmkzk", "bstk", "bzpk", "binsk", "bbspk", "barz1k",
                             "barz2k", "bkkbk", "bvipk", "bkappk", "bawk", "bvwk", "barz3k", "barz4k", "bkfk",
                             "bzapk", "bgewk", "bgeldk", "biwk"})
        EXPECT_TRUE(controls[QLatin1String(name)].isString()) << name;
    for (const char* name : {"gesk", "schik", "figc", "heldtk"}) {
        const QJsonObject choice = controls[QLatin1String(name)].toObject();
        EXPECT_TRUE(choice["index"].isDouble() && choice["text"].isString()) << name;
    }
    // No Schicht in the file: the start sheet's text stays, without a selection.
    EXPECT_EQ(controls["schik"].toObject()["index"].toInt(), -1);
    // Index and text are independent here: an index of -1 does not mean that the text is empty.
    EXPECT_EQ(str(controls["schik"].toObject()["text"]), "niederes Volk");
    EXPECT_EQ(str(controls["gesk"].toObject()["text"]), "männlich");
}

TEST(ShowJson, TalentValuesComeFromTheFileBeside)
{
    ScratchDir dir;
    const std::string file = dir.write("Ritter.kld", recordBytes(heroRecords({{31, 32}})));
    std::string talents;
    // The values run from 0 to 245. From i = 26 on, with 130, they no longer fit a signed byte, so
    // the test also makes sure that the bytes are read as unsigned.
    for (int i = 0; i < 50; ++i) talents += static_cast<char>(i * 5);
    // Bytes after the fiftieth are passed over without an error, whereas a file of 49 bytes is
    // one, as ShortTalentValuesFile shows.
    talents += "ignored";
    dir.write("Ritter.tkl", talents);

    const auto r = runKldsheet({"show", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray values = parseJson(r.out)["talents"].toArray();
    ASSERT_EQ(values.size(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(values[i].toInt(), i * 5) << "talent " << i + 1;
}

// A calculation that stops: the message of its box, exit 1, and in the JSON the
// panels as the stopped calculation left them.
struct Stop {
    const char* name;
    std::map<int, int32_t> records;
    // The same text is expected on standard output, on standard error and in the JSON.
    const char* message;
};

// The limits are tested from just outside: 11 and 31 around the allowed 12 to 30, and 41 after the
// last class, 40. The attribute rows name class 1 because without a class the calculation would
// stop with the other message.
const Stop kStops[] = {
    {"NoClass", {{31, -1}}, "Eingabe erwartet!"},
    {"ClassOutsideTheList", {{31, 41}}, "Eingabe erwartet!"},
    {"AttributeBelowTwelve", {{31, 1}, {4, 11}}, "Werte zwischen 12 bis 30 erwartet!"},
    {"AttributeAboveThirty", {{31, 1}, {6, 31}}, "Werte zwischen 12 bis 30 erwartet!"},
};

class ShowStops : public ::testing::TestWithParam<Stop> {};

TEST_P(ShowStops, PrintsTheMessageAndExitsWithOne)
{
    ScratchDir dir;
    const std::string file = dir.write("held.kld", recordBytes(heroRecords(GetParam().records)));

    const auto text = runKldsheet({"show", file});
    EXPECT_EQ(text.code, 1);
    EXPECT_NE(text.out.find(GetParam().message), std::string::npos) << text.out;
    EXPECT_NE(text.err.find(GetParam().message), std::string::npos) << text.err;

    // The JSON is complete even when the exit code is 1, so a caller can read the message from it.
    const auto json = runKldsheet({"show", file, "--json"});
    EXPECT_EQ(json.code, 1);
    const QJsonObject calc = parseJson(json.out)["calc"].toObject();
    EXPECT_EQ(str(calc["message"]), GetParam().message);
    const QJsonObject panels = calc["panels"].toObject();
    // A stopped calculation leaves no panel with a text, not even those that do not depend on the
    // wrong entry.
    for (const char* name : kPanelNames) EXPECT_EQ(str(panels[QLatin1String(name)]), "") << name;
}

void PrintTo(const Stop& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Calculation, ShowStops, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that cannot be read: exit 3 with the program's input/output text.
struct FileFault {
    const char* name;
    // An empty string is a file that exists with no bytes, which is why a missing file needs the
    // marker "-".
    std::string kld;                  // bytes of the character file; "-" for none, "/" for a folder
    std::string tkl;                  // bytes of the talent values file; "-" for none
    const char* text;
    const char* culprit;              // the file named in the message
};

// The first row keeps 100 of 148 bytes, so the data ends after 25 whole records. The last one has
// a complete character file but one talent byte too few, and the message must then name held.tkl.
// The table is built before main starts, so heroRecords and recordBytes already run at that time.
const FileFault kFileFaults[] = {
    {"ShortCharacterFile", recordBytes(heroRecords({{31, 1}})).substr(0, 100), "-",
     "Versuch hinter dem Dateiende zu lesen", "held.kld"},
    {"EmptyCharacterFile", "", "-", "Versuch hinter dem Dateiende zu lesen", "held.kld"},
    {"MissingCharacterFile", "-", "-", "Datei nicht gefunden", "held.kld"},
    {"FolderInsteadOfFile", "/", "-", "Dateizugriff verweigert", "held.kld"},
    {"ShortTalentValuesFile", recordBytes(heroRecords({{31, 1}})), std::string(49, '\1'),
     "Versuch hinter dem Dateiende zu lesen", "held.tkl"},
};

class ShowFileFault : public ::testing::TestWithParam<FileFault> {};

TEST_P(ShowFileFault, ExitsWithThreeAndTheIoText)
{
    const FileFault& f = GetParam();
    ScratchDir dir;
    // Only the path is formed here, since some rows want no file, or a folder, in that place.
    const std::string file = dir.path("held.kld");
    if (f.kld == "/") std::filesystem::create_directory(file);
    else if (f.kld != "-") dir.write("held.kld", f.kld);
    if (f.tkl != "-") dir.write("held.tkl", f.tkl);

    // The fault must be reported alike in both output forms: the message goes to standard error
    // with --json too.
    for (bool json : {false, true}) {
        std::vector<std::string> args = {"show", file};
        if (json) args.push_back("--json");
        const auto r = runKldsheet(args);
        EXPECT_EQ(r.code, 3) << r.out;
        EXPECT_NE(r.err.find(f.text), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(f.culprit), std::string::npos) << r.err;
    }
}

void PrintTo(const FileFault& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Files, ShowFileFault, ::testing::ValuesIn(kFileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowText, PrintsClassCaptionsAndValues)
{
    ScratchDir dir;
    const std::string file =
        dir.write("barde.kld", recordBytes(heroRecords(allBase(30, {{7, 10}, {23, 50}, {30, 200}, {31, 3}, {29, 0},
                                                                     {28, 6}}))));
    const auto r = runKldsheet({"show", file});
    ASSERT_EQ(r.code, 0) << r.err;
    // The line breaks belong to the expected text, so the class and its comment must stand on
    // consecutive lines.
    EXPECT_NE(r.out.find("Klasse des Helden: Barde (ZAK)\nKommentar: ein \"wahnsinniger\" (;-) ) Sänger...\n"),
              std::string::npos)
        << r.out;
    // The patterns are regular expressions in which " +" means one or more blanks and not a plus
    // sign, so column widths may change. "RZ" takes its four numbers from the panels rz1k to rz4k,
    // while "Anfangs RZ" shows the 50 given in record 23.
    for (const char* pattern : {"Barde ZP +60", "Figur +Breit", "Schicht +Hochadel", "Geld +1000", "Gewicht +106",
                                "Grund IW +47", "RZ +90 +65 +65 +65", "Anfangs RZ +50 +0 +0 +0", "AUSS +30"})
        EXPECT_TRUE(std::regex_search(r.out, std::regex(pattern))) << pattern << "\n" << r.out;
}

// Where the talent names come from: the list given, else the list the program
// finds (the working folder's, else the data folder of the program: the source
// tree's for a kldsheet in its build folder, share/kld-zurez beside an
// installed one), else numbered names.
enum class Copy {
    Built,      // kldsheet as built, in the build folder
    Installed,  // a copy in games/ with a talent list in ../share/kld-zurez/dats
    Bare,       // a copy outside the build folder with no data folder
};

struct NamesSource {
    const char* name;
    bool explicitList;  // --talents with a list of its own
    bool listInWorkDir; // dats/talente.txt in the working folder
    Copy program;
    // Texts that must appear in the output, either names from the list in use or the numbered
    // names that fill it up.
    std::vector<std::string> expected;
    // Texts that must not appear, which shows that a list of lower rank was not used or mixed in.
    // The default lets a row leave it out.
    std::vector<std::string> absent = {};
};

// A short list names only what it holds, and the rest is numbered. The given list has one group
// and two talents, so "Gruppe 2" and "Talent 50" still appear; with the single talent "Fechten"
// the numbering begins at "Talent 2". For the shipped list the absent "Talent 1" also rules out
// "Talent 10" to "Talent 19", as the search looks for a part of the text.
const NamesSource kNamesSources[] = {
    {"GivenList", true, false, Copy::Built, {"Erste Gruppe", "Äxte schärfen", "Fliegenfischen", "Gruppe 2", "Talent 50"}},
    {"GivenListWinsOverEveryFolder", true, true, Copy::Installed, {"Erste Gruppe", "Äxte schärfen"},
     {"Arbeitsordner", "Datenordner"}},
    {"ListInWorkingFolder", false, true, Copy::Built, {"Arbeitsordner", "Fechten", "Talent 3"}, {"Kampftalente"}},
    {"WorkingFolderBeforeTheDataFolder", false, true, Copy::Installed, {"Arbeitsordner"}, {"Datenordner"}},
    {"ShippedListFromTheSourceTree", false, false, Copy::Built,
     {"Kampftalente", "Schwertkampf", "Handwerkstalente", "Musizieren"}, {"Talent 1", "Gruppe 1"}},
    {"ListBesideTheInstalledProgram", false, false, Copy::Installed, {"Datenordner", "Zweitwaffe", "Talent 2"},
     {"Kampftalente", "Gruppe 1"}},
    {"NoList", false, false, Copy::Bare, {"Gruppe 1", "Talent 1", "Talent 50"}, {"Kampftalente"}},
};

class ShowTalentNames : public ::testing::TestWithParam<NamesSource> {};

TEST_P(ShowTalentNames, NameTheTalents)
{
    const NamesSource& s = GetParam();
    ScratchDir dir;
    const std::string file = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    // Left empty for Copy::Built, which makes runKldsheet start the program from the build folder.
    std::string program;
    if (s.program != Copy::Built) {
        // A copy of kldsheet outside the build folder, where an installation keeps it.
        std::filesystem::create_directories(dir.path("usr/games"));
        // The location decides the result: from here the source tree's list is not found, and
        // ../share/kld-zurez leads to usr/share/kld-zurez inside the scratch folder.
        program = dir.path("usr/games/kldsheet");
        std::filesystem::copy_file(KLDSHEET_PATH, program);
    }
    if (s.program == Copy::Installed) {
        std::filesystem::create_directories(dir.path("usr/share/kld-zurez/dats"));
        // The 2 in the head line counts the group line and the talent line. "Datenordner" occurs
        // in no other list of this test, so the output tells which one was read.
        dir.write("usr/share/kld-zurez/dats/talente.txt", "#2\r\n*Datenordner\r\nZweitwaffe\r\n");
    }
    // The hero's folder, run in with or without a list of its own.
    std::filesystem::create_directories(dir.path("work/dats"));
    if (s.listInWorkDir) dir.write("work/dats/talente.txt", "#2\r\n*Arbeitsordner\r\nFechten\r\n");
    std::vector<std::string> args = {"show", file};
    // The list is written while the arguments are being put together, as dir.write returns the
    // path of the new file.
    if (s.explicitList)
        args.insert(args.end(), {"--talents", dir.write("eigene.txt", "#3\r\n*Erste Gruppe\r\nÄxte schärfen\r\nFliegenfischen\r\n")});

    // The program runs in "work", whose dats folder always exists but may be empty. An empty one
    // must not end the search for a list.
    const auto r = runKldsheet(args, dir.path("work"), false, program);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& name : s.expected) EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
    for (const std::string& name : s.absent) EXPECT_EQ(r.out.find(name), std::string::npos) << name << "\n" << r.out;
}

void PrintTo(const NamesSource& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Talents, ShowTalentNames, ::testing::ValuesIn(kNamesSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike an unreadable character file, which gives 3, this leaves the exit code at 0: the hero is
// still shown, with the fault on standard error. "Talent 1" shows that numbered names step in and
// not the shipped list, for which that text is expected to be absent.
TEST(ShowTalentNames, AGivenListThatCannotBeReadIsReported)
{
    ScratchDir dir;
    const std::string file = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const auto r = runKldsheet({"show", file, "--talents", dir.path("fehlt.txt")});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("Datei nicht gefunden"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Talent 1"), std::string::npos);
}

} // namespace
