// The journal record of a sheet, the list of heroes saved or loaded last and the
// record of an earlier version: the program's own files, as a damaged disk may
// leave them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "sheet/sheetstate.h"
#include "state/versionrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A record that is read is written back byte for byte; one of the first
    // version is written as the present one, which reads back the same.
    if (const auto record = kld::parseJournal(bytes)) {
        KLD_FUZZ_CHECK(size <= kld::kMaxJournalBytes);
        const std::string written = kld::journalBytes(*record);
        if (static_cast<unsigned char>(bytes[4]) == kld::kJournalVersion) {
            KLD_FUZZ_CHECK(written == bytes);
        } else {
            const auto again = kld::parseJournal(written);
            KLD_FUZZ_CHECK(again && again->savedAt == record->savedAt && again->state == record->state);
        }
        (void)kld::sheetSummary(record->state);
    }

    // The list keeps its budget, and reads back what it writes.
    const auto heroes = kld::parseRecentHeroes(bytes);
    KLD_FUZZ_CHECK(heroes.size() <= kld::kRecentHeroes);
    for (const std::string& h : heroes) KLD_FUZZ_CHECK(!h.empty() && h.size() <= kld::kMaxRecentLine);
    KLD_FUZZ_CHECK(kld::parseRecentHeroes(kld::recentHeroesText(heroes)) == heroes);

    // A version that is read keeps its budgets and reads back the same when written.
    if (const auto version = kld::parseVersion(bytes)) {
        KLD_FUZZ_CHECK(!version->files.empty() && version->files.size() <= kld::kMaxVersionFiles);
        const auto again = kld::parseVersion(kld::versionBytes(*version));
        KLD_FUZZ_CHECK(again && again->savedAtMs == version->savedAtMs && again->files == version->files);
    }
    return 0;
}
