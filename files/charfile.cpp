#include "files/charfile.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "platform/rtl/rawfile.h"

namespace kld {
namespace {

// What a record is stored from and loaded into.
enum class Kind {
    Value,    // edit box with a working value: loaded into both
    TextOnly, // edit box whose working value the load leaves alone
    Choice,   // choice list: the selected entry's index
};

struct RecordSlot {
    Kind kind;
    Edit edit;                       // Value, TextOnly
    int32_t WorkingValues::*value;   // Value
    List list;                       // Choice
};

constexpr RecordSlot value(Edit e, int32_t WorkingValues::*v) { return {Kind::Value, e, v, List::figc}; }
constexpr RecordSlot textOnly(Edit e) { return {Kind::TextOnly, e, nullptr, List::figc}; }
constexpr RecordSlot choice(List l) { return {Kind::Choice, Edit::aussk, nullptr, l}; }

// The 37 records in file order.
constexpr std::array<RecordSlot, kRecordCount> kSlots = {
    value(Edit::aussk, &WorkingValues::auss),   // 0
    value(Edit::klk, &WorkingValues::kl),       // 1
    value(Edit::weik, &WorkingValues::wei),     // 2
    value(Edit::takk, &WorkingValues::tak),     // 3
    value(Edit::auk, &WorkingValues::au),       // 4
    value(Edit::kkk, &WorkingValues::kk),       // 5
    value(Edit::gek, &WorkingValues::ge),       // 6
    value(Edit::ztk, &WorkingValues::zt),       // 7
    value(Edit::bbek, &WorkingValues::bbe),     // 8
    value(Edit::bmkzk, &WorkingValues::bmkz),   // 9
    value(Edit::bkkbk, &WorkingValues::bkkb),   // 10
    value(Edit::bkfk, &WorkingValues::bkf),     // 11
    value(Edit::bstk, &WorkingValues::bst),     // 12
    value(Edit::bvipk, &WorkingValues::bvip),   // 13
    value(Edit::bzapk, &WorkingValues::bzap),   // 14
    value(Edit::bzpk, &WorkingValues::bzp),     // 15
    value(Edit::bkappk, &WorkingValues::bkapp), // 16
    value(Edit::bgewk, &WorkingValues::bgew),   // 17
    value(Edit::binsk, &WorkingValues::bins),   // 18
    value(Edit::bawk, &WorkingValues::baw),     // 19
    value(Edit::bgeldk, &WorkingValues::bgeld), // 20
    value(Edit::bbspk, &WorkingValues::bbsp),   // 21
    value(Edit::bvwk, &WorkingValues::bvw),     // 22
    value(Edit::brz1k, &WorkingValues::brz1),   // 23
    value(Edit::brz2k, &WorkingValues::brz2),   // 24
    value(Edit::brz3k, &WorkingValues::brz3),   // 25
    value(Edit::brz4k, &WorkingValues::brz4),   // 26
    choice(List::gesk),                         // 27
    choice(List::schik),                        // 28
    choice(List::figc),                         // 29
    textOnly(Edit::grok),                       // 30
    choice(List::heldtk),                       // 31
    textOnly(Edit::biwk),                       // 32
    textOnly(Edit::barz1k),                     // 33
    textOnly(Edit::barz2k),                     // 34
    textOnly(Edit::barz3k),                     // 35
    textOnly(Edit::barz4k),                     // 36
};

} // namespace

CharRecords recordsFromControls(const SheetControls& c)
{
    CharRecords r{};
    for (size_t i = 0; i < kSlots.size(); ++i) {
        const RecordSlot& s = kSlots[i];
        r[i] = s.kind == Kind::Choice ? c[s.list].index : strictToInt(c[s.edit]);
    }
    return r;
}

std::string recordsToBytes(const CharRecords& r)
{
    std::string out(kCharFileSize, '\0');
    for (size_t i = 0; i < r.size(); ++i) {
        const auto u = static_cast<uint32_t>(r[i]);
        for (size_t b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<char>(static_cast<unsigned char>((u >> (8 * b)) & 0xFFu));
    }
    return out;
}

CharRecords bytesToRecords(std::string_view bytes)
{
    if (bytes.size() < kCharFileSize) throw InOutError(100);
    CharRecords r{};
    for (size_t i = 0; i < r.size(); ++i) {
        uint32_t u = 0;
        for (size_t b = 0; b < 4; ++b)
            u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 * i + b])) << (8 * b);
        r[i] = static_cast<int32_t>(u);
    }
    return r;
}

void applyRecords(const CharRecords& r, SheetControls& c, WorkingValues& w)
{
    for (size_t i = 0; i < kSlots.size(); ++i) {
        const RecordSlot& s = kSlots[i];
        switch (s.kind) {
        case Kind::Value:
            w.*(s.value) = r[i];
            c[s.edit] = intToStr(r[i]);
            break;
        case Kind::TextOnly:
            c[s.edit] = intToStr(r[i]);
            break;
        case Kind::Choice:
            // Selecting the index the box already has changes nothing, so a -1 into
            // a box without a chosen entry keeps whatever text was typed there.
            if (r[i] != c[s.list].index) c.select(s.list, r[i]);
            break;
        }
    }
}

CharRecords readCharacterFile(const std::string& path)
{
    // The whole file is read before anything is applied, so a short file leaves
    // the sheet untouched instead of half loaded.
    const std::string bytes = readFilePrefix(path, kCharFileSize);
    return bytesToRecords(bytes);
}

} // namespace kld
