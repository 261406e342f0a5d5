// The character file reader applied to a sheet, as the load command does it:
// bytes -> records -> a start sheet, then the ZAK hint and the calculation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "sheet/heroclasses.h"
#include "files/charfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "sheet/calculation.h"
#include "sheet/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (size < kld::kCharFileSize) {
        // A short file is refused before anything is applied.
        bool refused = false;
        try {
            (void)kld::bytesToRecords(bytes);
        } catch (const kld::InOutError& e) {
            refused = e.code() == 100;
        }
        KLD_FUZZ_CHECK(refused);
        return 0;
    }

    const kld::CharRecords records = kld::bytesToRecords(bytes);
    // The 148 bytes come back unchanged; anything after them is ignored.
    KLD_FUZZ_CHECK(kld::recordsToBytes(records) == bytes.substr(0, kld::kCharFileSize));

    kld::SheetControls c = kld::startSheet();
    kld::WorkingValues w;
    w.berechnet = true; // the load sets it before reading
    kld::applyRecords(records, c, w);
    w.zak = kld::zaktest(c[kld::List::heldtk].index);
    c[kld::Panel::zakon] = kld::zakHint(w.zak);
    KLD_FUZZ_CHECK(w.zak == kld::zaktest(records[31]));

    // What was loaded is saved again as the same records: every edit box holds a
    // whole number, and a choice list holds the loaded index when it names an
    // entry and none otherwise.
    const kld::CharRecords saved = kld::recordsFromControls(c);
    for (int i = 0; i < kld::kRecordCount; ++i) {
        const bool isChoice = i == 27 || i == 28 || i == 29 || i == 31;
        if (!isChoice) {
            KLD_FUZZ_CHECK(saved[i] == records[i]);
            continue;
        }
        const kld::List l = i == 27 ? kld::List::gesk
                            : i == 28 ? kld::List::schik
                            : i == 29 ? kld::List::figc
                                      : kld::List::heldtk;
        const auto count = static_cast<std::int64_t>(kld::listEntries(l).size());
        const bool inList = records[i] >= 0 && records[i] < count;
        KLD_FUZZ_CHECK(saved[i] == (inList ? records[i] : -1));
    }
    // Records 0 to 26 reach their working values too.
    KLD_FUZZ_CHECK(w.auss == records[0] && w.ge == records[6] && w.brz4 == records[26]);

    // "Berechnen" on whatever was loaded: wrapping arithmetic, the rounding rule
    // and the strict conversions of the start values must hold for any values.
    kld::SheetControls calc = c;
    kld::WorkingValues cw = w;
    try {
        (void)kld::calculate(calc, cw);
    } catch (const kld::ConvertError&) {
        // A start value that is not a whole number: the command ends there.
    }
    return 0;
}
