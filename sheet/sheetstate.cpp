/*
 * Turns the state of a sheet into a checksummed binary journal record and back, makes short texts
 * that describe a sheet, and maintains the list of recent heroes. journalBytes writes the payload
 * through Writer and puts a header with its length and CRC in front; parseJournal checks that
 * header before Reader takes the same fields in the same order. The record holds no field names,
 * so both functions must change together. The recent heroes are one vector, newest first, that
 * parseRecentHeroes reads, addRecentHero reorders and recentHeroesText writes out.
 */
#include "sheet/sheetstate.h"

#include <algorithm>
#include <iterator>

#include "platform/rtl/paths.h"

namespace kld {
namespace {

constexpr std::string_view kMagic = "KLDJ";
constexpr uint16_t kFirstVersion = 1;
// Magic, version, a reserved field, payload length and CRC: 16 bytes.
constexpr size_t kHeaderSize = 4 + 2 + 2 + 4 + 4;

// Every whole-number working value, in the order of the record. A working value
// added to the sheet changes the size below and must be added here too.
constexpr int32_t WorkingValues::*kWorkingInts[] = {
    &WorkingValues::auss,  &WorkingValues::kl,    &WorkingValues::wei,   &WorkingValues::tak,
    &WorkingValues::au,    &WorkingValues::kk,    &WorkingValues::ge,    &WorkingValues::zt,
    &WorkingValues::bbe,   &WorkingValues::bmkz,  &WorkingValues::bst,   &WorkingValues::bzp,
    &WorkingValues::bins,  &WorkingValues::bbsp,  &WorkingValues::bkkb,  &WorkingValues::bvip,
    &WorkingValues::bkapp, &WorkingValues::baw,   &WorkingValues::bvw,   &WorkingValues::bkf,
    &WorkingValues::bzap,  &WorkingValues::bgeld, &WorkingValues::brz1,  &WorkingValues::brz2,
    &WorkingValues::brz3,  &WorkingValues::brz4,  &WorkingValues::barz1, &WorkingValues::barz2,
    &WorkingValues::barz3, &WorkingValues::barz4, &WorkingValues::biw,   &WorkingValues::bgew,
    &WorkingValues::gro,   &WorkingValues::ins,   &WorkingValues::kf,    &WorkingValues::zp,
    &WorkingValues::aw,    &WorkingValues::vw,    &WorkingValues::bsp,   &WorkingValues::kkb,
    &WorkingValues::vip,   &WorkingValues::kap,   &WorkingValues::kapp,  &WorkingValues::maw,
    &WorkingValues::be,    &WorkingValues::vw2,   &WorkingValues::giw,   &WorkingValues::mkz,
    &WorkingValues::zap,   &WorkingValues::gew,   &WorkingValues::trag,  &WorkingValues::rz1,
    &WorkingValues::rz2,   &WorkingValues::rz3,   &WorkingValues::rz4,   &WorkingValues::bazp,
    &WorkingValues::geld,  &WorkingValues::alt,   &WorkingValues::fig,   &WorkingValues::schi};
constexpr size_t kWorkingIntCount = std::size(kWorkingInts);
// The whole numbers, the ST sum (one byte, padded) and the three flags (padded).
static_assert(sizeof(WorkingValues) == kWorkingIntCount * 4 + 4 + 4,
              "a working value is missing from the journal record");

// The largest payload the writer makes: every text at its budget.
constexpr size_t kTextCount = kEditCount + kPanelCount + kListCount + kTalentBoxCount;
// The terms follow the order in which journalBytes writes. A field added there needs its term
// here, or the check below no longer proves that parseJournal accepts the largest record.
constexpr size_t kLargestRecord = kHeaderSize + 8 + 1 + 50 + 4 + kTextCount * (2 + kMaxJournalText) + kListCount * 4 +
                                  1 + kWorkingIntCount * 4 + 1 + 3 * (2 + kMaxJournalPath + 8) +
                                  (2 + kMaxJournalPath) + 1 + kHeroRecordCount * 4;
static_assert(kLargestRecord <= kMaxJournalBytes, "the journal's budget is smaller than a record");

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Each step shifts out one bit and, if it was 1, folds in the reflected CRC-32 polynomial.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Appends fields with the low byte first, whatever the byte order of the machine: u16(0x1234)
// gives the bytes 34 12.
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
    void u64(uint64_t v) { i64(static_cast<int64_t>(v)); }
    void text(const std::string& s)
    {
        // A text over the budget is shortened, not refused. Its length goes into 16 bits, so the
        // budget may not exceed 65535.
        const std::string_view cut = utf8Prefix(s, kMaxJournalText);
        u16(static_cast<uint16_t>(cut.size()));
        m_out.append(cut);
    }
    // A file name is written whole or not at all.
    void path(const std::string& s)
    {
        // A shortened path would name a different file, so a path over the limit is stored with
        // length 0 and reads back as empty.
        const size_t n = s.size() <= kMaxJournalPath ? s.size() : 0;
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
        // The low byte is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first.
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
    uint64_t u64() { return static_cast<uint64_t>(i64()); }
    std::string text(size_t budget = kMaxJournalText)
    {
        const size_t n = u16();
        // The position never passes the end, so the subtraction cannot wrap. Unlike Writer, which
        // cuts, a length over the budget is a failure here.
        if (!m_ok || n > budget || n > m_in.size() - m_pos) {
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

// The bits add up to 31, the highest flag byte parseJournal accepts; a sixth flag must raise that
// limit.
enum Flag : uint8_t { kBerechnet = 1, kZak = 2, kTalente = 4, kTalgesetzt = 8, kZufj = 16 };

} // namespace

// The result is a view into the text passed in, so that text must outlive it. With "aö" (61 C3 B6)
// and a limit of 2, the byte at 2 is a continuation byte, so the cut moves back to 1 and "a"
// remains.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t n = maxBytes;
    // Back to the first byte of the character that the cut would split.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0u) == 0x80u) --n;
    return text.substr(0, n);
}

// The files are left out, so two states that differ only in file names count as the same sheet.
bool sameSheet(const SheetState& a, const SheetState& b)
{
    return a.controls == b.controls && a.werte == b.werte && a.talents == b.talents && a.talentBoxes == b.talentBoxes;
}

// The usual CRC-32 with inverted start and end values; empty input gives 0.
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
    const WorkingValues& w = s.werte;
    p.u8(static_cast<uint8_t>((w.berechnet ? kBerechnet : 0) | (w.zak ? kZak : 0) | (w.talente ? kTalente : 0) |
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
    // Since version 2: the working values and the files.
    p.u8(static_cast<uint8_t>(kWorkingIntCount));
    // The cast keeps the bit pattern: -1 is stored as FF FF FF FF and parseJournal casts it back
    // to -1.
    for (const auto field : kWorkingInts) p.u32(static_cast<uint32_t>(w.*field));
    p.u8(w.st);
    for (const ProposedFile* f : {&s.files.save, &s.files.open, &s.files.pdf}) {
        p.path(f->name);
        p.u64(f->confirmedAt);
    }
    p.path(s.files.hero);
    p.u8(kHeroRecordCount);
    for (const int32_t r : s.files.heroRecords) p.u32(static_cast<uint32_t>(r));

    // The payload must be complete before the header can be made, since the header holds its
    // length and checksum.
    const std::string payload = std::move(p.out());
    Writer h;
    // Set directly, because text() would put a length in front of the magic.
    h.out() = std::string(kMagic);
    h.u16(kJournalVersion);
    h.u16(0);
    h.u32(static_cast<uint32_t>(payload.size()));
    h.u32(crc32(payload));
    return h.out() + payload;
}

// Returns a record only if every check passes; a damaged one is never handed over in part.
std::optional<JournalRecord> parseJournal(std::string_view bytes)
{
    if (bytes.size() > kMaxJournalBytes || bytes.size() < kHeaderSize || bytes.substr(0, 4) != kMagic)
        return std::nullopt;
    Reader h(bytes.substr(4, kHeaderSize - 4));
    const uint16_t version = h.u16();
    const uint16_t reserved = h.u16();
    const uint32_t length = h.u32();
    const uint32_t checksum = h.u32();
    // The length must match exactly, so a cut-off file and one with bytes appended are both
    // refused.
    if (version < kFirstVersion || version > kJournalVersion || reserved != 0 || length != bytes.size() - kHeaderSize) return std::nullopt;
    const std::string_view payload = bytes.substr(kHeaderSize);
    // Tested before any field is read, so the checks further down concern records that are intact
    // but do not fit this sheet.
    if (crc32(payload) != checksum) return std::nullopt;

    Reader r(payload);
    JournalRecord rec;
    SheetState& s = rec.state;
    rec.savedAt = r.i64();
    const uint8_t flags = r.u8();
    WorkingValues& w = s.werte;
    w.berechnet = flags & kBerechnet;
    w.zak = flags & kZak;
    w.talente = flags & kTalente;
    s.talents.talgesetzt = flags & kTalgesetzt;
    s.controls.zufj = flags & kZufj;
    for (uint8_t& v : s.talents.talwerte) v = r.u8();
    // The operands of || run from left to right, so the four counts are read in the order they
    // were written.
    if (r.u8() != kEditCount || r.u8() != kPanelCount || r.u8() != kListCount || r.u8() != kTalentBoxCount)
        return std::nullopt;
    for (std::string& e : s.controls.edits) e = r.text();
    for (std::string& t : s.controls.panels) t = r.text();
    for (Choice& c : s.controls.lists) {
        c.index = static_cast<int32_t>(r.u32());
        c.text = r.text();
    }
    for (std::string& b : s.talentBoxes) b = r.text();
    // A version 1 record ends before this block. Its working values keep their defaults apart from
    // the three flags read above, and its file names stay empty.
    if (version >= 2) {
        if (r.u8() != kWorkingIntCount) return std::nullopt;
        for (const auto field : kWorkingInts) w.*field = static_cast<int32_t>(r.u32());
        w.st = r.u8();
        for (ProposedFile* f : {&s.files.save, &s.files.open, &s.files.pdf}) {
            f->name = r.text(kMaxJournalPath);
            f->confirmedAt = r.u64();
        }
        s.files.hero = r.text(kMaxJournalPath);
        if (r.u8() != kHeroRecordCount) return std::nullopt;
        // Inside this loop rec is one number and hides the record of the same name.
        for (int32_t& rec : s.files.heroRecords) rec = static_cast<int32_t>(r.u32());
    }
    // A failed read returns zero and the failure sticks, so one test here covers all the reads
    // above. Bytes left over mean that the layout differs, and a flag byte of 32 or more holds an
    // unknown bit.
    if (!r.ok() || !r.atEnd() || flags > 31) return std::nullopt;
    // An index outside its list would select nothing on screen; a record that
    // holds one was not written by this program.
    for (int i = 0; i < kListCount; ++i) {
        const int32_t index = s.controls.lists[i].index;
        // -1 is valid, as startSheet itself leaves two lists without a selection.
        if (index < -1 || index >= static_cast<int32_t>(listEntries(static_cast<List>(i)).size())) return std::nullopt;
    }
    return rec;
}

std::string className(const SheetControls& c)
{
    // A text that names no entry of the list (its placeholder "Klasse" too) is no class.
    const int32_t index = c[List::heldtk].index;
    // The name is taken from the list by index; whatever text the user typed into the field is
    // ignored.
    const std::vector<std::string>& classes = listEntries(List::heldtk);
    return index >= 0 && index < static_cast<int32_t>(classes.size()) ? classes[static_cast<size_t>(index)]
                                                                       : std::string("keine Klasse");
}

std::string sheetName(const SheetState& state)
{
    return state.files.hero.empty() ? std::string(kUnsavedSheet) : baseName(state.files.hero);
}

// A sheet with a hero file is described by the file's name alone. For a fresh sheet the text after
// the colon is "keine Klasse, AUSS 12, KL 12" and so on to "GE 12".
std::string sheetSummary(const SheetState& state)
{
    if (!state.files.hero.empty()) return sheetName(state);
    const SheetControls& c = state.controls;
    std::string out = std::string(kUnsavedSheet) + ": " + className(c);
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek}) {
        const std::string& v = c[e];
        out += ", ";
        out += caption(e);
        out += " ";
        // The entries are free text, so each is held to 8 bytes, without splitting a character, to
        // keep the line short.
        out += v.empty() ? std::string("–") : std::string(utf8Prefix(v, 8));
    }
    return out;
}

std::vector<std::string> parseRecentHeroes(std::string_view text)
{
    std::vector<std::string> heroes;
    // Limits the work on an oversized text.
    text = text.substr(0, kMaxRecentBytes);
    // Only accepted names count toward the limit; empty, refused and repeated lines do not use up
    // a place.
    while (!text.empty() && heroes.size() < kRecentHeroes) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Accepts lines that end in CR LF. A CR left after this lies within the name and rules it
        // out below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A name with a control character of the list's own (NUL, CR) is no name it wrote.
        if (line.empty() || line.size() > kMaxRecentLine || line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
            continue;
        // The first occurrence stays, which is the more recent one.
        if (std::find(heroes.begin(), heroes.end(), line) != heroes.end()) continue;
        heroes.emplace_back(line);
    }
    return heroes;
}

std::string recentHeroesText(const std::vector<std::string>& heroes)
{
    std::string out;
    for (const std::string& h : heroes) {
        // A line break inside a name would read back as two names, so such a name is skipped. The
        // length 3 is given because a plain C string would end at the NUL.
        if (h.empty() || h.size() > kMaxRecentLine || h.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
            continue;
        out += h;
        out += '\n';
    }
    return out;
}

// Adding C to A, B, C gives C, A, B: the old entry goes first, so the name never stands twice and
// a full list loses its last entry only for a new name. Names are compared byte for byte.
void addRecentHero(std::vector<std::string>& heroes, const std::string& fileName)
{
    heroes.erase(std::remove(heroes.begin(), heroes.end(), fileName), heroes.end());
    heroes.insert(heroes.begin(), fileName);
    if (heroes.size() > kRecentHeroes) heroes.resize(kRecentHeroes);
}

} // namespace kld
