// kldsheet diff, gruppe and pdf -o over a small group: Alrik with a class,
// Bork without one (his calculation stops), Cyra with talent values, and
// Dorn, whose file is too short to load, and Bert, a Barde, whose ZP stand
// under "Barde ZP".
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <regex>

#include "tests/tools/kldsheet_run.h"

namespace {

using kldtest::heroRecords;
using kldtest::lines;
using kldtest::recordBytes;
using kldtest::runKldsheet;
using kldtest::runTool;
using kldtest::ScratchDir;

// The fixture shared by the diff, gruppe and pdf tests. SetUp fills one scratch folder with the
// same heroes, and run() starts kldsheet inside it, so bare file names work as arguments and short
// names appear in the messages. The expected rows in the tables below come from these exact
// records: changing a hero here means changing the rows that name him.
class Group : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pairs override single records by index: 31 is the class by its place in the list (1
        // gives Amazone, 3 Barde, 27 Magier), 28 the Schicht (1 gives niederes Volk). What is not
        // overridden keeps the default of heroRecords, which shows up as 12 in the attribute
        // columns.
        dir.write("Alrik.kld", recordBytes(heroRecords({{31, 1}, {28, 1}})));
        dir.write("Bork.kld", recordBytes(heroRecords()));
        // Alrik with one bonus more, and a hero of the list's first class.
        dir.write("Arne.kld", recordBytes(heroRecords({{31, 1}, {28, 1}, {9, 1}})));
        // Class index 0 is a real class, which must not be mistaken for no class chosen as with
        // Bork.
        dir.write("Erik.kld", recordBytes(heroRecords({{31, 0}, {28, 1}})));
        // Records 1 and 6 are KL and GE. With 14 and 15 and no bonus they give the 29 expected
        // under "Barde ZP".
        dir.write("Bert.kld", recordBytes(heroRecords({{31, 3}, {28, 1}, {1, 14}, {6, 15}})));
        std::map<int, int32_t> cyra = {{7, 30}, {31, 27}, {28, 3}};
        // Records 0 to 6 are the seven attributes AUSS to GE, so Cyra differs from the others in
        // each of them.
        for (int i = 0; i < 7; ++i) cyra[i] = 20;
        dir.write("Cyra.kld", recordBytes(heroRecords(cyra)));
        std::string talents;
        // One byte per talent, talent n with the value n. A value read from the wrong place is
        // therefore visible: talent 50 must show 50.
        for (int i = 0; i < 50; ++i) talents += static_cast<char>(i + 1);
        dir.write("Cyra.tkl", talents);
        // Cut to 100 bytes, so that reading the records runs past the end of the file and loading
        // fails.
        dir.write("Dorn.kld", recordBytes(heroRecords()).substr(0, 100));
        std::filesystem::create_directory(dir.path("dats"));
        // The list names far fewer talents than the 50 that have values. Those beyond it are
        // labelled by their number, hence "Talent 50" in the diff tests.
        dir.write("dats/talente.txt", "#3\r\n*Kampf\r\nSchwertkampf\r\nÄxte schärfen\r\n");
    }

    // Runs kldsheet in the group's folder, the heroes named without a folder.
    kldtest::RunResult run(const std::vector<std::string>& args) { return runKldsheet(args, dir.path("")); }

    // Protected, not private, because derived tests put further files and folders into it before
    // they call run().
    ScratchDir dir;
};

// A line of the output: the cells apart only by blanks.
bool hasRow(const std::string& out, const std::vector<std::string>& cells)
{
    // The row must start at the beginning of a line, so a label inside another row does not count
    // as found.
    std::string pattern = "(^|\n)";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) pattern += " +";
        // Cells are literal text, so regex characters in them are escaped: "VIP (Sonstige Werte)"
        // becomes "VIP \(Sonstige Werte\)". In the replacement "$&" stands for the matched
        // character, and the backslash goes before it.
        pattern += std::regex_replace(cells[i], std::regex(R"([.+()|*?^$\[\]])"), R"(\$&)");
    }
    // A blank may follow the last cell, so the leading cells of a longer row are enough: "Alrik",
    // "Amazone", "12" finds his whole line. For the same reason the single label "Talent:" finds a
    // line of whichever talent, which the absent lists rely on.
    return std::regex_search(out, std::regex(pattern + "( |\n|$)"));
}

// One pair of heroes for diff. The exit code is 0 for no difference, 1 for differences and 3 when
// a file cannot be loaded.
struct DiffCase {
    const char* name;
    // The files only; the test puts "diff" in front and later adds "--json".
    std::vector<std::string> args;
    int code;
    std::vector<std::vector<std::string>> rows; // lines that must be there
    std::vector<std::string> absent;            // labels that must not be there
};

// The rows name only some of the differences. That the text holds no others than the JSON output
// is checked by the line count at the end of the test.
const DiffCase kDiffs[] = {
    {"SameHeroPrintsNothing", {"Alrik.kld", "Alrik.kld"}, 0, {}, {}},
    {"ClassAndValues",
     {"Alrik.kld", "Cyra.kld"},
     1,
     {{"Wert", "Alrik", "Cyra"},
      {"Klasse des Helden", "Amazone", "Magier"},
      {"ZAK-Hinweis", "KEIN ZAK", "ZAK"},
      {"AUSS", "12", "20"},
      {"ZT", "0", "30"},
      {"VIP (Sonstige Werte)", "49", "65"},
      {"ZP (Boni / Anfangswerte)", "0", "1"},
      {"MKZ (Sonstige Werte)", "(leer)", "50"},
      {"Schicht", "niederes Volk", "untere Mittelschicht"},
      {"Geld (Familie)", "-50", "100"},
      // Only Cyra has talent values: one line, not one per talent.
      {"Talentwerte", "(keine)", "gespeichert"}},
     {"Figur", "Größe", "Geschl.", "Gewicht (Boni / Anfangswerte)", "Talent: Schwertkampf", "Talent: Talent 50"}},
    {"TalentValuesOnTheFirstSideOnly",
     {"Cyra.kld", "Alrik.kld"},
     1,
     {{"Wert", "Cyra", "Alrik"}, {"Talentwerte", "gespeichert", "(keine)"}},
     {"Talent: Schwertkampf"}},
    {"WithoutClassTheCalculationStops",
     {"Alrik.kld", "Bork.kld"},
     1,
     {{"Klasse des Helden", "Amazone", "keine"}, {"INS", "0", "(leer)"}},
     // Bork has no Schicht chosen; his sheet shows the same name as Alrik's.
     {"AUSS", "Schicht", "Talent:"}},
    {"OneValueDiffers",
     {"Alrik.kld", "Arne.kld"},
     1,
     {{"Wert", "Alrik", "Arne"}, {"MKZ (Boni / Anfangswerte)", "0", "1"}},
     {"AUSS", "Klasse des Helden", "Talent:"}},
    {"ShortFileIsAFileError", {"Alrik.kld", "Dorn.kld"}, 3, {}, {"Wert"}},
    {"MissingFileIsAFileError", {"Fehlt.kld", "Alrik.kld"}, 3, {}, {"Wert"}},
};

// Group is a plain fixture, so the parameter comes in through WithParamInterface; the later
// parameterized classes do the same.
class Diff : public Group, public ::testing::WithParamInterface<DiffCase> {};

// Runs the same pair twice, as text and as JSON. The text is compared with the table, and then the
// two outputs are checked against each other by exit code and number of differences.
TEST_P(Diff, ListsWhatDiffersWithGermanLabels)
{
    const DiffCase& c = GetParam();
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto text = run(args);
    EXPECT_EQ(text.code, c.code) << text.err;
    if (c.code == 0) {
        EXPECT_EQ(text.out, "");
    }
    for (const auto& row : c.rows) EXPECT_TRUE(hasRow(text.out, row)) << row[0] << "\n" << text.out;
    for (const std::string& label : c.absent) EXPECT_FALSE(hasRow(text.out, {label})) << label << "\n" << text.out;

    // JSON: one object per line and difference, the same ones.
    args.push_back("--json");
    const auto json = run(args);
    EXPECT_EQ(json.code, c.code);
    const auto jsonLines = lines(json.out);
    // After a file error there is no list of differences to count.
    if (c.code == 3) return;
    // JSON names every talent, also those only one hero has values for; the
    // text has one line for all of those.
    size_t oneSided = 0;
    for (const std::string& l : jsonLines) {
        const QJsonObject o = kldtest::parseJson(l);
        EXPECT_TRUE(o["key"].isString() && o["label"].isString()) << l;
        EXPECT_TRUE(o.contains("a") && o.contains("b")) << l;
        // A null on just one side marks a talent for which only one hero has values. An ordinary
        // empty value, such as Bork's INS, must not be null, or the check for 0 or 50 below would
        // fail.
        if (o["a"].isNull() != o["b"].isNull()) ++oneSided;
    }
    EXPECT_TRUE(oneSided == 0 || oneSided == 50) << oneSided;
    // Turns JSON lines into the expected text rows: the one-sided talents collapse into the single
    // "Talentwerte" line. With 60 JSON lines, 50 of them one-sided, the text would have 60 - 50 +
    // 1 = 11 rows.
    const size_t textRows = jsonLines.size() - oneSided + (oneSided > 0 ? 1 : 0);
    // Equal heroes print not even a header, so there the expected 1 stands for zero JSON lines
    // plus one.
    EXPECT_EQ(textRows + 1, c.code == 0 ? 1u : lines(text.out).size()) << "a header line and the differences";
}

INSTANTIATE_TEST_SUITE_P(Heroes, Diff, ::testing::ValuesIn(kDiffs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Group, DiffJsonNamesTheControlAndGivesNullForMissingTalents)
{
    const auto r = run({"diff", "Alrik.kld", "Cyra.kld", "--json"});
    const auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    // Compared as whole strings, which also fixes the order of the keys and that numbers are given
    // as strings. The class comes first and the last talent last.
    EXPECT_EQ(l.front(), R"({"key":"heldtk","label":"Klasse des Helden","a":"Amazone","b":"Magier"})");
    EXPECT_EQ(l.back(), R"({"key":"talent50","label":"Talent: Talent 50","a":null,"b":"50"})");
}

// One call of gruppe. A hero that could not be loaded (3) outweighs a stopped calculation (1) in
// the exit code, as the case with both Dorn and Bork shows.
struct GroupCase {
    const char* name;
    std::vector<std::string> heroes;
    // Must not be null: the test dereferences it and builds a std::string from it.
    const char* format; // "", "--csv" or "--json"
    int code;
    std::vector<std::vector<std::string>> rows; // text and CSV: cells of lines that must be there
};

// Name and Klasse, then 17 values, the same number the JSON test expects in "values". It has to be
// defined before kGroups, which copies it while the globals are initialized in order.
const std::vector<std::string> kHeader = {"Name", "Klasse", "AUSS", "KL", "WEI", "TAK", "AU", "KK", "GE", "INS",
                                          "VIP", "AW", "VW", "2. VW", "Anz. AW", "BE", "ZP", "Barde ZP", "Geld"};

// Takes the cells by value, so kHeader itself stays without the extra column.
std::vector<std::string> withHint(std::vector<std::string> cells)
{
    cells.push_back("Hinweis");
    return cells;
}

// An empty cell leaves only blanks in the text output, so it is left out of a row here: Bert has
// no ZP and his 29 follows BE directly. In CSV the same gap stays visible as two semicolons,
// "0;;29". Bork keeps his attributes, but his hint follows them at once because nothing was
// calculated.
const GroupCase kGroups[] = {
    {"AllCalculated", {"Alrik.kld", "Cyra.kld", "Bert.kld"}, "", 0,
     {kHeader,
      {"Bert", "Barde", "12", "14", "12", "12", "12", "12", "15", "0", "49", "10", "0", "0", "1", "0", "29", "-50"},
      {"Alrik", "Amazone", "12", "12", "12", "12", "12", "12", "12", "0", "49", "10", "0", "0", "1", "0", "0", "-50"},
      {"Cyra", "Magier", "20", "20", "20", "20", "20", "20", "20", "2", "65", "16", "6", "3", "1", "1", "31", "100"}}},
    {"StoppedCalculationIsNoted", {"Alrik.kld", "Bork.kld"}, "", 1,
     {withHint(kHeader),
      {"Bork", "keine", "12", "12", "12", "12", "12", "12", "12", "Berechnung abgebrochen: Eingabe erwartet!"}}},
    {"UnreadableHeroGetsItsErrorTheOthersStay", {"Dorn.kld", "Alrik.kld", "Bork.kld"}, "", 3,
     {{"Dorn", "nicht geladen: Versuch hinter dem Dateiende zu lesen (Dorn.kld)"},
      {"Alrik", "Amazone", "12"},
      {"Bork", "keine", "12"}}},
    {"Csv", {"Alrik.kld", "Bert.kld", "Dorn.kld"}, "--csv", 3,
     {{"Name;Klasse;AUSS;KL;WEI;TAK;AU;KK;GE;INS;VIP;AW;VW;2. VW;Anz. AW;BE;ZP;Barde ZP;Geld;Hinweis"},
      {"Alrik;Amazone;12;12;12;12;12;12;12;0;49;10;0;0;1;0;0;;-50;"},
      {"Bert;Barde;12;14;12;12;12;12;15;0;49;10;0;0;1;0;;29;-50;"},
      {"Dorn;;;;;;;;;;;;;;;;;;;nicht geladen: Versuch hinter dem Dateiende zu lesen (Dorn.kld)"}}},
    {"Json", {"Alrik.kld", "Bork.kld", "Dorn.kld", "Bert.kld"}, "--json", 3, {}},
};

class Gruppe : public Group, public ::testing::WithParamInterface<GroupCase> {};

// Text and CSV are compared with the rows of the table; the JSON case has no rows and is checked
// field by field below.
TEST_P(Gruppe, OneLinePerHero)
{
    const GroupCase& c = GetParam();
    std::vector<std::string> args = {"gruppe"};
    args.insert(args.end(), c.heroes.begin(), c.heroes.end());
    if (*c.format) args.push_back(c.format);
    const auto r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    for (const auto& row : c.rows) EXPECT_TRUE(hasRow(r.out, row)) << row[0] << "\n" << r.out;
    if (std::string(c.format) != "--json") {
        // A header and one line for each hero named, including those that could not be loaded.
        EXPECT_EQ(lines(r.out).size(), c.heroes.size() + 1) << r.out;
        return;
    }
    // The whole output is one array, unlike diff with an object per line. The indexes below follow
    // the order of heroes in the "Json" case: Alrik, Bork, Dorn, Bert.
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(a.size(), 4) << r.out;
    EXPECT_EQ(a[0]["name"].toString(), "Alrik");
    EXPECT_EQ(a[0]["class"].toString(), "Amazone");
    EXPECT_EQ(a[0]["values"]["vipk"].toString(), "49");
    EXPECT_EQ(a[0]["values"].toObject().size(), 17);
    EXPECT_EQ(a[0]["values"]["bazpk"].toString(), "");
    // A Barde's ZP: KL + GE + the ZP bonus.
    EXPECT_EQ(a[3]["class"].toString(), "Barde");
    EXPECT_EQ(a[3]["values"]["bazpk"].toString(), "29");
    EXPECT_EQ(a[3]["values"]["zpk"].toString(), "");
    // isNull() is false for a missing key, so both keys must be present with the value null.
    EXPECT_TRUE(a[0]["message"].isNull() && a[0]["error"].isNull());
    EXPECT_TRUE(a[1]["class"].isNull());
    // A stopped calculation still has its values, as empty strings, while a hero not loaded has
    // null instead of the object. Message and error come without the words the table puts before
    // them, such as "nicht geladen:".
    EXPECT_EQ(a[1]["values"]["vipk"].toString(), "");
    EXPECT_EQ(a[1]["message"].toString(), "Eingabe erwartet!");
    EXPECT_TRUE(a[2]["values"].isNull());
    EXPECT_EQ(a[2]["error"].toString(), "Versuch hinter dem Dateiende zu lesen (Dorn.kld)");
}

INSTANTIATE_TEST_SUITE_P(Heroes, Gruppe, ::testing::ValuesIn(kGroups),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder stands for its heroes (*.kld, any case), sorted by name as a reader
// sorts; files and folders mix in the order given. Talent values, other files
// and folders inside are no heroes. A folder without heroes is reported.
struct FolderCase {
    const char* name;
    std::vector<std::string> named;
    int code;
    std::vector<std::string> heroes; // the first column, in order
    const char* err;
};

// "bork" between "Alrik" and "Cyra" shows that case is ignored; by bytes he would come last. A
// hero named both by his folder and by his file is listed twice.
const FolderCase kFolders[] = {
    {"SortedByName", {"runde"}, 0, {"Alrik", "bork", "Cyra", "Eda"}, ""},
    {"MixedWithFiles", {"Erik.kld", "runde/", "Alrik.kld"}, 0, {"Erik", "Alrik", "bork", "Cyra", "Eda", "Alrik"}, ""},
    {"WithoutHeroes", {"leer", "Erik.kld"}, 3, {"Erik"}, "leer: kein Held (*.kld) in diesem Ordner"},
};

class GruppeFolders : public Group, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(GruppeFolders, ListTheirHeroesSortedByName)
{
    const std::string alrik = recordBytes(heroRecords({{31, 1}, {28, 1}}));
    // A folder whose own name ends in .kld, so the extension alone must not make it a hero. The
    // call also creates "runde" for the files below.
    std::filesystem::create_directories(dir.path("runde/Unter.kld"));
    std::filesystem::create_directories(dir.path("leer"));
    dir.write("runde/Cyra.kld", alrik);
    dir.write("runde/bork.kld", alrik);
    dir.write("runde/Eda.KLD", alrik);
    dir.write("runde/Alrik.kld", alrik);
    dir.write("runde/Alrik.tkl", std::string(50, '\1'));
    // Holds the bytes of a valid hero, so only its extension keeps it out of the list.
    dir.write("runde/Notiz.txt", alrik);
    dir.write("leer/Notiz.txt", alrik);
    const FolderCase& c = GetParam();
    std::vector<std::string> args = {"gruppe"};
    args.insert(args.end(), c.named.begin(), c.named.end());
    const auto r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    const std::vector<std::string> l = lines(r.out);
    ASSERT_EQ(l.size(), c.heroes.size() + 1) << r.out;
    for (size_t i = 0; i < c.heroes.size(); ++i) EXPECT_EQ(l[i + 1].substr(0, l[i + 1].find(' ')), c.heroes[i]) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Heroes, GruppeFolders, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The first class of the list (index 0) is a class like any other.
TEST_F(Group, JsonNamesTheFirstClassOfTheList)
{
    const auto r = run({"gruppe", "Erik.kld", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["class"].toString(), "Alchimist");
}

TEST_F(Group, TerminalColumnsAlignByCharactersAndCsvQuotes)
{
    // The name has a semicolon, quotes, blanks and two-byte letters, so it tests both the CSV
    // quoting and the column width.
    dir.write("Jörg; \"der Große\".kld", recordBytes(heroRecords({{31, 1}})));
    // A spreadsheet reads a cell that starts with "=" or "@" as a formula; the CSV is expected to
    // put an apostrophe before such names.
    dir.write("=1+1.kld", recordBytes(heroRecords({{31, 1}})));
    dir.write("@SUMME(A1).kld", recordBytes(heroRecords({{31, 1}})));
    const auto text = run({"gruppe", "Jörg; \"der Große\".kld", "Alrik.kld"});
    ASSERT_EQ(text.code, 0) << text.err;
    const auto l = lines(text.out);
    ASSERT_EQ(l.size(), 3u);
    // "Klasse" starts in the same column (in characters) on every line.
    const auto column = [](const std::string& line, const std::string& word) {
        const std::string head = line.substr(0, line.find(word));
        // Counts characters in UTF-8 by skipping continuation bytes (10xxxxxx). The name written
        // above has 19 bytes but 17 characters, so padding by bytes would shift his line by two
        // columns.
        return std::count_if(head.begin(), head.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
    };
    EXPECT_EQ(column(l[0], "Klasse"), column(l[1], "Amazone"));
    EXPECT_EQ(column(l[0], "Klasse"), column(l[2], "Amazone"));

    const auto csv = run({"gruppe", "--csv", "Jörg; \"der Große\".kld", "=1+1.kld", "@SUMME(A1).kld"});
    // The field is put in quotes and each quote inside it is doubled. The leading line break makes
    // sure that the match starts a row.
    EXPECT_NE(csv.out.find("\n\"Jörg; \"\"der Große\"\"\";Amazone;12;"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\n'=1+1;Amazone;12;"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\n'@SUMME(A1);Amazone;12;"), std::string::npos) << csv.out;
}

struct PdfCase {
    const char* name;
    // The output file must come last, because the test takes its path from args.back().
    std::vector<std::string> args;
    int code;
    // 0 means that no file may have been written.
    int pages;
    std::vector<std::vector<std::string>> overview; // rows of the first page
};

// A sheet takes two pages, and a group has the overview before them: 1 + 2 * 2 = 5 for two heroes.
// Dorn adds no pages, so the case with three names also has 5.
const PdfCase kPdfs[] = {
    {"OverviewThenEachSheet", {"Alrik.kld", "Cyra.kld", "-o", "gruppe.pdf"}, 0, 5,
     {{"Gruppenübersicht"},
      {"Name", "Klasse", "AUSS", "KL", "WEI", "TAK", "AU", "KK", "GE", "INS", "VIP", "AW", "VW", "2. VW", "Anz. AW",
       "BE", "ZP", "Barde ZP", "Geld"},
      {"Alrik", "Amazone", "12", "12", "12", "12", "12", "12", "12", "0", "49", "10", "0", "0", "1", "0", "0", "-50"},
      {"Cyra", "Magier", "20", "20", "20", "20", "20", "20", "20", "2", "65", "16", "6", "3", "1", "1", "31", "100"},
      {"2 Helden"},
      {"Seite 1 von 5"}}},
    // Counted are the heroes printed; the one not loaded is named below the table.
    {"HintsBelowTheTable", {"Bork.kld", "Dorn.kld", "Bert.kld", "-o", "gruppe.pdf"}, 3, 5,
     {{"2 Helden, 1 nicht geladen"},
      {"Bert", "Barde", "12", "14", "12", "12", "12", "12", "15", "0", "49", "10", "0", "0", "1", "0", "29", "-50"},
      {"Bork", "keine", "12"},
      {"Dorn"},
      {"Bork: Berechnung abgebrochen: Eingabe erwartet!"},
      {"Dorn: nicht geladen: Versuch hinter dem Dateiende zu lesen (Dorn.kld)"}}},
    {"OneHeroAsBefore", {"Cyra.kld", "bogen.pdf"}, 0, 2, {{"Kelderon – Heldenbogen"}, {"Cyra.kld"}}},
    {"NoHeroLoadedWritesNothing", {"Dorn.kld", "Fehlt.kld", "-o", "gruppe.pdf"}, 3, 0, {}},
};

class GroupPdf : public Group, public ::testing::WithParamInterface<PdfCase> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the group is not written, and GoogleTest does not run
        // the test body either.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
        Group::SetUp();
    }
};

TEST_P(GroupPdf, WritesTheGroupInOneFile)
{
    const PdfCase& c = GetParam();
    std::vector<std::string> args = {"pdf"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const QString pdf = QString::fromStdString(dir.path(c.args.back()));
    if (c.pages == 0) {
        EXPECT_FALSE(std::filesystem::exists(pdf.toStdString()));
        return;
    }
    const std::string info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // The line break after the number keeps 5 from matching a count such as 52.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(c.pages) + "\n"))) << info;
    // "-layout" keeps the cells of a table row on one line, which hasRow needs; "-l 1" stops after
    // the first page and "-" writes to standard output.
    const std::string first = runTool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                       QStringLiteral("-")});
    for (const auto& row : c.overview) {
        // A single text may stand anywhere on the page, also indented or beside other text.
        // Several cells must form a row from the start of a line.
        const bool found = row.size() == 1 ? first.find(row[0]) != std::string::npos : hasRow(first, row);
        EXPECT_TRUE(found) << row[0] << "\n" << first;
    }
    // Every page is numbered among all pages of the file, the last one too.
    const QString last = QString::number(c.pages);
    const std::string end = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), last,
                                                                  QStringLiteral("-l"), last, pdf, QStringLiteral("-")});
    EXPECT_NE(end.find("Seite " + std::to_string(c.pages) + " von " + std::to_string(c.pages)), std::string::npos)
        << end;
}

INSTANTIATE_TEST_SUITE_P(Heroes, GroupPdf, ::testing::ValuesIn(kPdfs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
