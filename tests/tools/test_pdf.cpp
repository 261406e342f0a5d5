// kldsheet pdf: the printable character sheet, read back with poppler's tools.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include <filesystem>
#include <regex>

#include "tests/tools/kldsheet_run.h"

namespace {

using kldtest::heroRecords;
using kldtest::recordBytes;
using kldtest::runKldsheet;
using kldtest::runTool;
using kldtest::ScratchDir;

// A talent list in the program's format, with the names the test looks for.
const char* const kTalentGroups[] = {"Kampftalente", "Körpertalente", "Gesellschaftstalente",
                               "Naturtalente", "Wissenstalente", "Handwerkstalente"};
// The names stand in talent order without group marks; kGroupSizes cuts them into groups, so
// adding or moving a name across a group border means changing that table too.
const char* const kTalents[] = {
    "Schwertkampf", "Axtkampf", "Speerkampf", "Dolchkampf", "Bogenschießen", "Armbrust", "Raufen",
    "Klettern", "Schwimmen", "Schleichen", "Reiten", "Akrobatik", "Zechen", "Sinnesschärfe", "Selbstbeherrschung",
    "Überreden", "Menschenkenntnis", "Etikette", "Feilschen", "Betören", "Lügen", "Gassenwissen", "Verkleiden",
    "Lehren", "Fährtensuchen", "Orientierung", "Wildnisleben", "Fallenstellen", "Fischen", "Pflanzenkunde",
    "Tierkunde", "Wetterkunde", "Sternkunde", "Lesen/Schreiben", "Rechnen", "Sagen/Legenden", "Geschichtswissen",
    "Götterkunde", "Magiekunde", "Heilkunde", "Sprachenkunde", "Schmieden", "Holzbearbeitung", "Lederarbeiten",
    "Schneidern", "Kochen", "Bootsbau", "Schlösser öffnen", "Alchimie", "Musizieren"};
// The sizes add up to 50, the length of kTalents: the first group takes indices 0 to 6, the second
// 7 to 14.
const int kGroupSizes[] = {7, 8, 9, 9, 8, 9};

std::string talentList()
{
    // The head line counts the lines after it: 6 group lines and 50 talent lines make 56.
    std::string out = "#56\r\n";
    int t = 0;
    // t runs on from group to group, so the second group starts at kTalents[7].
    for (int g = 0; g < 6; ++g) {
        out += std::string("*") + kTalentGroups[g] + "\r\n";
        for (int k = 0; k < kGroupSizes[g]; ++k) out += std::string(kTalents[t++]) + "\r\n";
    }
    return out;
}

class PdfSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so a machine without
        // poppler reports these tests as skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    }

    static std::string text(const std::string& pdf)
    {
        // -layout keeps captions and values side by side as on the page, which shows() relies on;
        // the final "-" sends the text to standard output.
        return runTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    }

    static int pages(const std::string& pdf)
    {
        static const std::regex pagesLine("Pages: +([0-9]+)");
        // The match object keeps iterators into the searched string, so the output needs a named
        // variable that outlives it.
        const std::string info = runTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        std::smatch m;
        // Without a page count the result is 0, which the callers' check for one or two pages
        // turns into a failure.
        return std::regex_search(info, m, pagesLine) ? std::stoi(m[1]) : 0;
    }

    // Only the caption is escaped: "KAP+" becomes "KAP\+" and "2. VW" becomes "2\. VW". The value
    // goes in as a regular expression, so "15 +15" means two numbers with any run of blanks
    // between. The blank or line end required after the value keeps an expected "1" from matching
    // "16".
    static bool shows(const std::string& text, const std::string& caption, const std::string& value)
    {
        // Caption and value on one line of the layout, apart only by blanks.
        const std::regex re("(^|[ ])" + std::regex_replace(caption, std::regex(R"([.+])"), R"(\$&)") + " +" + value +
                            "( |$)", std::regex::multiline);
        return std::regex_search(text, re);
    }

    ScratchDir dir;
};

TEST_F(PdfSheet, HoldsClassDerivedValuesAndTalents)
{
    const std::string file = dir.write(
        "magier.kld", recordBytes(heroRecords({{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 20}, {6, 20},
                                               {7, 30}, {30, 180}, {31, 27}, {29, 1}, {28, 3}})));
    std::string values;
    // Talent i gets the byte i + 1, so no two values are equal and a shifted or swapped row shows
    // up below.
    for (int i = 0; i < 50; ++i) values += static_cast<char>(i + 1);
    dir.write("magier.tkl", values);
    const std::string list = dir.write("talente.txt", talentList());
    const std::string pdf = dir.path("bogen.pdf");

    // No platform named: kldsheet picks one that needs no display.
    const auto r = runKldsheet({"pdf", file, pdf, "--talents", list}, {}, true);
    ASSERT_EQ(r.code, 0) << r.err;
    const int n = pages(pdf);
    EXPECT_TRUE(n == 1 || n == 2) << n;

    const std::string t = text(pdf);
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.find("Kelderon – Heldenbogen"), std::string::npos) << t;
    EXPECT_NE(t.find("Magier"), std::string::npos);
    // An empty caption leaves only the blanks before the value, so ZAK must stand apart; the
    // single blank in "KEIN ZAK" inside a line is not enough.
    EXPECT_TRUE(shows(t, "", "ZAK"));
    EXPECT_EQ(t.find("KEIN ZAK"), std::string::npos);
    EXPECT_EQ(t.find("Kommentar"), std::string::npos) << "a Magier has only the placeholder";
    // The hero has the same records as MagierAllTwentyWithZt30 in test_show.cpp, so these figures
    // must agree with the panels there, such as 660 for ZAP and 1100 for KAP.
    const std::pair<const char*, const char*> derived[] = {
        {"ST", "20"},      {"INS", "2"},  {"Tragkraft", "29"}, {"KF", "22"},  {"ZP", "31"},      {"VIP", "65"},
        {"KAP+", "200"}, {"AW", "16"},  {"VW", "6"},         {"KAP", "1100"}, {"BE", "1"},     {"Grund IW", "23"},
        {"ZAP", "660"},    {"MKZ", "50"}, {"BSP", "3"},        {"KKB", "2"},  {"2. VW", "3"},    {"Anz. AW", "1"},
        {"Gewicht", "75"}, {"Geld", "100"}, {"RZ", "15 +15 +15 +15"}, {"Figur", "Normal"}};
    for (const auto& [caption, value] : derived) EXPECT_TRUE(shows(t, caption, value)) << caption << " " << value;
    for (const char* g : kTalentGroups) EXPECT_NE(t.find(g), std::string::npos) << g;
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(shows(t, kTalents[i], std::to_string(i + 1))) << kTalents[i];
}

TEST_F(PdfSheet, NotesTheMessageWhenTheCalculationStops)
{
    const std::string file = dir.write("held.kld", recordBytes(heroRecords({{0, 17}})));
    const std::string pdf = dir.path("bogen.pdf");
    // The working folder is the scratch folder, which holds no dats/talente.txt, so the talent
    // names checked below have to come from elsewhere.
    const auto r = runKldsheet({"pdf", file, pdf}, dir.path(""));
    // A stopped calculation gives exit code 1, yet the PDF is still written and carries the
    // message beside the entered values.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Eingabe erwartet!"), std::string::npos) << r.err;
    const int n = pages(pdf);
    EXPECT_TRUE(n == 1 || n == 2) << n;
    const std::string t = text(pdf);
    EXPECT_NE(t.find("Eingabe erwartet!"), std::string::npos) << t;
    EXPECT_TRUE(shows(t, "AUSS", "17")) << t;
    EXPECT_TRUE(shows(t, "Größe", "180")) << t;
    EXPECT_NE(t.find("Schwertkampf"), std::string::npos) << "the shipped list, found as the program finds it";
}

TEST_F(PdfSheet, AnOutputThatCannotBeWrittenIsAFileError)
{
    // Class 1 lets the calculation run through, so the folder "fehlt", which is never created, is
    // what makes the call fail.
    const std::string file = dir.write("held.kld", recordBytes(heroRecords({{31, 1}})));
    const auto r = runKldsheet({"pdf", file, dir.path("fehlt/bogen.pdf")});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Ungültiger Dateiname"), std::string::npos) << r.err;
}

} // namespace
