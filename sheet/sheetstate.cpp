#include "sheet/sheetstate.h"

#include <algorithm>

namespace kld {
namespace {

constexpr std::string_view kMagic = "KLDJ";
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 4 + 2 + 2 + 4 + 4;

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

class Writer {
public:
    void u8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v & 0xFFu));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>((v >> (8 * i)) & 0xFFu));
    }
    void i64(int64_t v)
    {
        const auto u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>((u >> (8 * i)) & 0xFFu));
    }
    void text(const std::string& s)
    {
        const size_t n = std::min(s.size(), kMaxJournalText);
        u16(static_cast<uint16_t>(n));
        m_out.append(s, 0, n);
    }
    std::string& out() { return m_out; }

private:
    std::string m_out;
};

// Reads little-endian fields; any read past the end marks the reader as failed
// and returns zeros from then on.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_in.size(); }
    uint8_t u8()
    {
        if (!m_ok || m_pos >= m_in.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_in[m_pos++]);
    }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (static_cast<uint16_t>(u8()) << 8));
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    int64_t i64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
        return static_cast<int64_t>(v);
    }
    std::string text()
    {
        const size_t n = u16();
        if (!m_ok || n > kMaxJournalText || n > m_in.size() - m_pos) {
            m_ok = false;
            return {};
        }
        std::string s(m_in.substr(m_pos, n));
        m_pos += n;
        return s;
    }

private:
    std::string_view m_in;
    size_t m_pos = 0;
    bool m_ok = true;
};

enum Flag : uint8_t { kBerechnet = 1, kZak = 2, kTalente = 4, kTalgesetzt = 8, kZufj = 16 };

} // namespace

uint32_t crc32(std::string_view bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = kCrcTable[(c ^ static_cast<uint8_t>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string journalBytes(const JournalRecord& record)
{
    const SheetState& s = record.state;
    Writer p;
    p.i64(record.savedAt);
    p.u8(static_cast<uint8_t>((s.berechnet ? kBerechnet : 0) | (s.zak ? kZak : 0) | (s.talente ? kTalente : 0) |
                              (s.talents.talgesetzt ? kTalgesetzt : 0) | (s.controls.zufj ? kZufj : 0)));
    for (uint8_t v : s.talents.talwerte) p.u8(v);
    // The counts come first, so that a record of a sheet laid out otherwise is refused.
    p.u8(kEditCount);
    p.u8(kPanelCount);
    p.u8(kListCount);
    p.u8(kTalentBoxCount);
    for (const std::string& e : s.controls.edits) p.text(e);
    for (const std::string& t : s.controls.panels) p.text(t);
    for (const Choice& c : s.controls.lists) {
        p.u32(static_cast<uint32_t>(c.index));
        p.text(c.text);
    }
    for (const std::string& b : s.talentBoxes) p.text(b);

    const std::string payload = std::move(p.out());
    Writer h;
    h.out() = std::string(kMagic);
    h.u16(kVersion);
    h.u16(0);
    h.u32(static_cast<uint32_t>(payload.size()));
    h.u32(crc32(payload));
    return h.out() + payload;
}

std::optional<JournalRecord> parseJournal(std::string_view bytes)
{
    if (bytes.size() > kMaxJournalBytes || bytes.size() < kHeaderSize || bytes.substr(0, 4) != kMagic)
        return std::nullopt;
    Reader h(bytes.substr(4, kHeaderSize - 4));
    const uint16_t version = h.u16();
    const uint16_t reserved = h.u16();
    const uint32_t length = h.u32();
    const uint32_t checksum = h.u32();
    if (version != kVersion || reserved != 0 || length != bytes.size() - kHeaderSize) return std::nullopt;
    const std::string_view payload = bytes.substr(kHeaderSize);
    if (crc32(payload) != checksum) return std::nullopt;

    Reader r(payload);
    JournalRecord rec;
    SheetState& s = rec.state;
    rec.savedAt = r.i64();
    const uint8_t flags = r.u8();
    s.berechnet = flags & kBerechnet;
    s.zak = flags & kZak;
    s.talente = flags & kTalente;
    s.talents.talgesetzt = flags & kTalgesetzt;
    s.controls.zufj = flags & kZufj;
    for (uint8_t& v : s.talents.talwerte) v = r.u8();
    if (r.u8() != kEditCount || r.u8() != kPanelCount || r.u8() != kListCount || r.u8() != kTalentBoxCount)
        return std::nullopt;
    for (std::string& e : s.controls.edits) e = r.text();
    for (std::string& t : s.controls.panels) t = r.text();
    for (Choice& c : s.controls.lists) {
        c.index = static_cast<int32_t>(r.u32());
        c.text = r.text();
    }
    for (std::string& b : s.talentBoxes) b = r.text();
    if (!r.ok() || !r.atEnd() || flags > 31) return std::nullopt;
    // An index outside its list would select nothing on screen; a record that
    // holds one was not written by this program.
    for (int i = 0; i < kListCount; ++i) {
        const int32_t index = s.controls.lists[i].index;
        if (index < -1 || index >= static_cast<int32_t>(listEntries(static_cast<List>(i)).size())) return std::nullopt;
    }
    return rec;
}

std::string sheetSummary(const SheetState& state)
{
    const SheetControls& c = state.controls;
    std::string out = c[List::heldtk].text.empty() ? std::string("–") : c[List::heldtk].text;
    out += " ";
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek}) {
        const std::string& v = c[e];
        out += " ";
        out += v.empty() ? std::string("–") : v.substr(0, 8);
    }
    return out;
}

std::vector<std::string> parseRecentHeroes(std::string_view text)
{
    std::vector<std::string> heroes;
    text = text.substr(0, kMaxRecentBytes);
    while (!text.empty() && heroes.size() < kRecentHeroes) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A name with a control character of the list's own (NUL, CR) is no name it wrote.
        if (line.empty() || line.size() > kMaxRecentLine || line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
            continue;
        if (std::find(heroes.begin(), heroes.end(), line) != heroes.end()) continue;
        heroes.emplace_back(line);
    }
    return heroes;
}

std::string recentHeroesText(const std::vector<std::string>& heroes)
{
    std::string out;
    for (const std::string& h : heroes) {
        if (h.empty() || h.size() > kMaxRecentLine || h.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
            continue;
        out += h;
        out += '\n';
    }
    return out;
}

void addRecentHero(std::vector<std::string>& heroes, const std::string& fileName)
{
    heroes.erase(std::remove(heroes.begin(), heroes.end(), fileName), heroes.end());
    heroes.insert(heroes.begin(), fileName);
    if (heroes.size() > kRecentHeroes) heroes.resize(kRecentHeroes);
}

} // namespace kld
