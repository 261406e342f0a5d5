#include "platform/rtf/rtfreader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string_view>
#include <utility>

#include "platform/rtl/codepage.h"
#include "platform/rtl/intconv.h"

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
constexpr std::size_t kMaxColors = 4096;
constexpr std::size_t kMaxFontNameBytes = 64;

// Numeric parameters are clamped to this magnitude while they are read.
constexpr long long kParamLimit = 1'000'000'000;

constexpr int kMaxFontSize = 3276;     // half-points
// Characters smaller than 6 point are read as 6 point: smaller ones cannot be
// read on a screen, and they pack so much text into a screen's height (Qt's
// layout goes on by at least 2,000 pixels at a time) that laying out 0.5
// point text took the help window 150 ms a turn.
constexpr int kMinFontSize = 12;       // half-points
constexpr int kMaxIndent = 31680;      // twips: 22 inches
constexpr int kMaxFallbackChars = 64;  // \ucN
constexpr int kMaxCells = 63;          // cells a table row can have
constexpr int kMaxScale = 10000;       // percent, for \picscalex and \picscaley
constexpr std::size_t kMaxFields = 100000;
constexpr std::size_t kMaxFieldInstBytes = 2048;
constexpr int kDefaultCodePage = 1252;

constexpr char32_t kReplacement = 0xFFFD;

enum class Dest : unsigned char {
    Text, FontTable, ColorTable, Skip,
    Picture,     // the data of a picture
    FieldInst,   // the instruction of a field, such as HYPERLINK "..."
    NestProps,   // the row properties of a nested table: not shown, but its \nestrow ends the row
};

// Paragraph formatting, as a group saves and restores it.
struct ParaProps {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int firstLineIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;  // \sl as given
    bool lineMultiple = false;  // \slmult1
    bool inTable = false;       // \intbl
};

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
    ParaProps para;
    int fallbackChars = 1;  // \uc
    int field = -1;  // the field whose group this is in; -1: none
    int link = -1;   // index into Document::links of the link the text belongs to
    Dest dest = Dest::Text;
};

enum class Kw {
    // text
    Par, Line, Tab, Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote, Rdblquote,
    Emspace, Enspace, Qmspace,
    // character formatting
    Bold, Italic, Underline, UnderlineNone, Strike, Hidden, Plain, FontSize, Font,
    Color, Highlight,
    // paragraph formatting
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, FirstIndent,
    RightIndent, SpaceBefore, SpaceAfter, LineSpacing, LineMultiple,
    // tables
    InTable, Cell, Row, NestCell, NestRow, NestTableProps, RowDefaults, CellX, RowLeft, RowGap,
    RowAlignLeft, RowAlignCenter, RowAlignRight, CellBorderTop, CellBorderLeft, CellBorderBottom,
    CellBorderRight, OtherBorder, BorderNone, BorderSingle, BorderDouble, BorderHair, BorderWidth,
    BorderColor, CellTop, CellCenter, CellBottom, CellShading, CellPadLeft, CellPadTop, CellPadRight,
    CellPadBottom,
    // pictures
    Pict, ShapePict, PictPng, PictJpeg, PictOther, PictWidthGoal, PictHeightGoal, PictScaleX, PictScaleY,
    // fields
    Field, FieldInst, FieldResult,
    // document and reading
    Ansi, AnsiCodePage, DefaultFont, FallbackChars, Unicode,
    // tables of the header
    FontTable, ColorTable, Charset, CodePage, Red, Green, Blue,
    // groups whose content is not shown
    SkipDest,
};

// A control word this reader knows and what it means.
struct Keyword {
    std::string_view name;
    Kw kw;
};

// The table of control words, sorted by name at compile time. It is
// constant data, which nothing destroys: the help text is read on a thread
// of its own, which may still be reading while the program ends.
constexpr auto kKeywords = [] {
    auto table = std::to_array<Keyword>({
        {"par", Kw::Par}, {"page", Kw::Par}, {"sect", Kw::Par},
        {"line", Kw::Line}, {"tab", Kw::Tab},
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
        {"ri", Kw::RightIndent}, {"rin", Kw::RightIndent}, {"sb", Kw::SpaceBefore},
        {"sa", Kw::SpaceAfter}, {"sl", Kw::LineSpacing}, {"slmult", Kw::LineMultiple},

        {"intbl", Kw::InTable}, {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::NestCell},
        {"nestrow", Kw::NestRow}, {"nesttableprops", Kw::NestTableProps}, {"trowd", Kw::RowDefaults},
        {"cellx", Kw::CellX}, {"trleft", Kw::RowLeft}, {"trgaph", Kw::RowGap},
        {"trql", Kw::RowAlignLeft}, {"trqc", Kw::RowAlignCenter}, {"trqr", Kw::RowAlignRight},
        {"clbrdrt", Kw::CellBorderTop}, {"clbrdrl", Kw::CellBorderLeft},
        {"clbrdrb", Kw::CellBorderBottom}, {"clbrdrr", Kw::CellBorderRight},
        {"brdrt", Kw::OtherBorder}, {"brdrl", Kw::OtherBorder}, {"brdrb", Kw::OtherBorder},
        {"brdrr", Kw::OtherBorder}, {"box", Kw::OtherBorder}, {"brdrbtw", Kw::OtherBorder},
        {"brdrbar", Kw::OtherBorder}, {"chbrdr", Kw::OtherBorder}, {"trbrdrt", Kw::OtherBorder},
        {"trbrdrl", Kw::OtherBorder}, {"trbrdrb", Kw::OtherBorder}, {"trbrdrr", Kw::OtherBorder},
        {"trbrdrh", Kw::OtherBorder}, {"trbrdrv", Kw::OtherBorder},
        {"brdrnone", Kw::BorderNone}, {"brdrnil", Kw::BorderNone}, {"brdrtbl", Kw::BorderNone},
        {"brdrs", Kw::BorderSingle}, {"brdrth", Kw::BorderSingle}, {"brdrsh", Kw::BorderSingle},
        {"brdrdot", Kw::BorderSingle}, {"brdrdash", Kw::BorderSingle}, {"brdrdashsm", Kw::BorderSingle},
        {"brdrdashd", Kw::BorderSingle}, {"brdrdashdd", Kw::BorderSingle}, {"brdrinset", Kw::BorderSingle},
        {"brdroutset", Kw::BorderSingle}, {"brdrtriple", Kw::BorderDouble}, {"brdrdb", Kw::BorderDouble},
        {"brdrhair", Kw::BorderHair}, {"brdrw", Kw::BorderWidth}, {"brdrcf", Kw::BorderColor},
        {"clvertalt", Kw::CellTop}, {"clvertalc", Kw::CellCenter}, {"clvertalb", Kw::CellBottom},
        {"clcbpat", Kw::CellShading}, {"clpadl", Kw::CellPadLeft}, {"clpadt", Kw::CellPadTop},
        {"clpadr", Kw::CellPadRight}, {"clpadb", Kw::CellPadBottom},

        {"pict", Kw::Pict}, {"shppict", Kw::ShapePict}, {"pngblip", Kw::PictPng},
        {"jpegblip", Kw::PictJpeg}, {"emfblip", Kw::PictOther}, {"wmetafile", Kw::PictOther},
        {"macpict", Kw::PictOther}, {"pmmetafile", Kw::PictOther}, {"dibitmap", Kw::PictOther},
        {"wbitmap", Kw::PictOther}, {"picwgoal", Kw::PictWidthGoal}, {"pichgoal", Kw::PictHeightGoal},
        {"picscalex", Kw::PictScaleX}, {"picscaley", Kw::PictScaleY},

        {"field", Kw::Field}, {"fldinst", Kw::FieldInst}, {"fldrslt", Kw::FieldResult},

        {"ansi", Kw::Ansi}, {"ansicpg", Kw::AnsiCodePage}, {"deff", Kw::DefaultFont},
        {"uc", Kw::FallbackChars}, {"u", Kw::Unicode},

        {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable},
        {"fcharset", Kw::Charset}, {"cpg", Kw::CodePage},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},

        {"info", Kw::SkipDest}, {"stylesheet", Kw::SkipDest}, {"nonesttables", Kw::SkipDest},
        {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest},
        {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest},
        {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest},
        {"annotation", Kw::SkipDest}, {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest},
        {"atndate", Kw::SkipDest}, {"atnref", Kw::SkipDest},
        {"object", Kw::SkipDest}, {"objdata", Kw::SkipDest}, {"objclass", Kw::SkipDest},
        {"picprop", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest},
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
        {"panose", Kw::SkipDest}
    });
    std::sort(table.begin(), table.end(), [](const Keyword& a, const Keyword& b) { return a.name < b.name; });
    return table;
}();

constexpr bool namesDiffer()
{
    for (std::size_t i = 1; i < kKeywords.size(); ++i)
        if (kKeywords[i - 1].name == kKeywords[i].name) return false;
    return true;
}
static_assert(namesDiffer(), "each control word once");

// The control word of the given name; nullptr for one this reader does not know.
const Keyword* findKeyword(std::string_view name)
{
    const auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), name,
                                     [](const Keyword& k, std::string_view n) { return k.name < n; });
    return it != kKeywords.end() && it->name == name ? &*it : nullptr;
}

bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }


// Plain text that can be copied as it stands: printable ASCII without the
// three characters that mean something in RTF. A table, since it is asked for
// every byte of ordinary text.
struct PlainAsciiTable {
    bool plain[256] = {};
    constexpr PlainAsciiTable()
    {
        for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '\\' && c != '{' && c != '}';
    }
};
constexpr PlainAsciiTable kPlainAscii;

bool isPlainAscii(unsigned char c)
{
    return kPlainAscii.plain[c];
}

// Fonts of the symbol character set (Symbol, Wingdings) have no code page:
// their bytes name glyphs of the font itself.
constexpr int kSymbolCodePage = 42;

// The code page that a font's character set implies; 0 when the document's.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;    // ANSI
    case 2: return kSymbolCodePage;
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

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    Document run();

private:
    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord();
    void keyword(Kw kw, bool hasParam, int param, bool starred);
    void tableKeyword(Kw kw, bool hasParam, int param);
    void pictureHex();
    void commitPicture();
    void endCell();
    void endRow();
    void endNestedRow();
    void closeTable();
    void text();
    void hexEscape();
    void unicodeChar(int param);
    void emit(char32_t cp);
    void appendToRun(std::string_view utf8);
    void flushPendingHigh();
    void endParagraph(bool cellEnd = false);
    void storeParagraphFormat(Paragraph& p, const ParaProps& props) const;
    Border* borderTarget();
    void finish();
    void commitFont();
    void commitColor();
    int currentCodePage() const;
    char32_t byteToUnicode(unsigned char c) const;
    CharFormat resolveFormat() const;
    std::optional<Rgb> colorAt(int index) const;

    std::string_view m_in;
    std::size_t m_pos = 0;

    State m_state;
    std::vector<State> m_saved;
    std::size_t m_sharedDepth = 0;  // open groups beyond kMaxSavedStates

    int m_docCodePage = kDefaultCodePage;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    std::vector<std::optional<Rgb>> m_colors;

    // The font table entry being read.
    int m_entryFont = 0;
    int m_entryCodePage = 0;
    std::string m_entryName;
    // The colour table entry being read.
    Rgb m_entryColor;
    bool m_entryHasColor = false;

    int m_skipFallback = 0;      // fallback characters still to drop after \u
    char32_t m_pendingHigh = 0;  // high surrogate waiting for its low half

    std::string m_scratch;  // one character's UTF-8

    // A "\*" was just read: the next control word names a destination that
    // is skipped unless this reader knows it. m_destBeforeStar is the
    // destination it would otherwise have continued.
    bool m_starPending = false;
    Dest m_destBeforeStar = Dest::Text;

    // The table being read: index into m_doc.tables, -1 when none; the cell
    // the next text goes into; whether the current row has got a paragraph.
    int m_table = -1;
    int m_cell = 0;
    int m_rowCells = 0;  // cells of the current row that hold a paragraph
    // The row and cell definitions in force (\trowd ... \cellx).
    TableRow m_rowDef;
    CellDef m_cellDef;
    int m_borderSide = -1;  // the cell border that border words describe: 0 to 3; -1: none

    // The picture being read.
    enum class PictKind : unsigned char { None, Png, Jpeg, Other };
    PictKind m_pictKind = PictKind::None;
    Picture m_pict;
    int m_pictHigh = -1;  // first hex digit of a byte still waiting for its second

    // Field instructions by field number, and the link each one gives (-1:
    // none; -2: not yet worked out).
    std::vector<std::string> m_fieldInst;
    std::vector<int> m_fieldLink;

    Document m_doc;
    int m_joinedLines = 0;  // lines joined to the last paragraph (addParagraph)
    Paragraph m_para;
    bool m_formatDirty = true;
    // Paragraph formatting in force when text was last added, for a last
    // paragraph that ends with the file rather than with \par.
    ParaProps m_textPara;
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
    m_starPending = false;
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_state);
    else
        ++m_sharedDepth;
}

void Reader::closeGroup()
{
    m_skipFallback = 0;
    if (m_sharedDepth > 0) {
        --m_sharedDepth;
        return;
    }
    m_starPending = false;
    if (m_saved.empty()) return;  // a '}' without its '{': ignored
    if (m_state.dest == Dest::FontTable && !m_entryName.empty()) commitFont();
    // The group that holds a picture's data ends, not a group inside it.
    if (m_state.dest == Dest::Picture && m_saved.back().dest != Dest::Picture) commitPicture();
    m_state = m_saved.back();
    m_saved.pop_back();
    m_formatDirty = true;
}

void Reader::controlSequence()
{
    if (m_pos >= m_in.size()) return;
    const auto c = static_cast<unsigned char>(m_in[m_pos]);
    if (isLower(c)) {
        controlWord();
        return;
    }
    ++m_pos;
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
        m_starPending = true;
        m_destBeforeStar = m_state.dest;
        m_state.dest = Dest::Skip;
        break;
    case '\r':
    case '\n':
        if (m_state.dest == Dest::Text) endParagraph();
        break;
    case '\t': emit('\t'); break;
    default: break;  // \: \| and others that this viewer has no use for
    }
}

void Reader::controlWord()
{
    const std::size_t n = m_in.size();
    const std::size_t start = m_pos;
    while (m_pos < n && isLower(static_cast<unsigned char>(m_in[m_pos]))) ++m_pos;
    const std::string_view name = m_in.substr(start, m_pos - start);

    bool hasParam = false;
    int param = 0;
    if (m_pos < n) {
        const bool minus = m_in[m_pos] == '-' && m_pos + 1 < n
                           && isDigit(static_cast<unsigned char>(m_in[m_pos + 1]));
        if (minus || isDigit(static_cast<unsigned char>(m_in[m_pos]))) {
            if (minus) ++m_pos;
            long long v = 0;
            while (m_pos < n && isDigit(static_cast<unsigned char>(m_in[m_pos]))) {
                if (v < kParamLimit) v = v * 10 + (m_in[m_pos] - '0');
                ++m_pos;
            }
            v = std::min(v, kParamLimit);
            hasParam = true;
            param = static_cast<int>(minus ? -v : v);
        }
    }
    if (m_pos < n && m_in[m_pos] == ' ') ++m_pos;  // the delimiter belongs to the word

    const bool starred = m_starPending;
    m_starPending = false;
    if (name == "bin") {
        // Raw bytes follow; they are skipped whatever they hold, or are a
        // picture's data.
        const std::size_t count =
            hasParam && param > 0 ? std::min<std::size_t>(static_cast<std::size_t>(param), n - m_pos) : 0;
        if (m_state.dest == Dest::Picture && m_skipFallback == 0) m_pict.data.append(m_in.substr(m_pos, count));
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
    if (const Keyword* k = findKeyword(name)) keyword(k->kw, hasParam, param, starred);
}

void Reader::keyword(Kw kw, bool hasParam, int param, bool starred)
{
    const bool on = !hasParam || param != 0;
    State& s = m_state;
    // A destination this reader knows, marked with "\*": read as if unmarked.
    const bool textBefore = starred ? m_destBeforeStar == Dest::Text : s.dest == Dest::Text;
    switch (kw) {
    case Kw::Par:
        if (s.dest == Dest::Text) endParagraph();
        return;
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
        s.fontSize = hasParam && param > 0 ? std::clamp(param, kMinFontSize, kMaxFontSize) : kDefaultFontSize;
        break;
    case Kw::Font:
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

    case Kw::Pard: s.para = ParaProps{}; break;
    case Kw::AlignLeft: s.para.alignment = Alignment::Left; break;
    case Kw::AlignCenter: s.para.alignment = Alignment::Center; break;
    case Kw::AlignRight: s.para.alignment = Alignment::Right; break;
    case Kw::AlignJustify: s.para.alignment = Alignment::Justify; break;
    case Kw::LeftIndent: s.para.leftIndent = clampInt(param, -kMaxIndent, kMaxIndent); break;
    case Kw::FirstIndent: s.para.firstLineIndent = clampInt(param, -kMaxIndent, kMaxIndent); break;
    case Kw::RightIndent: s.para.rightIndent = clampInt(param, -kMaxIndent, kMaxIndent); break;
    case Kw::SpaceBefore: s.para.spaceBefore = clampInt(param, 0, kMaxIndent); break;
    case Kw::SpaceAfter: s.para.spaceAfter = clampInt(param, 0, kMaxIndent); break;
    case Kw::LineSpacing: s.para.lineSpacing = clampInt(param, -kMaxIndent, kMaxIndent); break;
    case Kw::LineMultiple: s.para.lineMultiple = hasParam && param == 1; break;
    case Kw::InTable: s.para.inTable = true; break;

    case Kw::Cell:
        if (s.dest == Dest::Text) endCell();
        return;
    case Kw::Row:
        if (s.dest == Dest::Text) endRow();
        return;
    case Kw::NestCell:
        // A nested table is shown as text: its cells one after the other,
        // parted by tabs, each row a paragraph of the outer cell.
        if (s.dest == Dest::Text) emit('\t');
        return;
    case Kw::NestRow:
        if (s.dest == Dest::Text || s.dest == Dest::NestProps) endNestedRow();
        return;
    case Kw::NestTableProps:
        if (textBefore) s.dest = Dest::NestProps;
        return;

    case Kw::Pict:
        if (textBefore) {
            s.dest = Dest::Picture;
            m_pictKind = PictKind::None;
            m_pict = Picture{};
            m_pictHigh = -1;
        }
        return;
    case Kw::ShapePict:
        // The picture in its modern form; the form for old readers that may
        // follow it (\nonshppict) is skipped.
        if (starred && m_destBeforeStar == Dest::Text) s.dest = Dest::Text;
        return;
    case Kw::PictPng:
    case Kw::PictJpeg:
    case Kw::PictOther:
    case Kw::PictWidthGoal:
    case Kw::PictHeightGoal:
    case Kw::PictScaleX:
    case Kw::PictScaleY:
        if (s.dest != Dest::Picture) return;
        switch (kw) {
        case Kw::PictPng: m_pictKind = PictKind::Png; break;
        case Kw::PictJpeg: m_pictKind = PictKind::Jpeg; break;
        case Kw::PictOther: m_pictKind = PictKind::Other; break;
        case Kw::PictWidthGoal: m_pict.width = clampInt(param, 0, kMaxIndent); break;
        case Kw::PictHeightGoal: m_pict.height = clampInt(param, 0, kMaxIndent); break;
        case Kw::PictScaleX: m_pict.scaleX = clampInt(param, 1, kMaxScale); break;
        default: m_pict.scaleY = clampInt(param, 1, kMaxScale); break;
        }
        return;

    case Kw::Field:
        if (s.dest == Dest::Text && m_fieldInst.size() < kMaxFields) {
            s.field = static_cast<int>(m_fieldInst.size());
            m_fieldInst.emplace_back();
            m_fieldLink.push_back(-2);
        }
        return;
    case Kw::FieldInst:
        if (textBefore && s.field >= 0) s.dest = Dest::FieldInst;
        return;
    case Kw::FieldResult:
        if (s.dest == Dest::Text && s.field >= 0) {
            const auto f = static_cast<std::size_t>(s.field);
            if (m_fieldLink[f] == -2) {
                std::string target = hyperlinkTarget(m_fieldInst[f]);
                m_fieldLink[f] = -1;
                if (!target.empty()) {
                    m_fieldLink[f] = static_cast<int>(m_doc.links.size());
                    m_doc.links.push_back(std::move(target));
                }
                m_fieldInst[f].clear();
                m_fieldInst[f].shrink_to_fit();
            }
            if (m_fieldLink[f] >= 0) s.link = m_fieldLink[f];
        }
        break;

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
            const auto v = static_cast<std::uint8_t>(clampInt(param, 0, 255));
            if (kw == Kw::Red) m_entryColor.red = v;
            else if (kw == Kw::Green) m_entryColor.green = v;
            else m_entryColor.blue = v;
            m_entryHasColor = true;
        }
        break;

    case Kw::SkipDest: s.dest = Dest::Skip; break;

    default:
        if (s.dest == Dest::Text) tableKeyword(kw, hasParam, param);
        return;
    }
    m_formatDirty = true;
}

Border* Reader::borderTarget()
{
    switch (m_borderSide) {
    case 0: return &m_cellDef.top;
    case 1: return &m_cellDef.left;
    case 2: return &m_cellDef.bottom;
    case 3: return &m_cellDef.right;
    default: return nullptr;
    }
}

// Row and cell definitions. They belong to the main text only: a nested
// table's definitions are skipped, so they cannot change the outer row's.
void Reader::tableKeyword(Kw kw, bool hasParam, int param)
{
    Border* const border = borderTarget();
    switch (kw) {
    case Kw::RowDefaults:
        m_rowDef = TableRow{};
        m_cellDef = CellDef{};
        m_borderSide = -1;
        return;
    case Kw::CellX:
        m_cellDef.rightEdge = clampInt(param, -kMaxIndent, kMaxIndent);
        if (m_rowDef.cells.size() < static_cast<std::size_t>(kMaxCells)) m_rowDef.cells.push_back(m_cellDef);
        m_cellDef = CellDef{};
        m_borderSide = -1;
        return;
    case Kw::RowLeft: m_rowDef.leftEdge = clampInt(param, -kMaxIndent, kMaxIndent); return;
    case Kw::RowGap: m_rowDef.gap = clampInt(param, 0, kMaxIndent); return;
    case Kw::RowAlignLeft: m_rowDef.alignment = Alignment::Left; return;
    case Kw::RowAlignCenter: m_rowDef.alignment = Alignment::Center; return;
    case Kw::RowAlignRight: m_rowDef.alignment = Alignment::Right; return;
    case Kw::CellBorderTop:
    case Kw::CellBorderLeft:
    case Kw::CellBorderBottom:
    case Kw::CellBorderRight:
        m_borderSide = static_cast<int>(kw) - static_cast<int>(Kw::CellBorderTop);
        *borderTarget() = Border{};
        return;
    case Kw::OtherBorder: m_borderSide = -1; return;
    case Kw::BorderNone:
        if (border) *border = Border{};
        m_borderSide = -1;
        return;
    case Kw::BorderSingle:
    case Kw::BorderDouble:
    case Kw::BorderHair:
        if (border) {
            if (border->width == 0) border->width = kw == Kw::BorderHair ? 1 : 15;
            border->doubled = kw == Kw::BorderDouble;
            border->hairline = kw == Kw::BorderHair;
        }
        return;
    case Kw::BorderWidth:
        if (border && hasParam && param > 0) border->width = clampInt(param, 1, 1440);
        return;
    case Kw::BorderColor:
        if (border) border->color = colorAt(param);
        return;
    case Kw::CellTop: m_cellDef.verticalAlignment = VerticalAlignment::Top; return;
    case Kw::CellCenter: m_cellDef.verticalAlignment = VerticalAlignment::Center; return;
    case Kw::CellBottom: m_cellDef.verticalAlignment = VerticalAlignment::Bottom; return;
    case Kw::CellShading: m_cellDef.background = colorAt(param); return;
    case Kw::CellPadLeft: m_cellDef.paddingLeft = clampInt(param, 0, kMaxIndent); return;
    case Kw::CellPadTop: m_cellDef.paddingTop = clampInt(param, 0, kMaxIndent); return;
    case Kw::CellPadRight: m_cellDef.paddingRight = clampInt(param, 0, kMaxIndent); return;
    case Kw::CellPadBottom: m_cellDef.paddingBottom = clampInt(param, 0, kMaxIndent); return;
    default: return;
    }
}

void Reader::text()
{
    const auto c = static_cast<unsigned char>(m_in[m_pos]);
    if (m_skipFallback > 0) {
        --m_skipFallback;
        ++m_pos;
        return;
    }
    if (m_state.dest == Dest::Picture) {
        pictureHex();
        return;
    }
    if (m_state.dest == Dest::Text && !m_state.hidden && isPlainAscii(c)) {
        // The common case: copy a stretch of ordinary text in one go.
        const char* const begin = m_in.data() + m_pos;
        const char* const end = m_in.data() + m_in.size();
        const char* p = begin;
        while (p != end && kPlainAscii.plain[static_cast<unsigned char>(*p)]) ++p;
        m_pos += static_cast<std::size_t>(p - begin);
        flushPendingHigh();
        appendToRun(std::string_view(begin, static_cast<std::size_t>(p - begin)));
        return;
    }
    ++m_pos;
    emit(byteToUnicode(c));
}

void Reader::hexEscape()
{
    const std::size_t n = m_in.size();
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_pos < n) {
        const int h = hexDigit(m_in[m_pos]);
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
    emit(byteToUnicode(static_cast<unsigned char>(value)));
}

void Reader::unicodeChar(int param)
{
    // \u takes a signed 16-bit number; negative ones stand for 65536 more.
    long long v = param;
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
        m_pendingHigh = 0;
        emit(combined);
        return;
    }
    emit(cp);
}

// A picture's data as hexadecimal digits, in pairs; anything else between
// them (line ends, spaces) is passed over.
void Reader::pictureHex()
{
    const std::size_t n = m_in.size();
    while (m_pos < n) {
        const auto c = static_cast<unsigned char>(m_in[m_pos]);
        if (c == '\\' || c == '{' || c == '}') return;
        ++m_pos;
        const int h = hexDigit(static_cast<char>(c));
        if (h < 0) continue;
        if (m_pictHigh < 0) {
            m_pictHigh = h;
        } else {
            m_pict.data.push_back(static_cast<char>(m_pictHigh * 16 + h));
            m_pictHigh = -1;
        }
    }
}

void Reader::commitPicture()
{
    const PictKind kind = m_pictKind;
    m_pictKind = PictKind::None;
    // Only PNG and JPEG pictures are shown; other kinds leave no trace.
    if ((kind != PictKind::Png && kind != PictKind::Jpeg) || m_pict.data.empty()) return;
    // The picture stands where its group stands: in the text, visible.
    const State& outer = m_saved.back();
    if (outer.dest != Dest::Text || outer.hidden) return;
    m_pict.kind = kind == PictKind::Png ? PictureKind::Png : PictureKind::Jpeg;
    if (m_pict.width > 0)
        m_pict.width = static_cast<int>(std::min<long long>(
            static_cast<long long>(m_pict.width) * m_pict.scaleX / 100, kMaxIndent));
    if (m_pict.height > 0)
        m_pict.height = static_cast<int>(std::min<long long>(
            static_cast<long long>(m_pict.height) * m_pict.scaleY / 100, kMaxIndent));
    flushPendingHigh();
    const int index = static_cast<int>(m_doc.pictures.size());
    m_doc.pictures.push_back(std::move(m_pict));
    m_pict = Picture{};
    CharFormat format = resolveFormat();
    // The run takes the format of the text around the picture, a link included.
    format.link = outer.link;
    m_para.runs.push_back(Run{std::string(kObjectReplacement), std::move(format), index});
    m_formatDirty = true;
    m_textPara = outer.para;
}

void Reader::flushPendingHigh()
{
    if (m_pendingHigh == 0) return;
    m_pendingHigh = 0;
    emit(kReplacement);
}

void Reader::emit(char32_t cp)
{
    flushPendingHigh();
    switch (m_state.dest) {
    case Dest::Text: {
        if (m_state.hidden) return;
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
            if (m_entryName.size() + m_scratch.size() <= kMaxFontNameBytes) m_entryName += m_scratch;
        }
        return;
    case Dest::ColorTable:
        if (cp == ';') commitColor();
        return;
    case Dest::FieldInst:
        if (m_state.field >= 0) {
            std::string& inst = m_fieldInst[static_cast<std::size_t>(m_state.field)];
            m_scratch.clear();
            appendUtf8(m_scratch, cp);
            if (inst.size() + m_scratch.size() <= kMaxFieldInstBytes) inst += m_scratch;
        }
        return;
    case Dest::Picture:
    case Dest::NestProps:
    case Dest::Skip:
        return;
    }
}

void Reader::appendToRun(std::string_view utf8)
{
    if (utf8.empty()) return;
    if (m_formatDirty || m_para.runs.empty()) {
        CharFormat format = resolveFormat();
        if (m_para.runs.empty() || m_para.runs.back().picture >= 0 || !(m_para.runs.back().format == format))
            m_para.runs.push_back(Run{std::string(), std::move(format)});
        m_formatDirty = false;
    }
    m_para.runs.back().text.append(utf8);
    m_textPara = m_state.para;
}

void Reader::storeParagraphFormat(Paragraph& p, const ParaProps& props) const
{
    p.alignment = props.alignment;
    p.leftIndent = props.leftIndent;
    p.firstLineIndent = props.firstLineIndent;
    p.rightIndent = props.rightIndent;
    p.spaceBefore = props.spaceBefore;
    p.spaceAfter = props.spaceAfter;
    if (props.lineSpacing == 0) {
        p.lineSpacingRule = LineSpacing::Single;
        p.lineSpacing = 0;
    } else if (props.lineMultiple) {
        p.lineSpacingRule = LineSpacing::Multiple;
        p.lineSpacing = props.lineSpacing < 0 ? -props.lineSpacing : props.lineSpacing;
    } else if (props.lineSpacing > 0) {
        p.lineSpacingRule = LineSpacing::AtLeast;
        p.lineSpacing = props.lineSpacing;
    } else {
        p.lineSpacingRule = LineSpacing::Exactly;
        p.lineSpacing = -props.lineSpacing;
    }
}

// Adds a paragraph to the document, or past kMaxParagraphs joins it to the
// last one as a further line (see kMaxParagraphs). joinedLines: the lines
// already joined to the last paragraph.
void addParagraph(Document& doc, Paragraph&& p, int& joinedLines)
{
    if (doc.paragraphs.size() >= kMaxParagraphs && joinedLines < kMaxJoinedLines) {
        Paragraph& last = doc.paragraphs.back();
        if (last.table == p.table && last.row == p.row && last.cell == p.cell) {
            // Runs of one format in a row become one run, as the reader makes them.
            const auto append = [&last](Run&& r) {
                if (r.picture < 0 && !last.runs.empty() && last.runs.back().picture < 0 &&
                    last.runs.back().format == r.format) {
                    last.runs.back().text += r.text;
                } else {
                    last.runs.push_back(std::move(r));
                }
            };
            // The line break goes with the text before it.
            const CharFormat breakFormat = !last.runs.empty() ? last.runs.back().format
                                           : !p.runs.empty()  ? p.runs.front().format
                                                              : CharFormat{};
            append(Run{std::string(kLineBreak), breakFormat});
            for (Run& r : p.runs) append(std::move(r));
            ++joinedLines;
            ++doc.joinedParagraphs;
            return;
        }
    }
    joinedLines = 0;
    doc.paragraphs.push_back(std::move(p));
}

// Ends the paragraph being read. In a table (\intbl, or ended by \cell) it
// goes into the current cell; any other paragraph ends the table.
void Reader::endParagraph(bool cellEnd)
{
    flushPendingHigh();
    storeParagraphFormat(m_para, m_state.para);
    if (cellEnd || m_state.para.inTable) {
        if (m_table < 0) {
            m_table = static_cast<int>(m_doc.tables.size());
            m_doc.tables.emplace_back();
            m_cell = 0;
            m_rowCells = 0;
        }
        m_para.table = m_table;
        m_para.row = static_cast<int>(m_doc.tables[static_cast<std::size_t>(m_table)].rows.size());
        m_para.cell = m_cell;
        m_rowCells = std::max(m_rowCells, m_cell + 1);
    } else {
        closeTable();
    }
    addParagraph(m_doc, std::move(m_para), m_joinedLines);
    m_para = Paragraph{};
}

void Reader::endCell()
{
    endParagraph(true);
    if (m_cell < kMaxCells - 1) ++m_cell;
}

void Reader::endRow()
{
    // Text after the last \cell of a row still belongs to the row.
    if (!m_para.runs.empty()) endParagraph(true);
    if (m_table < 0 || m_rowCells == 0) {
        m_cell = 0;
        return;
    }
    TableRow row;
    row.leftEdge = m_rowDef.leftEdge;
    row.gap = m_rowDef.gap;
    row.alignment = m_rowDef.alignment;
    row.cellCount = m_rowCells;
    // Only the definitions of cells that hold text are kept, so that a row
    // repeated many times costs memory in proportion to its text.
    const std::size_t keep = std::min(m_rowDef.cells.size(), static_cast<std::size_t>(m_rowCells));
    row.cells.assign(m_rowDef.cells.begin(), m_rowDef.cells.begin() + static_cast<std::ptrdiff_t>(keep));
    m_doc.tables[static_cast<std::size_t>(m_table)].rows.push_back(std::move(row));
    m_cell = 0;
    m_rowCells = 0;
}

void Reader::endNestedRow()
{
    // The tab after a nested row's last cell parts nothing.
    if (!m_para.runs.empty() && m_para.runs.back().picture < 0) {
        std::string& t = m_para.runs.back().text;
        if (!t.empty() && t.back() == '\t') t.pop_back();
        if (t.empty()) m_para.runs.pop_back();
    }
    endParagraph();
}

// A row still open when its table ends keeps its paragraphs.
void Reader::closeTable()
{
    if (m_table < 0) return;
    if (m_rowCells > 0) endRow();
    m_table = -1;
    m_cell = 0;
    m_rowCells = 0;
}

void Reader::finish()
{
    flushPendingHigh();
    // A last paragraph that ends with the file rather than with \par counts
    // only if it holds text, as after a closing \par nothing more is shown.
    if (!m_para.runs.empty()) {
        m_state.para = m_textPara;
        endParagraph();
    }
    closeTable();
}

void Reader::commitFont()
{
    std::string_view name = m_entryName;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (m_fonts.size() < kMaxFonts || m_fonts.count(m_entryFont) != 0)
        m_fonts[m_entryFont] = FontEntry{std::string(name), m_entryCodePage};
    m_entryName.clear();
    m_formatDirty = true;
}

void Reader::commitColor()
{
    if (m_colors.size() < kMaxColors)
        m_colors.push_back(m_entryHasColor ? std::optional<Rgb>(m_entryColor) : std::nullopt);
    m_entryHasColor = false;
    m_entryColor = Rgb{};
    m_formatDirty = true;
}

int Reader::currentCodePage() const
{
    if (m_state.dest == Dest::FontTable && m_entryCodePage != 0) return m_entryCodePage;
    const int number = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto it = m_fonts.find(number);
    if (it != m_fonts.end() && it->second.codePage != 0) return it->second.codePage;
    return m_docCodePage;
}

// A byte of text in the current font's code page. In a symbol font the list
// bullets that word processors write (WordPad's Symbol bullet, Word's
// Wingdings bullets) become their Unicode characters, so they show whether or
// not the font is installed; other bytes are read as Windows-1252.
char32_t Reader::byteToUnicode(unsigned char c) const
{
    const int codePage = currentCodePage();
    if (codePage != kSymbolCodePage) return codePageToUnicode(codePage, c);
    const int number = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto it = m_fonts.find(number);
    const bool wingdings = it != m_fonts.end() && it->second.name.rfind("Wingdings", 0) == 0;
    if (wingdings) {
        switch (c) {
        case 0x6C: return 0x25CF;  // black circle
        case 0x6E: return 0x25A0;  // black square
        case 0x71: return 0x2751;  // shadowed square
        case 0x75: return 0x25C6;  // black diamond
        case 0x76: return 0x2756;  // diamond minus white X
        case 0x9F: return 0x2022;  // bullet
        case 0xA7: return 0x25AA;  // small black square
        case 0xA8: return 0x25FB;  // white medium square
        case 0xD8: return 0x27A2;  // arrowhead
        case 0xFB: return 0x2718;  // ballot X
        case 0xFC: return 0x2714;  // check mark
        default: break;
        }
    } else if (c == 0xB7) {
        return 0x2022;  // Symbol's bullet
    }
    return codePageToUnicode(kDefaultCodePage, c);
}

std::optional<Rgb> Reader::colorAt(int index) const
{
    // Index 0 is the automatic colour, whatever the table says for it.
    if (index <= 0 || static_cast<std::size_t>(index) >= m_colors.size()) return std::nullopt;
    return m_colors[static_cast<std::size_t>(index)];
}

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
    // Text of a symbol font has become Unicode characters (byteToUnicode); in
    // the symbol font itself they could show as nothing, so they take the
    // default font.
    if (it != m_fonts.end() && it->second.codePage != kSymbolCodePage) f.fontFamily = it->second.name;
    f.color = colorAt(m_state.color);
    f.highlight = colorAt(m_state.highlight);
    f.link = m_state.link;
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

bool isRtf(std::string_view bytes)
{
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
    int joinedLines = 0;
    while (i < n) {
        Paragraph para;
        std::string line;
        while (i < n && text[i] != '\r' && text[i] != '\n') {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 || c == '\t') line += text[i];
            ++i;
        }
        if (!line.empty()) para.runs.push_back(Run{std::move(line), CharFormat{}});
        addParagraph(doc, std::move(para), joinedLines);
        if (i < n) {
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

namespace {

// The words of a field instruction: quoted ones without their quotes,
// switches such as \l as they stand.
std::vector<std::string> instructionWords(std::string_view in)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        while (i < n && (in[i] == ' ' || in[i] == '\t')) ++i;
        if (i >= n) break;
        std::string word;
        if (in[i] == '"') {
            ++i;
            while (i < n && in[i] != '"') word += in[i++];
            if (i < n) ++i;
        } else {
            while (i < n && in[i] != ' ' && in[i] != '\t' && in[i] != '"') word += in[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace

std::string hyperlinkTarget(std::string_view instruction)
{
    const std::vector<std::string> words = instructionWords(instruction);
    if (words.empty() || !equalsIgnoringCase(words[0], "HYPERLINK")) return {};
    std::string target;
    std::string location;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() == 2 && w[0] == '\\') {
            // Switches with an argument: \l location, \o tip, \t frame, \m map.
            const char sw = w[1];
            if ((sw == 'l' || sw == 'o' || sw == 't' || sw == 'm') && i + 1 < words.size()) {
                if (sw == 'l') location = words[i + 1];
                ++i;
            }
            continue;
        }
        if (target.empty()) target = w;
    }
    if (!location.empty()) target += "#" + location;
    return target;
}

namespace {

// A parameter name of a mail link as a mail program reads it: percent
// escapes decoded, letters in lower case.
std::string mailParameterName(std::string_view name)
{
    const auto hex = [name](std::size_t at) { return hexDigit(name[at]); };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%' && i + 2 < name.size() && hex(i + 1) >= 0 && hex(i + 2) >= 0) {
            c = static_cast<char>(hex(i + 1) * 16 + hex(i + 2));
            i += 2;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

// A mail link with only what a mail program may take from a document: the
// address and the subject, body, cc and bcc parameters. Every other parameter
// is dropped, above all attach= and attachment=, with which some mail programs
// attach a local file. Parameters are parted wherever any mail program may
// part them (&, ; and a further ?), and the address ends at the first of
// them: "mailto:x@y;attach=..." is the address x@y with a parameter attach.
// A fragment is dropped.
std::string safeMailLink(std::string_view rest)
{
    rest = rest.substr(0, rest.find('#'));
    const std::size_t question = rest.find_first_of("?&;");
    const std::string_view address = rest.substr(0, question);
    if (address.empty() || address.find('@') == std::string_view::npos || address.front() == '@') return {};
    std::string out = "mailto:";
    out += address;
    if (question == std::string_view::npos) return out;
    std::string_view query = rest.substr(question + 1);
    char separator = '?';
    while (!query.empty()) {
        const std::size_t end = query.find_first_of("&;?");
        const std::string_view parameter = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name = mailParameterName(parameter.substr(0, equals));
        if (name != "subject" && name != "body" && name != "cc" && name != "bcc") continue;
        out += separator;
        out += name;
        out += parameter.substr(equals);
        separator = '&';
    }
    return out;
}

} // namespace

std::string linkToOpen(std::string_view target)
{
    for (const char ch : target) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return {};
    }
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view scheme = target.substr(0, colon);
    const std::string_view rest = target.substr(colon + 1);
    if (equalsIgnoringCase(scheme, "mailto")) return safeMailLink(rest);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) return {};
    if (rest.substr(0, 2) != "//") return {};
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == ':') return {};
    return std::string(target);
}

bool isOpenableLink(std::string_view target)
{
    return !linkToOpen(target).empty();
}

} // namespace kld::rtf
