/*
 * Turns the bytes of a help text into a Document of paragraphs and runs, as RTF or as plain text
 * depending on how the bytes begin. For RTF a Reader walks the input once: run() looks at the next
 * byte and hands braces, backslashes and text to separate methods, which change the current State
 * or pass characters on. Characters go through emit(), which routes them by the state's
 * destination, while stretches of ordinary ASCII go straight to appendToRun(). Braces save and
 * restore the State, so formatting and destination end with their group. Fonts and colours are
 * looked up as text is added, so the header tables have to come before the text that uses them.
 */
#include "dialogs/rtf/rtfreader.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/rtl/codepage.h"

namespace kld::rtf {
namespace {

// Groups nested deeper than this share the innermost saved state instead of
// saving their own: formatting changed inside them then lasts until the group
// at this depth closes. No real document comes near this depth, and it keeps
// the memory for saved states bounded whatever the input.
constexpr std::size_t kMaxSavedStates = 10000;

// Bounds on the tables a file can declare, so that a hostile file cannot make
// every run carry a huge font name or the tables grow without need.
constexpr std::size_t kMaxFonts = 4096;
// Index 0 counts towards this limit, so the highest colour index that can be looked up is 4095.
constexpr std::size_t kMaxColors = 4096;
constexpr std::size_t kMaxFontNameBytes = 64;

// Numeric parameters are clamped to this magnitude while they are read.
constexpr long long kParamLimit = 1'000'000'000;

constexpr int kMaxFontSize = 3276;     // half-points
constexpr int kMaxIndent = 31680;      // twips: 22 inches
constexpr int kMaxFallbackChars = 64;  // \ucN
constexpr int kDefaultCodePage = 1252;

constexpr char32_t kReplacement = 0xFFFD;

// Where characters go while a group is read: into the current paragraph, into a table entry, or
// nowhere.
enum class Dest : unsigned char { Text, FontTable, ColorTable, Skip };

// What a group saves and restores.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int fontSize = kDefaultFontSize;
    int font = -1;  // font number; -1: the document's default font (\deff)
    int color = 0;  // colour table index; 0: default
    int highlight = 0;
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int firstLineIndent = 0;
    int fallbackChars = 1;  // \uc
    // Part of the saved state, so a table or a skipped group ends at its closing brace without any
    // further bookkeeping.
    Dest dest = Dest::Text;
};

// Several control words share one value where this reader treats them alike, so keyword() needs
// only one case for them.
enum class Kw {
    // text
    Par, Line, Tab, Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote, Rdblquote,
    Emspace, Enspace, Qmspace,
    // character formatting
    Bold, Italic, Underline, UnderlineNone, Strike, Hidden, Plain, FontSize, Font,
    Color, Highlight,
    // paragraph formatting
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, FirstIndent,
    // document and reading
    Ansi, AnsiCodePage, DefaultFont, FallbackChars, Unicode,
    // tables of the header
    FontTable, ColorTable, Charset, CodePage, Red, Green, Blue,
    // groups whose content is not shown
    SkipDest,
};

// The table is built on the first call and lives until the program ends. Its keys are views of
// string literals, so they stay valid as long. Names must match exactly, and without the leading
// backslash.
const std::unordered_map<std::string_view, Kw>& keywords()
{
    // Tables are flattened: \cell becomes a tab and \row ends a paragraph, so a row of three cells
    // reads as one line with a tab after each cell. Page and section breaks end a paragraph too.
    static const std::unordered_map<std::string_view, Kw> table = {
        {"par", Kw::Par}, {"page", Kw::Par}, {"sect", Kw::Par}, {"row", Kw::Par},
        {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Tab},
        {"emdash", Kw::Emdash}, {"endash", Kw::Endash}, {"bullet", Kw::Bullet},
        {"lquote", Kw::Lquote}, {"rquote", Kw::Rquote},
        {"ldblquote", Kw::Ldblquote}, {"rdblquote", Kw::Rdblquote},
        {"emspace", Kw::Emspace}, {"enspace", Kw::Enspace}, {"qmspace", Kw::Qmspace},

        {"b", Kw::Bold}, {"i", Kw::Italic}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
        {"ul", Kw::Underline}, {"uld", Kw::Underline}, {"uldb", Kw::Underline},
        {"uldash", Kw::Underline}, {"uldashd", Kw::Underline}, {"uldashdd", Kw::Underline},
        {"ulhwave", Kw::Underline}, {"ulldash", Kw::Underline}, {"ulth", Kw::Underline},
        {"ulthd", Kw::Underline}, {"ulthdash", Kw::Underline}, {"ulthdashd", Kw::Underline},
        {"ulthdashdd", Kw::Underline}, {"ulthldash", Kw::Underline},
        {"ululdbwave", Kw::Underline}, {"ulw", Kw::Underline}, {"ulwave", Kw::Underline},
        {"ulnone", Kw::UnderlineNone}, {"v", Kw::Hidden}, {"plain", Kw::Plain},
        {"fs", Kw::FontSize}, {"f", Kw::Font}, {"cf", Kw::Color},
        {"highlight", Kw::Highlight}, {"cb", Kw::Highlight}, {"chcbpat", Kw::Highlight},

        {"pard", Kw::Pard}, {"ql", Kw::AlignLeft}, {"qc", Kw::AlignCenter},
        {"qr", Kw::AlignRight}, {"qj", Kw::AlignJustify}, {"qd", Kw::AlignJustify},
        {"li", Kw::LeftIndent}, {"lin", Kw::LeftIndent}, {"fi", Kw::FirstIndent},

        {"ansi", Kw::Ansi}, {"ansicpg", Kw::AnsiCodePage}, {"deff", Kw::DefaultFont},
        {"uc", Kw::FallbackChars}, {"u", Kw::Unicode},

        {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable},
        {"fcharset", Kw::Charset}, {"cpg", Kw::CodePage},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},

        {"info", Kw::SkipDest}, {"stylesheet", Kw::SkipDest}, {"pict", Kw::SkipDest},
        {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest},
        {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest},
        {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest},
        {"annotation", Kw::SkipDest}, {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest},
        {"atndate", Kw::SkipDest}, {"atnref", Kw::SkipDest},
        {"object", Kw::SkipDest}, {"objdata", Kw::SkipDest}, {"objclass", Kw::SkipDest},
        {"fldinst", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest},
        {"txe", Kw::SkipDest}, {"rxe", Kw::SkipDest}, {"bkmkstart", Kw::SkipDest},
        {"bkmkend", Kw::SkipDest}, {"listtable", Kw::SkipDest},
        {"listoverridetable", Kw::SkipDest}, {"revtbl", Kw::SkipDest},
        {"rsidtbl", Kw::SkipDest}, {"generator", Kw::SkipDest}, {"filetbl", Kw::SkipDest},
        {"themedata", Kw::SkipDest}, {"colorschememapping", Kw::SkipDest},
        {"latentstyles", Kw::SkipDest}, {"datastore", Kw::SkipDest},
        {"xmlnstbl", Kw::SkipDest}, {"ftnsep", Kw::SkipDest}, {"ftnsepc", Kw::SkipDest},
        {"ftncn", Kw::SkipDest}, {"aftnsep", Kw::SkipDest}, {"aftnsepc", Kw::SkipDest},
        {"aftncn", Kw::SkipDest}, {"pn", Kw::SkipDest}, {"template", Kw::SkipDest},
        {"nonshppict", Kw::SkipDest}, {"shp", Kw::SkipDest}, {"shpinst", Kw::SkipDest},
        {"userprops", Kw::SkipDest}, {"docvar", Kw::SkipDest}, {"falt", Kw::SkipDest},
        {"panose", Kw::SkipDest},
    };
    return table;
}

bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15, or -1 for a byte that is no hex digit, which is how hexEscape() knows where to
// stop.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Plain text that can be copied as it stands: printable ASCII without the
// three characters that mean something in RTF. A table, since it is asked for
// every byte of ordinary text.
struct PlainAsciiTable {
    bool plain[256] = {};
    constexpr PlainAsciiTable()
    {
        // Entries from 0x7F up stay false, so those bytes take the slow path in text() and are
        // converted through the code page.
        for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '\\' && c != '{' && c != '}';
    }
};
constexpr PlainAsciiTable kPlainAscii;

bool isPlainAscii(unsigned char c)
{
    return kPlainAscii.plain[c];
}

// The code page that a font's character set implies; 0 when the document's.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;    // ANSI
    case 238: return 1250;  // Eastern Europe
    case 204: return 1251;  // Cyrillic
    default: return 0;
    }
}

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

struct FontEntry {
    std::string name;
    int codePage = 0;  // 0: the document's code page
};

// Reads one input and is then spent, as run() moves the document out. It keeps only a view of the
// bytes, so they must outlive it. Each branch of the main loop moves m_pos forward by at least one
// byte, which is what guarantees that reading ends.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    Document run();

private:
    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord();
    void keyword(Kw kw, bool hasParam, int param);
    void text();
    void hexEscape();
    void unicodeChar(int param);
    void emit(char32_t cp);
    void appendToRun(std::string_view utf8);
    void flushPendingHigh();
    void endParagraph();
    void finish();
    void commitFont();
    void commitColor();
    int currentCodePage() const;
    CharFormat resolveFormat() const;
    std::optional<Rgb> colorAt(int index) const;

    std::string_view m_in;
    std::size_t m_pos = 0;

    State m_state;
    std::vector<State> m_saved;
    std::size_t m_sharedDepth = 0;  // open groups beyond kMaxSavedStates

    int m_docCodePage = kDefaultCodePage;
    int m_defaultFont = 0;
    // Keyed by the number given with \f, as a file may number its fonts with gaps and in any
    // order.
    std::map<int, FontEntry> m_fonts;
    // A colour's position is its index for \cf and \highlight. An entry without components is kept
    // as nullopt so that later ones keep their positions.
    std::vector<std::optional<Rgb>> m_colors;

    // The font table entry being read.
    int m_entryFont = 0;
    // 0 until \fcharset or \cpg sets it; the name is then read as currentCodePage() would read
    // body text.
    int m_entryCodePage = 0;
    std::string m_entryName;
    // The colour table entry being read.
    Rgb m_entryColor;
    bool m_entryHasColor = false;

    int m_skipFallback = 0;      // fallback characters still to drop after \u
    char32_t m_pendingHigh = 0;  // high surrogate waiting for its low half

    std::string m_scratch;  // one character's UTF-8

    Document m_doc;
    Paragraph m_para;
    // Set when the current format may differ from that of the last run. appendToRun() resolves the
    // format again only then, which spares the font and colour lookups for most stretches of text.
    bool m_formatDirty = true;
    // Paragraph formatting in force when text was last added, for a last
    // paragraph that ends with the file rather than with \par.
    Alignment m_textAlignment = Alignment::Left;
    int m_textLeftIndent = 0;
    int m_textFirstIndent = 0;
};

Document Reader::run()
{
    const std::size_t n = m_in.size();
    while (m_pos < n) {
        const auto c = static_cast<unsigned char>(m_in[m_pos]);
        switch (c) {
        case '{':
            ++m_pos;
            openGroup();
            break;
        case '}':
            ++m_pos;
            closeGroup();
            break;
        case '\\':
            ++m_pos;
            controlSequence();
            break;
        // Line ends in the source only wrap it and are no text. They do not use up a fallback
        // character either.
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            text();
            break;
        }
    }
    finish();
    return std::move(m_doc);
}

void Reader::openGroup()
{
    m_skipFallback = 0;
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_state);
    else
        ++m_sharedDepth;
}

void Reader::closeGroup()
{
    m_skipFallback = 0;
    // The groups without a saved state are the innermost ones, so their closing braces come first
    // and must be used up before any state is popped.
    if (m_sharedDepth > 0) {
        --m_sharedDepth;
        return;
    }
    if (m_saved.empty()) return;  // a '}' without its '{': ignored
    // A last entry may lack its ';'. This has to run before the state is restored, as afterwards
    // the destination may no longer be the font table.
    if (m_state.dest == Dest::FontTable && !m_entryName.empty()) commitFont();
    m_state = m_saved.back();
    m_saved.pop_back();
    m_formatDirty = true;
}

// Called with m_pos just behind the backslash. A lower-case letter starts a control word; any
// other byte is a symbol of its own, of which only \' takes more bytes.
void Reader::controlSequence()
{
    if (m_pos >= m_in.size()) return;
    const auto c = static_cast<unsigned char>(m_in[m_pos]);
    if (isLower(c)) {
        controlWord();
        return;
    }
    ++m_pos;
    // Handled ahead of the fallback check because hexEscape() must consume its digits even when
    // the character is dropped; it does the counting itself.
    if (c == '\'') {
        hexEscape();
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        emit(c);
        break;
    case '~': emit(0x00A0); break;  // no-break space
    case '_': emit(0x2011); break;  // no-break hyphen
    case '-': break;                // optional hyphen: never shown
    case '*':
        // Skips the rest of the group, whether or not the word that follows is known. \fonttbl and
        // \colortbl leave this destination alone, so they cannot switch reading back on.
        m_state.dest = Dest::Skip;
        break;
    case '\r':
    case '\n':
        // A backslash at the end of a source line means the same as \par.
        if (m_state.dest == Dest::Text) endParagraph();
        break;
    case '\t': emit('\t'); break;
    default: break;  // \: \| and others that this viewer has no use for
    }
}

// Reads the letters, an optional signed number and one delimiting space. The word is consumed in
// full before it is judged, so an unknown or dropped word leaves none of its parts behind as text.
void Reader::controlWord()
{
    const std::size_t n = m_in.size();
    const std::size_t start = m_pos;
    while (m_pos < n && isLower(static_cast<unsigned char>(m_in[m_pos]))) ++m_pos;
    const std::string_view name = m_in.substr(start, m_pos - start);

    bool hasParam = false;
    int param = 0;
    if (m_pos < n) {
        // A minus belongs to the parameter only if a digit follows. In \b-x the word is \b without
        // a parameter, and "-x" stays text.
        const bool minus = m_in[m_pos] == '-' && m_pos + 1 < n
                           && isDigit(static_cast<unsigned char>(m_in[m_pos + 1]));
        if (minus || isDigit(static_cast<unsigned char>(m_in[m_pos]))) {
            if (minus) ++m_pos;
            long long v = 0;
            while (m_pos < n && isDigit(static_cast<unsigned char>(m_in[m_pos]))) {
                // Further digits are consumed but no longer added once the limit is reached. The
                // largest value before the clamp is 9,999,999,999, which fits a long long, and
                // after it the value fits an int with either sign.
                if (v < kParamLimit) v = v * 10 + (m_in[m_pos] - '0');
                ++m_pos;
            }
            v = std::min(v, kParamLimit);
            hasParam = true;
            param = static_cast<int>(minus ? -v : v);
        }
    }
    // Only one space is taken, so \b followed by two spaces leaves one of them as text.
    if (m_pos < n && m_in[m_pos] == ' ') ++m_pos;  // the delimiter belongs to the word

    // Must come before the fallback check: the raw bytes can hold braces and backslashes, and have
    // to be jumped over even when the word itself is dropped as fallback. Word and data together
    // count as one fallback character.
    if (name == "bin") {
        // Raw bytes follow; they are skipped whatever they hold.
        const std::size_t count =
            hasParam && param > 0 ? std::min<std::size_t>(static_cast<std::size_t>(param), n - m_pos) : 0;
        // The count was limited to the bytes that remain, so m_pos cannot pass the end.
        m_pos += count;
        if (m_skipFallback > 0) --m_skipFallback;
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    // Control words are at most 32 letters long; anything else is a word this
    // viewer does not know, and is ignored.
    if (name.size() > 32) return;
    const auto& table = keywords();
    const auto it = table.find(name);
    if (it != table.end()) keyword(it->second, hasParam, param);
}

void Reader::keyword(Kw kw, bool hasParam, int param)
{
    // Toggles are on without a parameter or with a nonzero one: \b and \b1 switch bold on, \b0
    // switches it off.
    const bool on = !hasParam || param != 0;
    State& s = m_state;
    switch (kw) {
    case Kw::Par:
        // endParagraph() does not look at the destination, so it is checked here. Hidden text does
        // not matter: a \par inside it still ends the paragraph.
        if (s.dest == Dest::Text) endParagraph();
        return;
    // The character words leave the destination to emit() and return early, since they do not
    // change the format.
    case Kw::Line: emit(0x2028); return;
    case Kw::Tab: emit('\t'); return;
    case Kw::Emdash: emit(0x2014); return;
    case Kw::Endash: emit(0x2013); return;
    case Kw::Bullet: emit(0x2022); return;
    case Kw::Lquote: emit(0x2018); return;
    case Kw::Rquote: emit(0x2019); return;
    case Kw::Ldblquote: emit(0x201C); return;
    case Kw::Rdblquote: emit(0x201D); return;
    case Kw::Emspace: emit(0x2003); return;
    case Kw::Enspace: emit(0x2002); return;
    case Kw::Qmspace: emit(0x2005); return;

    case Kw::Bold: s.bold = on; break;
    case Kw::Italic: s.italic = on; break;
    case Kw::Underline: s.underline = on; break;
    case Kw::UnderlineNone: s.underline = false; break;
    case Kw::Strike: s.strike = on; break;
    case Kw::Hidden: s.hidden = on; break;
    case Kw::Plain:
        s.bold = s.italic = s.underline = s.strike = s.hidden = false;
        s.fontSize = kDefaultFontSize;
        s.font = -1;
        s.color = 0;
        s.highlight = 0;
        break;
    case Kw::FontSize:
        // A missing, zero or negative size gives the default of 24 half-points.
        s.fontSize = hasParam && param > 0 ? std::min(param, kMaxFontSize) : kDefaultFontSize;
        break;
    case Kw::Font:
        // In the font table \f starts a new entry, and a name still waiting for its ';' is stored
        // under the old number first. With {\f0 Arial;} the number is set to 0, the letters
        // collect in m_entryName and the ';' stores them as font 0. Elsewhere \f selects a font.
        if (s.dest == Dest::FontTable) {
            if (!m_entryName.empty()) commitFont();
            m_entryFont = param;
            m_entryCodePage = 0;
        } else {
            s.font = param;
        }
        break;
    case Kw::Color: s.color = param; break;
    case Kw::Highlight: s.highlight = param; break;

    case Kw::Pard:
        s.alignment = Alignment::Left;
        s.leftIndent = 0;
        s.firstLineIndent = 0;
        break;
    case Kw::AlignLeft: s.alignment = Alignment::Left; break;
    case Kw::AlignCenter: s.alignment = Alignment::Center; break;
    case Kw::AlignRight: s.alignment = Alignment::Right; break;
    case Kw::AlignJustify: s.alignment = Alignment::Justify; break;
    case Kw::LeftIndent: s.leftIndent = clampInt(param, -kMaxIndent, kMaxIndent); break;
    case Kw::FirstIndent: s.firstLineIndent = clampInt(param, -kMaxIndent, kMaxIndent); break;

    case Kw::Ansi: m_docCodePage = kDefaultCodePage; break;
    case Kw::AnsiCodePage: m_docCodePage = hasParam ? param : kDefaultCodePage; break;
    case Kw::DefaultFont: m_defaultFont = param; break;
    case Kw::FallbackChars: s.fallbackChars = clampInt(param, 0, kMaxFallbackChars); break;
    case Kw::Unicode:
        unicodeChar(param);
        m_skipFallback = s.fallbackChars;
        return;

    case Kw::FontTable:
        if (s.dest != Dest::Skip) {
            s.dest = Dest::FontTable;
            m_entryName.clear();
            m_entryFont = 0;
            m_entryCodePage = 0;
        }
        break;
    case Kw::ColorTable:
        // Inside a skipped group the table is not read, so its ';' characters add no entries.
        if (s.dest != Dest::Skip) {
            s.dest = Dest::ColorTable;
            m_entryHasColor = false;
            m_entryColor = Rgb{};
        }
        break;
    case Kw::Charset:
        if (s.dest == Dest::FontTable) m_entryCodePage = codePageOfCharset(param);
        break;
    case Kw::CodePage:
        if (s.dest == Dest::FontTable) m_entryCodePage = param;
        break;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
        if (s.dest == Dest::ColorTable) {
            // Clamped before the cast, as a value such as 256 would otherwise wrap round to 0.
            const auto v = static_cast<std::uint8_t>(clampInt(param, 0, 255));
            if (kw == Kw::Red) m_entryColor.red = v;
            else if (kw == Kw::Green) m_entryColor.green = v;
            else m_entryColor.blue = v;
            m_entryHasColor = true;
        }
        break;

    case Kw::SkipDest: s.dest = Dest::Skip; break;
    }
    // Set even by words that leave the format as it was. That costs one comparison in
    // appendToRun(), which starts no new run when the formats are equal.
    m_formatDirty = true;
}

void Reader::text()
{
    const auto c = static_cast<unsigned char>(m_in[m_pos]);
    // Fallback is dropped one byte at a time, so the fast path below must not be reached while
    // some is still due.
    if (m_skipFallback > 0) {
        --m_skipFallback;
        ++m_pos;
        return;
    }
    if (m_state.dest == Dest::Text && !m_state.hidden && isPlainAscii(c)) {
        // The common case: copy a stretch of ordinary text in one go.
        const char* const begin = m_in.data() + m_pos;
        const char* const end = m_in.data() + m_in.size();
        const char* p = begin;
        while (p != end && kPlainAscii.plain[static_cast<unsigned char>(*p)]) ++p;
        m_pos += static_cast<std::size_t>(p - begin);
        // The fast path bypasses emit(), so a high surrogate left alone has to be written here,
        // ahead of the text that follows it.
        flushPendingHigh();
        appendToRun(std::string_view(begin, static_cast<std::size_t>(p - begin)));
        return;
    }
    // Control characters, bytes from 0x7F up and text for the tables go one by one; emit() decides
    // what becomes of them.
    ++m_pos;
    emit(codePageToUnicode(currentCodePage(), c));
}

// Called with m_pos behind \' and takes up to two hex digits. A single digit counts as the whole
// value, and with none nothing is consumed or shown.
void Reader::hexEscape()
{
    const std::size_t n = m_in.size();
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_pos < n) {
        const int h = hexValue(static_cast<unsigned char>(m_in[m_pos]));
        if (h < 0) break;
        value = value * 16 + h;
        ++digits;
        ++m_pos;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    if (digits == 0) return;
    emit(codePageToUnicode(currentCodePage(), static_cast<unsigned char>(value)));
}

void Reader::unicodeChar(int param)
{
    // \u takes a signed 16-bit number; negative ones stand for 65536 more.
    long long v = param;
    // A value below -65536 is still negative after this and becomes the replacement character.
    if (v < 0) v += 65536;
    if (v < 0 || v > 0x10FFFF) {
        flushPendingHigh();
        emit(kReplacement);
        return;
    }
    const auto cp = static_cast<char32_t>(v);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        flushPendingHigh();
        m_pendingHigh = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_pendingHigh == 0) {
            emit(kReplacement);
            return;
        }
        const char32_t combined = 0x10000 + ((m_pendingHigh - 0xD800) << 10) + (cp - 0xDC00);
        // Cleared before emit(), which would otherwise take the high half for an unpaired one and
        // write a replacement character first.
        m_pendingHigh = 0;
        emit(combined);
        return;
    }
    emit(cp);
}

void Reader::flushPendingHigh()
{
    if (m_pendingHigh == 0) return;
    // Cleared first because emit() calls back into this method; the nested call then finds nothing
    // to do.
    m_pendingHigh = 0;
    emit(kReplacement);
}

void Reader::emit(char32_t cp)
{
    flushPendingHigh();
    switch (m_state.dest) {
    case Dest::Text: {
        if (m_state.hidden) return;
        // U+2029 is Unicode's paragraph separator, so it acts like \par instead of entering the
        // text.
        if (cp == 0x2029) {
            endParagraph();
            return;
        }
        if (cp < 0x20 && cp != '\t') return;
        if (cp == 0x7F) return;
        if (cp >= 0xFDD0 && cp <= 0xFDEF) cp = kReplacement;  // never text
        m_scratch.clear();
        appendUtf8(m_scratch, cp);
        appendToRun(m_scratch);
        return;
    }
    case Dest::FontTable:
        if (cp == ';') {
            commitFont();
        } else if (cp >= 0x20) {
            m_scratch.clear();
            appendUtf8(m_scratch, cp);
            // A character that would pass the limit is left out whole, so the name never ends in
            // half a UTF-8 sequence. At 63 bytes a two-byte character is dropped while a later
            // ASCII letter still fits.
            if (m_entryName.size() + m_scratch.size() <= kMaxFontNameBytes) m_entryName += m_scratch;
        }
        return;
    case Dest::ColorTable:
        if (cp == ';') commitColor();
        return;
    case Dest::Skip:
        return;
    }
}

void Reader::appendToRun(std::string_view utf8)
{
    // Keeps the rule that a paragraph never holds a run with empty text.
    if (utf8.empty()) return;
    // The check for no runs is needed because endParagraph() starts an empty paragraph without
    // setting m_formatDirty.
    if (m_formatDirty || m_para.runs.empty()) {
        CharFormat format = resolveFormat();
        // Formats are compared by value, so \b followed at once by \b0 does not split the text
        // into two runs.
        if (m_para.runs.empty() || !(m_para.runs.back().format == format))
            m_para.runs.push_back(Run{std::string(), std::move(format)});
        m_formatDirty = false;
    }
    m_para.runs.back().text.append(utf8);
    m_textAlignment = m_state.alignment;
    m_textLeftIndent = m_state.leftIndent;
    m_textFirstIndent = m_state.firstLineIndent;
}

// Alignment and indents are those in force at the paragraph's end, not at its first character. A
// paragraph without runs is stored too, as an empty line.
void Reader::endParagraph()
{
    flushPendingHigh();
    m_para.alignment = m_state.alignment;
    m_para.leftIndent = m_state.leftIndent;
    m_para.firstLineIndent = m_state.firstLineIndent;
    m_doc.paragraphs.push_back(std::move(m_para));
    // A moved-from paragraph has no guaranteed content, so it is replaced before more text
    // arrives.
    m_para = Paragraph{};
}

void Reader::finish()
{
    flushPendingHigh();
    // A last paragraph that ends with the file rather than with \par counts
    // only if it holds text, as after a closing \par nothing more is shown.
    if (m_para.runs.empty()) return;
    // In a file that ends with {\qc Title} the closing brace has already brought back the left
    // alignment; the values noted with the last text still say centred.
    m_para.alignment = m_textAlignment;
    m_para.leftIndent = m_textLeftIndent;
    m_para.firstLineIndent = m_textFirstIndent;
    m_doc.paragraphs.push_back(std::move(m_para));
    m_para = Paragraph{};
}

void Reader::commitFont()
{
    std::string_view name = m_entryName;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // With the table full, new numbers are ignored but a known one can still be replaced. For a
    // number declared twice the last entry wins.
    if (m_fonts.size() < kMaxFonts || m_fonts.count(m_entryFont) != 0)
        m_fonts[m_entryFont] = FontEntry{std::string(name), m_entryCodePage};
    m_entryName.clear();
    m_formatDirty = true;
}

void Reader::commitColor()
{
    // The leading ';' in {\colortbl;\red255\green0\blue0;} stores an empty entry 0, and the second
    // ';' stores red as entry 1, the one \cf1 selects.
    if (m_colors.size() < kMaxColors)
        m_colors.push_back(m_entryHasColor ? std::optional<Rgb>(m_entryColor) : std::nullopt);
    m_entryHasColor = false;
    m_entryColor = Rgb{};
    m_formatDirty = true;
}

// The first code page that is set wins: that of the font entry being read, then that of the
// current or default font, then the document's.
int Reader::currentCodePage() const
{
    if (m_state.dest == Dest::FontTable && m_entryCodePage != 0) return m_entryCodePage;
    const int number = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto it = m_fonts.find(number);
    if (it != m_fonts.end() && it->second.codePage != 0) return it->second.codePage;
    return m_docCodePage;
}

std::optional<Rgb> Reader::colorAt(int index) const
{
    // Index 0 is the automatic colour, whatever the table says for it.
    if (index <= 0 || static_cast<std::size_t>(index) >= m_colors.size()) return std::nullopt;
    return m_colors[static_cast<std::size_t>(index)];
}

// The hidden flag is not carried over, as hidden text never reaches a run. A font number without
// an entry leaves the family empty, which means the default font.
CharFormat Reader::resolveFormat() const
{
    CharFormat f;
    f.bold = m_state.bold;
    f.italic = m_state.italic;
    f.underline = m_state.underline;
    f.strike = m_state.strike;
    f.fontSize = m_state.fontSize;
    const int number = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto it = m_fonts.find(number);
    if (it != m_fonts.end()) f.fontFamily = it->second.name;
    f.color = colorAt(m_state.color);
    f.highlight = colorAt(m_state.highlight);
    return f;
}

} // namespace

std::string Paragraph::text() const
{
    std::size_t size = 0;
    for (const Run& r : runs) size += r.text.size();
    std::string out;
    out.reserve(size);
    for (const Run& r : runs) out += r.text;
    return out;
}

// An empty paragraph adds nothing but its separator. Breaks made by \line stay U+2028 and so
// remain distinct from paragraph ends.
std::string Document::text() const
{
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        for (const Run& r : paragraphs[i].runs) out += r.text;
    }
    return out;
}

bool isRtf(std::string_view bytes)
{
    // Input shorter than five bytes simply compares unequal. Nothing may come before the brace:
    // with a leading space or byte order mark the file is read as plain text.
    return bytes.substr(0, 5) == "{\\rtf";
}

Document parse(std::string_view bytes)
{
    return Reader(bytes).run();
}

Document parsePlainText(std::string_view bytes)
{
    Document doc;
    doc.plainText = true;
    std::string text;
    if (isValidUtf8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        text.assign(bytes);
    } else {
        text = cp1252ToUtf8(bytes);
    }
    // UTF-8 and the converted text keep every byte below 0x80 as it stands,
    // so line ends and control characters can be found byte by byte.
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Each pass reads one line and its end. "a", CR LF, CR LF, "b" gives three paragraphs with the
    // middle one empty, while "a" and a single LF give just one, because the loop stops at the end
    // of the text.
    while (i < n) {
        Paragraph para;
        std::string line;
        while (i < n && text[i] != '\r' && text[i] != '\n') {
            const auto c = static_cast<unsigned char>(text[i]);
            // The comparison is on the unsigned value, so the bytes of multi-byte UTF-8
            // characters, all 0x80 or above, are kept.
            if (c >= 0x20 || c == '\t') line += text[i];
            ++i;
        }
        if (!line.empty()) para.runs.push_back(Run{std::move(line), CharFormat{}});
        doc.paragraphs.push_back(std::move(para));
        if (i < n) {
            // Steps over the CR of a CR LF pair so that the two bytes count as one line end and
            // add no empty paragraph.
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
        }
    }
    return doc;
}

Document read(std::string_view bytes)
{
    return isRtf(bytes) ? parse(bytes) : parsePlainText(bytes);
}

} // namespace kld::rtf
