/*
 * Tests how a character sheet becomes a file of 37 little-endian 32-bit records, 148 bytes in all,
 * and how such a file fills a sheet again. Saving goes through recordsFromControls, which turns
 * boxes and lists into numbers, and then recordsToBytes. Loading goes back through bytesToRecords
 * or readCharacterFile, and applyRecords then writes both the controls and a WorkingValues. One
 * table ties each record number to its control and drives the round trip. Further tables cover
 * list indices outside their list, box texts that do not convert and files that cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "files/charfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "scratch_dir.h"
#include "sheet/sheet.h"
#include "../param_print.h"

namespace {

using kld::Edit;
using kld::List;
using kld::WorkingValues;

// Four bytes, least significant first.
std::string le32(uint32_t u)
{
    // The braces pick the string constructor that takes a list of characters, so zero bytes are
    // kept and the result has four bytes whatever the value: 1000000 is 0x000F4240 and becomes 40
    // 42 0F 00.
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

// A new sheet with the entries of a typical first character.
kld::SheetControls bardeSheet()
{
    kld::SheetControls c = kld::startSheet();
    // The start sheet shows a word in this box and saving converts strictly, so without a number
    // here recordsFromControls would throw before any bytes are made.
    c[Edit::grok] = "180";
    c.select(List::gesk, 0);   // "männlich"
    c.select(List::schik, 1);  // "niederes Volk"
    c.select(List::figc, 1);   // "Normal"
    c.select(List::heldtk, 3); // "Barde"
    return c;
}

TEST(CharFileBytes, NewSheetWithBardeIsByteExact)
{
    const kld::SheetControls c = bardeSheet();
    ASSERT_EQ(c[List::heldtk].text, "Barde");
    ASSERT_EQ(c[List::schik].text, "niederes Volk");

    // 37 records of 4 bytes give 148. Records not set below stay zero, among them 27, because gesk
    // holds index 0. The values here fit in the lowest byte, which comes first, so one write at 4
    // times the record number is enough; record 17 starts at byte 68.
    std::string expected(148, '\0');
    for (int rec = 0; rec <= 6; ++rec) expected[4 * rec] = '\x0C';
    expected[4 * 17] = '\x01';
    expected[4 * 28] = '\x01';
    expected[4 * 29] = '\x01';
    expected[4 * 30] = '\xB4'; // 180
    expected[4 * 31] = '\x03';

    const std::string bytes = kld::recordsToBytes(kld::recordsFromControls(c));
    EXPECT_EQ(bytes.size(), 148u);
    EXPECT_EQ(bytes, expected);
    // The explicit length 8 is needed because the literal holds zero bytes; built from the pointer
    // alone, the string would end after the first 0x0C.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x0C\x00\x00\x00\x0C\x00\x00\x00", 8));
}

TEST(CharFileBytes, MinusOneInABonusBoxIsFourFFBytesAndLoadsBack)
{
    kld::SheetControls c = bardeSheet();
    c[Edit::bmkzk] = "-1"; // record 9
    const std::string bytes = kld::recordsToBytes(kld::recordsFromControls(c));
    EXPECT_EQ(bytes.substr(36, 4), "\xFF\xFF\xFF\xFF");

    kld::SheetControls loaded = kld::startSheet();
    WorkingValues w;
    kld::applyRecords(kld::bytesToRecords(bytes), loaded, w);
    EXPECT_EQ(loaded[Edit::bmkzk], "-1");
    EXPECT_EQ(w.bmkz, -1);
}

// One row per record: where it comes from, where it goes, and a value no other
// record has.
struct RecordRow {
    const char* name;
    int record;
    // Decides which of edit and list counts; the helpers below fill the other one with a control
    // that is not read.
    bool isList;
    Edit edit;
    List list;
    int32_t WorkingValues::*member; // null: the load leaves the working value alone
    int32_t value;
};

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

RecordRow editRow(const char* n, int rec, Edit e, int32_t WorkingValues::*m, int32_t v)
{
    return {n, rec, false, e, List::figc, m, v};
}
RecordRow listRow(const char* n, int rec, List l, int32_t v) { return {n, rec, true, Edit::aussk, l, nullptr, v}; }

// List values must be valid indices of their list, since the round trip looks up the entry text by
// them. The largest and smallest int32_t and a few negative numbers show that all four bytes and
// the sign survive. Records 30 and 32 to 36 are boxes whose load leaves the working values alone,
// hence the nullptr.
const RecordRow kRows[] = {
    editRow("r00_aussk", 0, Edit::aussk, &WorkingValues::auss, 13),
    editRow("r01_klk", 1, Edit::klk, &WorkingValues::kl, -14),
    editRow("r02_weik", 2, Edit::weik, &WorkingValues::wei, kMax),
    editRow("r03_takk", 3, Edit::takk, &WorkingValues::tak, kMin),
    editRow("r04_auk", 4, Edit::auk, &WorkingValues::au, 16),
    editRow("r05_kkk", 5, Edit::kkk, &WorkingValues::kk, 17),
    editRow("r06_gek", 6, Edit::gek, &WorkingValues::ge, 18),
    editRow("r07_ztk", 7, Edit::ztk, &WorkingValues::zt, 19),
    editRow("r08_bbek", 8, Edit::bbek, &WorkingValues::bbe, 20),
    editRow("r09_bmkzk", 9, Edit::bmkzk, &WorkingValues::bmkz, -21),
    editRow("r10_bkkbk", 10, Edit::bkkbk, &WorkingValues::bkkb, 22),
    editRow("r11_bkfk", 11, Edit::bkfk, &WorkingValues::bkf, 23),
    editRow("r12_bstk", 12, Edit::bstk, &WorkingValues::bst, 24),
    editRow("r13_bvipk", 13, Edit::bvipk, &WorkingValues::bvip, 25),
    editRow("r14_bzapk", 14, Edit::bzapk, &WorkingValues::bzap, 26),
    editRow("r15_bzpk", 15, Edit::bzpk, &WorkingValues::bzp, 27),
    editRow("r16_bkappk", 16, Edit::bkappk, &WorkingValues::bkapp, 28),
    editRow("r17_bgewk", 17, Edit::bgewk, &WorkingValues::bgew, 29),
    editRow("r18_binsk", 18, Edit::binsk, &WorkingValues::bins, 30),
    editRow("r19_bawk", 19, Edit::bawk, &WorkingValues::baw, 31),
    editRow("r20_bgeldk", 20, Edit::bgeldk, &WorkingValues::bgeld, 1000000),
    editRow("r21_bbspk", 21, Edit::bbspk, &WorkingValues::bbsp, 32),
    editRow("r22_bvwk", 22, Edit::bvwk, &WorkingValues::bvw, 33),
    editRow("r23_brz1k", 23, Edit::brz1k, &WorkingValues::brz1, 34),
    editRow("r24_brz2k", 24, Edit::brz2k, &WorkingValues::brz2, 35),
    editRow("r25_brz3k", 25, Edit::brz3k, &WorkingValues::brz3, 36),
    editRow("r26_brz4k", 26, Edit::brz4k, &WorkingValues::brz4, 37),
    listRow("r27_gesk", 27, List::gesk, 1),
    listRow("r28_schik", 28, List::schik, 6),
    listRow("r29_figc", 29, List::figc, 2),
    editRow("r30_grok", 30, Edit::grok, nullptr, 195),
    listRow("r31_heldtk", 31, List::heldtk, 40),
    editRow("r32_biwk", 32, Edit::biwk, nullptr, -38),
    editRow("r33_barz1k", 33, Edit::barz1k, nullptr, 39),
    editRow("r34_barz2k", 34, Edit::barz2k, nullptr, 40),
    editRow("r35_barz3k", 35, Edit::barz3k, nullptr, 41),
    editRow("r36_barz4k", 36, Edit::barz4k, nullptr, 42),
};

// The sheet with every control holding its row's value.
kld::SheetControls sheetOfRows()
{
    kld::SheetControls c = kld::startSheet();
    for (const RecordRow& row : kRows) {
        if (row.isList) c.select(row.list, row.value);
        else c[row.edit] = kld::intToStr(row.value);
    }
    return c;
}

// Working values that no load should produce, to see which ones a load changes.
WorkingValues sentinelValues()
{
    WorkingValues w;
    w.gro = 777;
    w.biw = 888;
    w.barz1 = 901;
    w.barz2 = 902;
    w.barz3 = 903;
    w.barz4 = 904;
    w.fig = 905;
    w.schi = 906;
    w.auss = 907; // overwritten by record 0
    w.zak = true;
    w.berechnet = true;
    w.talente = true;
    return w;
}

class RecordRoundTrip : public ::testing::TestWithParam<RecordRow> {};

// The whole sheet is saved for every row, and the four bytes at the row's offset are checked
// before the load, so a failure in saving can be told from one in loading.
TEST_P(RecordRoundTrip, SavedAtItsOffsetAndLoadedIntoItsControl)
{
    const RecordRow& row = GetParam();
    const std::string bytes = kld::recordsToBytes(kld::recordsFromControls(sheetOfRows()));
    ASSERT_EQ(bytes.size(), 148u);
    // The cast to unsigned wraps modulo 2^32, so -14 in record 1 is expected as 0xFFFFFFF2, that
    // is F2 FF FF FF from byte 4 on.
    EXPECT_EQ(bytes.substr(4 * static_cast<size_t>(row.record), 4), le32(static_cast<uint32_t>(row.value)));

    kld::SheetControls loaded = kld::startSheet();
    WorkingValues w = sentinelValues();
    kld::applyRecords(kld::bytesToRecords(bytes), loaded, w);
    if (row.isList) {
        const std::string& entry = kld::listEntries(row.list)[static_cast<size_t>(row.value)];
        EXPECT_EQ(loaded[row.list], (kld::Choice{row.value, entry}));
    } else {
        EXPECT_EQ(loaded[row.edit], kld::intToStr(row.value));
    }
    if (row.member) {
        EXPECT_EQ(w.*row.member, row.value);
    }
}

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// RecordRow.
void PrintTo(const RecordRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// The test names come from the name column, so its entries must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllRecords, RecordRoundTrip, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the WorkingValues as a whole, so a load that also changed a value belonging to no row
// fails here, which the row by row test would not notice.
TEST(CharFileLoad, OnlyTheFirst27RecordsReachWorkingValues)
{
    const kld::CharRecords r = kld::recordsFromControls(sheetOfRows());
    kld::SheetControls loaded = kld::startSheet();
    WorkingValues w = sentinelValues();
    kld::applyRecords(r, loaded, w);

    WorkingValues expected = sentinelValues();
    for (const RecordRow& row : kRows)
        if (row.member) expected.*row.member = row.value;
    EXPECT_EQ(w, expected);
    // Nothing but the 37 controls changed: the panels keep their texts.
    EXPECT_EQ(loaded.panels, kld::startSheet().panels);
}

TEST(CharFileLoad, FileLongerThan148BytesLoads)
{
    kldtest::ScratchDir dir;
    const std::string bytes = kld::recordsToBytes(kld::recordsFromControls(sheetOfRows()));
    // 148 + 52 makes 200 bytes. The result must equal the records of the sheet alone, so the
    // filler after the last record has no effect.
    const std::string path = dir.write("lang.kld", bytes + std::string(52, '\x7F'));
    EXPECT_EQ(kld::readCharacterFile(path), kld::recordsFromControls(sheetOfRows()));
}

// Loading a choice-list record into a list in a given state.
struct ChoiceRow {
    const char* name;
    List list;
    kld::Choice before;
    int32_t record;
    kld::Choice after;
};

// heldtk ends at index 40, so 41 is the first one beyond it. Two cases look alike but differ: with
// index -1 and the text "Klasse", record 41 empties the text, while record -1 equals the index
// already there and leaves it. With "Barde" chosen, record -1 does change the index, and the text
// goes.
const ChoiceRow kChoiceRows[] = {
    {"classBeyondTableWithClassChosen", List::heldtk, {3, "Barde"}, 41, {-1, ""}},
    {"classBeyondTableWithNoneChosen", List::heldtk, {-1, "Klasse"}, 41, {-1, ""}},
    {"classMaxInt", List::heldtk, {3, "Barde"}, kMax, {-1, ""}},
    {"classMinInt", List::heldtk, {-1, "Klasse"}, kMin, {-1, ""}},
    {"classNoneWithClassChosen", List::heldtk, {3, "Barde"}, -1, {-1, ""}},
    {"classNoneKeepsTypedText", List::heldtk, {-1, "Klasse"}, -1, {-1, "Klasse"}},
    {"classLastEntry", List::heldtk, {-1, "Klasse"}, 40, {40, "Zwerg (Nomaden~)"}},
    {"classSameIndexUnchanged", List::heldtk, {3, "Barde"}, 3, {3, "Barde"}},
    {"genderBeyondList", List::gesk, {0, "männlich"}, 2, {-1, ""}},
    {"socialClassNoneKeepsStartText", List::schik, {-1, "niederes Volk"}, -1, {-1, "niederes Volk"}},
    {"figureChosen", List::figc, {1, "Normal"}, 0, {0, "Schlank"}},
};

class ChoiceLoad : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(ChoiceLoad, SelectsOnlyWhenTheIndexDiffers)
{
    const ChoiceRow& row = GetParam();
    kld::CharRecords r = kld::recordsFromControls(bardeSheet());
    // The last branch takes heldtk and every list not named before it, so a row for a further list
    // needs its own record number here.
    const int slot = row.list == List::gesk ? 27 : row.list == List::schik ? 28 : row.list == List::figc ? 29 : 31;
    r[static_cast<size_t>(slot)] = row.record;

    kld::SheetControls c = kld::startSheet();
    // Assigned directly, since select is given just an index, while these rows also need a certain
    // text beside it, such as "Klasse" with -1.
    c[row.list] = row.before;
    WorkingValues w;
    kld::applyRecords(r, c, w);
    EXPECT_EQ(c[row.list], row.after);
}

void PrintTo(const ChoiceRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Lists, ChoiceLoad, ::testing::ValuesIn(kChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The strict conversion of an edit box's text when saving.
struct TextRow {
    const char* name;
    const char* text;
    bool accepted;
    // Not looked at in rejected rows, where it is 0.
    int32_t value;
};

const TextRow kTextRows[] = {
    {"leadingBlank", " 7", true, 7},
    {"hex", "$10", true, 16},
    {"trailingBlank", "7 ", false, 0},
    {"empty", "", false, 0},
    {"word", "Größe", false, 0},
};

class SaveConversion : public ::testing::TestWithParam<TextRow> {};

TEST_P(SaveConversion, StrictConversionOfEachBox)
{
    const TextRow& row = GetParam();
    kld::SheetControls c = bardeSheet();
    c[Edit::bstk] = row.text; // record 12
    if (row.accepted) {
        EXPECT_EQ(kld::recordsFromControls(c)[12], row.value);
        return;
    }
    try {
        kld::recordsFromControls(c);
        FAIL() << "accepted " << row.text;
    } catch (const kld::ConvertError& e) {
        EXPECT_EQ(e.text(), row.text);
        EXPECT_EQ(std::string(e.what()), "'" + std::string(row.text) + "' ist kein gültiger Integerwert");
    }
}

void PrintTo(const TextRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Texts, SaveConversion, ::testing::ValuesIn(kTextRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveConversion, NamesTheFirstFailingBoxInFileOrder)
{
    // The start sheet still shows "Größe" in grok (record 30); bmkzk is record 9
    // although it comes after grok among the window's boxes.
    kld::SheetControls c = kld::startSheet();
    // With "x" both boxes fail, and the one of record 9 has to be named. With "0" that box
    // converts, so saving gets as far as record 30 and names the text in grok.
    for (const char* bmkz : {"x", "0"}) {
        SCOPED_TRACE(bmkz);
        c[Edit::bmkzk] = bmkz;
        const std::string expected = std::string(bmkz) == "x" ? "x" : "Größe";
        try {
            kld::recordsFromControls(c);
            FAIL() << "saved";
        } catch (const kld::ConvertError& e) {
            EXPECT_EQ(e.text(), expected);
        }
    }
}

// Files that cannot be loaded, with the error number and text the user sees.
struct BadFileRow {
    const char* name;
    int size;          // bytes of the file written; -1: none
    const char* asked; // name asked for, relative to the scratch folder
    int code;
    const char* text;
};

// Below 148 bytes the length alone decides, whether 0, 100 or 147 are there. A file missing from
// an existing folder gives 2, a missing folder 3, and a folder in place of the file 5.
const BadFileRow kBadFiles[] = {
    {"empty", 0, "held.kld", 100, "Versuch hinter dem Dateiende zu lesen"},
    {"hundredBytes", 100, "held.kld", 100, "Versuch hinter dem Dateiende zu lesen"},
    {"oneByteShort", 147, "held.kld", 100, "Versuch hinter dem Dateiende zu lesen"},
    {"missingFile", -1, "fehlt.kld", 2, "Datei nicht gefunden"},
    {"missingFolder", -1, "fehlt/held.kld", 3, "Ungültiger Dateiname"},
    {"folderAsFile", -1, "", 5, "Dateizugriff verweigert"},
};

class CharFileOpen : public ::testing::TestWithParam<BadFileRow> {};

TEST_P(CharFileOpen, FailsWithTheInOutError)
{
    const BadFileRow& row = GetParam();
    kldtest::ScratchDir dir;
    // Size 0 writes an empty file and -1 writes none, which lead to different codes: 100 and 2 for
    // a plain file name.
    if (row.size >= 0) dir.write("held.kld", std::string(static_cast<size_t>(row.size), '\x0C'));
    // An empty name stands for the scratch folder itself, asked for as ".".
    const std::string path = *row.asked ? dir.path(row.asked) : dir.path(".");
    try {
        kld::readCharacterFile(path);
        FAIL() << "loaded";
    } catch (const kld::InOutError& e) {
        EXPECT_EQ(e.code(), row.code);
        EXPECT_EQ(std::string(e.what()), row.text);
    }
}

void PrintTo(const BadFileRow& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Files, CharFileOpen, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharFileBytes, FewerThan148BytesAreNoRecords)
{
    const std::string bytes = kld::recordsToBytes(kld::recordsFromControls(sheetOfRows()));
    // The limit holds for bytes already in memory too, here one byte short of the 37th record.
    EXPECT_THROW(kld::bytesToRecords(std::string_view(bytes).substr(0, 147)), kld::InOutError);
}

} // namespace
