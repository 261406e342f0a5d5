// The talent values file reader and the talent file's name.
//
// loadTalentFile reads from a path, so every input is written to one scratch
// file in a folder of this process's own first, under TMPDIR (scripts/fuzz.sh
// points it to memory: a file on disk costs ten times the rest of a run).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "check.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "sheet/sheet.h"

namespace {

class ScratchFile {
public:
    ScratchFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kldfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
        m_path = (m_dir / "held.tkl").string();
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& write(std::string_view bytes) const
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) std::abort();
        return m_path;
    }
    std::string missing() const { return (m_dir / "missing.tkl").string(); }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

const ScratchFile& scratch()
{
    static const ScratchFile file;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The load's talent step on a file holding the input.
    kld::TalentValues before;
    for (std::size_t i = 0; i < before.talwerte.size(); ++i) before.talwerte[i] = static_cast<std::uint8_t>(i + 1);
    kld::TalentValues t = before;
    const std::string& path = scratch().write(bytes);
    if (size < kld::kTalentFileSize) {
        bool refused = false;
        try {
            kld::loadTalentFile(path, t);
        } catch (const kld::InOutError& e) {
            refused = e.code() == 100;
        }
        KLD_FUZZ_CHECK(refused);
        KLD_FUZZ_CHECK(t == before); // a short file changes nothing
    } else {
        kld::loadTalentFile(path, t);
        KLD_FUZZ_CHECK(t.talgesetzt);
        // Saved again, the values give the file's first 50 bytes.
        KLD_FUZZ_CHECK(kld::talentBytesToSave(t) == bytes.substr(0, kld::kTalentFileSize));
    }

    // No file of that name: the values are not the sheet's any more.
    kld::TalentValues none = before;
    none.talgesetzt = true;
    kld::loadTalentFile(scratch().missing(), none);
    KLD_FUZZ_CHECK(!none.talgesetzt && none.talwerte == before.talwerte);

    // The input as a character file's name: the talent file lands in the same
    // folder and ends in ".tkl".
    const std::string name(bytes);
    const std::string tkl = kld::talentFileName(name);
    KLD_FUZZ_CHECK(tkl.size() >= 4 && tkl.compare(tkl.size() - 4, 4, ".tkl") == 0);
    KLD_FUZZ_CHECK(tkl.size() <= name.size() + 4);
    const std::size_t sep = name.find_last_of("/\\");
    const std::size_t ownStart = sep == std::string::npos ? 0 : sep + 1;
    KLD_FUZZ_CHECK(tkl.compare(0, ownStart, name, 0, ownStart) == 0);
    KLD_FUZZ_CHECK(tkl.find_first_of("/\\", ownStart) == std::string::npos);
    return 0;
}
