// The help text reader: any bytes, as rich text or as plain text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "dialogs/rtf/rtfreader.h"
#include "platform/rtl/codepage.h"

namespace {

void checkDocument(const kld::rtf::Document& d)
{
    for (const kld::rtf::Paragraph& p : d.paragraphs) {
        KLD_FUZZ_CHECK(p.leftIndent >= -31680 && p.leftIndent <= 31680);
        KLD_FUZZ_CHECK(p.firstLineIndent >= -31680 && p.firstLineIndent <= 31680);
        for (const kld::rtf::Run& r : p.runs) {
            KLD_FUZZ_CHECK(!r.text.empty());
            KLD_FUZZ_CHECK(kld::isValidUtf8(r.text));
            KLD_FUZZ_CHECK(kld::isValidUtf8(r.format.fontFamily));
            KLD_FUZZ_CHECK(r.format.fontFamily.size() <= 64);
            KLD_FUZZ_CHECK(r.format.fontSize > 0 && r.format.fontSize <= 3276);
            // Control characters other than tab never reach the text.
            for (const char ch : r.text) {
                const auto c = static_cast<unsigned char>(ch);
                KLD_FUZZ_CHECK(c >= 0x20 || c == '\t');
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const kld::rtf::Document d = kld::rtf::read(bytes);
    KLD_FUZZ_CHECK(d.plainText == !kld::rtf::isRtf(bytes));
    checkDocument(d);
    (void)d.text();

    // Both readers on every input, whatever it starts with.
    checkDocument(kld::rtf::parse(bytes));
    const kld::rtf::Document plain = kld::rtf::parsePlainText(bytes);
    checkDocument(plain);
    KLD_FUZZ_CHECK(plain.plainText);
    for (const kld::rtf::Paragraph& p : plain.paragraphs) {
        KLD_FUZZ_CHECK(p.runs.size() <= 1);
        for (const kld::rtf::Run& r : p.runs) KLD_FUZZ_CHECK(r.format == kld::rtf::CharFormat{});
    }
    return 0;
}
