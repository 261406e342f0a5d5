/*
 * Turns a character sheet into plain UTF-8 text, either as a multi-line page or as a one-line
 * summary of a single hero. The page is built by appending to one string: header lines first, then
 * each value group as an aligned grid, then the talents in two columns. Alignment works in two
 * passes, measuring the widest entry with textWidth and then padding every cell to that width.
 * Rows are padded without regard to line ends, and trimRight removes the surplus before the
 * newline is added.
 */
#include "print/sheettext.h"

#include <algorithm>

namespace kld::print {
namespace {

// A group as a grid of "caption  value" cells, values right-aligned.
void appendGroup(std::string& out, const Group& g, const kld::SheetControls& c)
{
    size_t capWidth = 0;
    // Values get at least three columns, so groups holding only short numbers still line up with a
    // uniform minimum width.
    size_t valWidth = 3;
    for (const Field& f : g.fields) {
        capWidth = std::max(capWidth, textWidth(f.caption()));
        valWidth = std::max(valWidth, textWidth(fieldText(c, f)));
    }
    out += g.heading;
    out += '\n';
    // Groups with row labels become a table with a header line, and their field captions are not
    // printed; the other groups print a caption beside each value.
    if (!g.rowLabels.empty()) {
        size_t labelWidth = 0;
        for (const char* l : g.rowLabels) labelWidth = std::max(labelWidth, textWidth(l));
        std::string head = "  " + std::string(labelWidth, ' ');
        for (const char* l : g.columnLabels) head += "  " + padLeft(l, valWidth);
        out += head + '\n';
        for (int row = 0; row < g.rows(); ++row) {
            std::string line = "  " + padRight(g.rowLabels[static_cast<size_t>(row)], labelWidth);
            for (int col = 0; col < g.columns; ++col) {
                const Field* f = g.at(row, col);
                // A missing field still takes up a blank cell of full width, otherwise the values
                // after it would slide under the wrong column label.
                line += "  " + padLeft(f ? fieldText(c, *f) : std::string(), valWidth);
            }
            trimRight(line);
            out += line + '\n';
        }
        return;
    }
    for (int row = 0; row < g.rows(); ++row) {
        std::string line = "  ";
        for (int col = 0; col < g.columns; ++col) {
            const Field* f = g.at(row, col);
            if (!f) continue;
            if (col > 0) line += "    ";
            line += padRight(f->caption(), capWidth) + "  " + padLeft(fieldText(c, *f), valWidth);
        }
        trimRight(line);
        out += line + '\n';
    }
}

void appendTalents(std::string& out, const TalentNames& names,
                   const std::optional<std::array<uint8_t, 50>>& talents)
{
    size_t nameWidth = 0;
    // Measured over the talents of all groups, not per group, so the value columns line up down
    // the whole list.
    for (const std::string& n : names.talents) nameWidth = std::max(nameWidth, textWidth(n));
    out += "Talente";
    if (!talents) out += " (keine Talentwerte gespeichert)";
    out += '\n';
    // Index of the current group's first talent in the flat name and value arrays. The group sizes
    // must therefore add up to no more than the 50 stored values.
    size_t first = 0;
    for (size_t g = 0; g < kTalentGroupSizes.size(); ++g) {
        const auto count = static_cast<size_t>(kTalentGroupSizes[g]);
        out += "  " + names.groups[g] + '\n';
        // Rounded up so that an odd talent goes to the left column: 7 talents give 4 rows, 4 on
        // the left and 3 on the right.
        const size_t rows = (count + 1) / 2;
        for (size_t row = 0; row < rows; ++row) {
            std::string line = "  ";
            for (size_t col = 0; col < 2; ++col) {
                // Talents run down the left column first, then the right. With 7 talents in 4
                // rows, row 1 shows talents 1 and 5; row 3 shows talent 3 and skips k = 7.
                const size_t k = col * rows + row;
                if (k >= count) continue;
                const size_t t = first + k;
                const std::string v = talents ? std::to_string((*talents)[t]) : std::string();
                line += "  " + padRight(names.talents[t], nameWidth) + "  " + padLeft(v, 3);
            }
            trimRight(line);
            out += line + '\n';
        }
        first += count;
    }
}

} // namespace

std::string sheetText(const PrintedSheet& sheet)
{
    const kld::SheetControls& c = sheet.controls;
    std::string out = "Kelderon – Heldenbogen\n";
    // The source goes through printable because control characters in it could break the line or
    // steer a terminal.
    if (!sheet.source.empty()) out += "Datei: " + printable(sheet.source) + '\n';
    out += "Klasse des Helden: " + c[kld::List::heldtk].text + " (" + c[kld::Panel::zakon] + ")\n";
    if (const std::string comment = classComment(c); !comment.empty()) out += "Kommentar: " + comment + '\n';
    if (sheet.notice) out += *sheet.notice + '\n';
    for (const Group& g : sheetGroups()) {
        out += '\n';
        appendGroup(out, g, c);
    }
    out += '\n';
    appendTalents(out, sheet.names, sheet.talents);
    return out;
}

// Gives the summary without a trailing newline, so the caller ends the line. A negative list index
// counts as no selection and prints "keine" or "keins" in place of the list text.
std::string rollLine(int number, const kld::SheetControls& c)
{
    using kld::Edit;
    using kld::List;
    using kld::Panel;
    std::string out = "Held " + std::to_string(number) + ":";
    for (Edit e : {Edit::aussk, Edit::klk, Edit::weik, Edit::takk, Edit::auk, Edit::kkk, Edit::gek})
        out += std::string(" ") + kld::caption(e) + " " + c[e];
    out += " | Klasse ";
    out += c[List::heldtk].index >= 0 ? c[List::heldtk].text : std::string("keine");
    out += " (" + c[Panel::zakon] + "), ZT " + c[Edit::ztk];
    out += " | Figur " + c[List::figc].text + ", Größe " + c[Edit::grok] + ", Gewicht (Bonus) " +
           c[Edit::bgewk] + ", Alter " + c[Panel::altk];
    out += " | Geschl. " + (c[List::gesk].index >= 0 ? c[List::gesk].text : std::string("keins"));
    out += ", Schicht " + c[List::schik].text + ", Geld " + c[Panel::geldk] + " (Start " + c[Edit::bgeldk] + ")";
    out += " | A - INS " + c[Edit::binsk];
    return out;
}

// Replaces control characters with '?', including tab and newline. Other bytes pass unchanged, so
// umlauts survive: "Ä" is C3 84, and its 84 is left alone because it does not follow C2.
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch < 0x20 || ch == 0x7F) {
            out += '?';
        } else if (ch == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F: a terminal takes some of them (CSI, OSC) as the
            // start of an escape sequence, like ESC itself.
            out += '?';
            // Skips the second byte, so the pair C2 9B yields one '?' and no stray continuation
            // byte.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void trimRight(std::string& line)
{
    while (!line.empty() && line.back() == ' ') line.pop_back();
}

// Text already as wide as the column is returned whole, never cut. That test also keeps the
// unsigned width - w from wrapping round to a huge count.
std::string padRight(const std::string& text, size_t width)
{
    const size_t w = textWidth(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

std::string padLeft(const std::string& text, size_t width)
{
    const size_t w = textWidth(text);
    return w >= width ? text : std::string(width - w, ' ') + text;
}

} // namespace kld::print
