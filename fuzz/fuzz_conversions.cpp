// The two whole-number conversions and decimal formatting.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"

namespace {

bool strictAccepts(std::string_view text, std::int32_t& value)
{
    try {
        value = kld::strictToInt(text);
        return true;
    } catch (const kld::ConvertError& e) {
        KLD_FUZZ_CHECK(e.text() == text);
        return false;
    }
}

// Every 32-bit value written out reads back through both conversions.
void checkRoundTrip(std::int32_t v)
{
    const std::string dec = kld::intToStr(v);
    KLD_FUZZ_CHECK(dec == std::to_string(v));
    std::int32_t back = 0;
    KLD_FUZZ_CHECK(strictAccepts(dec, back) && back == v);
    KLD_FUZZ_CHECK(kld::lenientToInt(dec) == v);

    // Its 32-bit pattern in hexadecimal, in every prefix form.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
    for (const char* prefix : {"$", "x", "X", "0x", "0X"}) {
        const std::string text = std::string(prefix) + hex;
        KLD_FUZZ_CHECK(strictAccepts(text, back) && back == v);
        KLD_FUZZ_CHECK(kld::lenientToInt(text) == v);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::int32_t lenient = kld::lenientToInt(text);
    std::int32_t strict = 0;
    if (strictAccepts(text, strict)) {
        // Wherever the strict conversion accepts, both agree.
        KLD_FUZZ_CHECK(strict == lenient);
        // Appending anything that is not a digit makes the text malformed.
        std::int32_t ignored = 0;
        KLD_FUZZ_CHECK(!strictAccepts(std::string(text) + "#", ignored));
        KLD_FUZZ_CHECK(kld::lenientToInt(std::string(text) + "#") == lenient);
    }
    checkRoundTrip(lenient);

    // The first bytes as a number of their own.
    if (size >= 4) {
        std::uint32_t u = 0;
        std::memcpy(&u, data, 4);
        checkRoundTrip(static_cast<std::int32_t>(u));
    }
    if (size >= 8) {
        std::int64_t v = 0;
        std::memcpy(&v, data, 8);
        KLD_FUZZ_CHECK(kld::intToStr(v) == std::to_string(v));
    }
    return 0;
}
