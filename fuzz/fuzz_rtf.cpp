// The help text reader: any bytes, as rich text or as plain text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtl/codepage.h"

namespace {

void checkDocument(const kld::rtf::Document& d)
{
    for (const kld::rtf::Paragraph& p : d.paragraphs) {
        KLD_FUZZ_CHECK(p.leftIndent >= -31680 && p.leftIndent <= 31680);
        KLD_FUZZ_CHECK(p.firstLineIndent >= -31680 && p.firstLineIndent <= 31680);
        KLD_FUZZ_CHECK(p.rightIndent >= -31680 && p.rightIndent <= 31680);
        KLD_FUZZ_CHECK(p.spaceBefore >= 0 && p.spaceBefore <= 31680);
        KLD_FUZZ_CHECK(p.spaceAfter >= 0 && p.spaceAfter <= 31680);
        KLD_FUZZ_CHECK(p.lineSpacing >= 0 && p.lineSpacing <= 31680);
        // A paragraph in a table names a row and a cell the table has.
        if (p.table >= 0) {
            KLD_FUZZ_CHECK(static_cast<std::size_t>(p.table) < d.tables.size());
            const auto& rows = d.tables[static_cast<std::size_t>(p.table)].rows;
            KLD_FUZZ_CHECK(p.row >= 0 && static_cast<std::size_t>(p.row) < rows.size());
            KLD_FUZZ_CHECK(p.cell >= 0 && p.cell < rows[static_cast<std::size_t>(p.row)].cellCount);
        }
        for (const kld::rtf::Run& r : p.runs) {
            KLD_FUZZ_CHECK(!r.text.empty());
            if (r.picture >= 0) {
                KLD_FUZZ_CHECK(static_cast<std::size_t>(r.picture) < d.pictures.size());
                KLD_FUZZ_CHECK(r.text == kld::rtf::kObjectReplacement);
            }
            KLD_FUZZ_CHECK(r.format.link < 0 || static_cast<std::size_t>(r.format.link) < d.links.size());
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
    for (const kld::rtf::Table& t : d.tables) {
        KLD_FUZZ_CHECK(!t.rows.empty());
        for (const kld::rtf::TableRow& row : t.rows) {
            KLD_FUZZ_CHECK(row.cellCount >= 1 && row.cellCount <= 63);
            KLD_FUZZ_CHECK(row.cells.size() <= static_cast<std::size_t>(row.cellCount));
        }
    }
    for (const kld::rtf::Picture& pic : d.pictures) {
        KLD_FUZZ_CHECK(!pic.data.empty());
        KLD_FUZZ_CHECK(pic.width >= 0 && pic.width <= 31680 && pic.height >= 0 && pic.height <= 31680);
    }
    for (const std::string& link : d.links) KLD_FUZZ_CHECK(!link.empty() && link.size() <= 2048 + 1 + 2048);
}

// A link opens as it stands or shorter; a mail link keeps only its address
// and the subject, body, cc and bcc parameters.
void checkLinkToOpen(const std::string& link)
{
    const std::string open = kld::rtf::linkToOpen(link);
    KLD_FUZZ_CHECK(open.size() <= link.size());
    KLD_FUZZ_CHECK(open.empty() == !kld::rtf::isOpenableLink(link));
    if (open.rfind("mailto:", 0) != 0) return;
    KLD_FUZZ_CHECK(open.find('#') == std::string::npos && open.find(';') == std::string::npos);
    // The address holds no parameter separator: a mail program that starts
    // the parameters at '&' or ';' finds none but those the filter kept.
    const std::size_t question = open.find('?');
    KLD_FUZZ_CHECK(open.substr(0, question).find('&') == std::string::npos);
    if (question == std::string::npos) return;
    std::string_view query = std::string_view(open).substr(question + 1);
    while (!query.empty()) {
        const std::size_t end = query.find_first_of("&?");
        const std::string_view parameter = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const std::string_view name = parameter.substr(0, parameter.find('='));
        KLD_FUZZ_CHECK(name == "subject" || name == "body" || name == "cc" || name == "bcc");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const kld::rtf::Document d = kld::rtf::read(bytes);
    KLD_FUZZ_CHECK(d.plainText == !kld::rtf::isRtf(bytes));
    checkDocument(d);
    for (const std::string& link : d.links) checkLinkToOpen(link);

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
