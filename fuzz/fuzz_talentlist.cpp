// The talent list reader over the line reader. The same bytes are read once
// through the usual buffer and once through a tiny one chosen by the first
// byte: a line or a Ctrl-Z split between two refills must read the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/linereader.h"
#include "talents/talentlist.h"

namespace {

struct Outcome {
    std::optional<kld::TalentCaptions> captions;
    std::string error; // the ConvertError's text when the count is not a number
};

Outcome readList(std::string_view bytes, std::size_t bufferSize)
{
    kld::MemorySource source(bytes);
    kld::LineReader in(source, bufferSize);
    Outcome out;
    try {
        out.captions = kld::readTalentList(in);
    } catch (const kld::ConvertError& e) {
        out.error = e.what();
    }
    return out;
}

std::vector<std::string> readLines(std::string_view bytes, std::size_t bufferSize)
{
    kld::MemorySource source(bytes);
    kld::LineReader in(source, bufferSize);
    std::vector<std::string> lines;
    while (!in.atEnd()) {
        lines.push_back(in.readLine());
        KLD_FUZZ_CHECK(lines.back().size() <= kld::LineReader::kMaxLine);
    }
    // Past the end every line is empty.
    KLD_FUZZ_CHECK(in.readLine().empty() && in.atEnd());
    return lines;
}

bool sameCaptions(const kld::TalentCaptions& a, const kld::TalentCaptions& b)
{
    return a.groups == b.groups && a.talents == b.talents;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t smallBuffer = 1 + data[0] % 8;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const Outcome usual = readList(bytes, 64 * 1024);
    const Outcome small = readList(bytes, smallBuffer);
    KLD_FUZZ_CHECK(usual.captions.has_value() == small.captions.has_value());
    KLD_FUZZ_CHECK(usual.error == small.error);
    if (usual.captions) {
        KLD_FUZZ_CHECK(sameCaptions(*usual.captions, *small.captions));
        // Captions are UTF-8 whatever the file's encoding.
        for (const auto& g : usual.captions->groups) KLD_FUZZ_CHECK(!g || kld::isValidUtf8(*g));
        for (const auto& t : usual.captions->talents) KLD_FUZZ_CHECK(!t || kld::isValidUtf8(*t));
    }

    KLD_FUZZ_CHECK(readLines(bytes, 64 * 1024) == readLines(bytes, smallBuffer));
    return 0;
}
