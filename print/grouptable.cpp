/*
 * Builds a table of several heroes and a list of differences between two, both as plain strings,
 * and renders each of them as text. groupTable settles columns and cells; groupText and groupCsv
 * then render the same table, one aligned and one separated. The columns of groupFields stand
 * between a name column in front and a hint column at the end, and the renderers rely on those two
 * positions. differences leaves a side without a value where a hero has no talent values, and
 * differencesText relies on that to fold such entries into one line.
 */
#include "print/grouptable.h"

#include <algorithm>
#include <map>

#include "platform/rtl/paths.h"
#include "print/sheettext.h"

namespace kld::print {
namespace {

using kld::Edit;
using kld::List;
using kld::Panel;

std::vector<Field> makeGroupFields()
{
    // The order here is the order of the columns. groupTable heads a field of kind List with
    // "Klasse", so a second list added here would get the same heading.
    return {choice(List::heldtk),
            entry(Edit::aussk), entry(Edit::klk), entry(Edit::weik), entry(Edit::takk),
            entry(Edit::auk), entry(Edit::kkk), entry(Edit::gek),
            // What the game master asks for at the table: initiative, life,
            // attack and defence with their counts, encumbrance, magic.
            value(Panel::insk), value(Panel::vipk), value(Panel::awk), value(Panel::vwk),
            value(Panel::vw2k), value(Panel::mawk), value(Panel::bek), value(Panel::zpk),
            // A Barde's ZP stand in a panel of their own; his "ZP" stays empty.
            value(Panel::bazpk), value(Panel::geldk)};
}

constexpr const char* kNoClass = "keine";

std::string classText(const kld::SheetControls& c)
{
    // A negative index means that no class is chosen; "keine" then takes the place of whatever
    // text the choice holds.
    const kld::Choice& cls = c[List::heldtk];
    return cls.index >= 0 ? cls.text : std::string(kNoClass);
}

std::string csvField(const std::string& text, bool guardFormula)
{
    std::string s = text;
    // The apostrophe goes in before the test for quoting, so that it ends up inside the quotes:
    // =A;B becomes '=A;B and is written as "'=A;B". In the quoted form a quote is doubled, so a"b
    // gives "a""b".
    if (guardFormula && !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@'))
        s.insert(s.begin(), '\'');
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + '"';
}

} // namespace

std::string heroName(const std::string& path)
{
    std::string name = kld::baseName(path);
    // ".kld" alone keeps its name.
    constexpr std::string_view kExtension = ".kld";
    if (name.size() > kExtension.size() && kld::hasExtension(name, kExtension))
        name.resize(name.size() - kExtension.size());
    return name;
}

const std::vector<Field>& groupFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Field> fields = makeGroupFields();
    return fields;
}

GroupTable groupTable(const std::vector<GroupMember>& members)
{
    GroupTable t;
    // header, numeric and derived grow in step, one entry each per column, because the renderers
    // look all three up by the same column index.
    t.header.push_back("Name");
    t.numeric.push_back(false);
    t.derived.push_back(false);
    for (const Field& f : groupFields()) {
        const bool isClass = f.kind == Field::Kind::List;
        t.header.push_back(isClass ? "Klasse" : f.caption());
        t.numeric.push_back(!isClass);
        t.derived.push_back(f.derived());
    }
    t.header.push_back("Hinweis");
    t.numeric.push_back(false);
    t.derived.push_back(false);

    for (const GroupMember& m : members) {
        std::vector<std::string> row;
        row.push_back(m.name);
        for (const Field& f : groupFields()) {
            // A hero without a sheet still gets an empty cell per field. Each row thus has as many
            // cells as the header, which groupText needs when it indexes rows by column.
            if (!m.sheet) row.emplace_back();
            else if (f.kind == Field::Kind::List) row.push_back(classText(*m.sheet));
            else row.push_back(fieldText(*m.sheet, f));
        }
        std::string hint;
        // An error takes precedence over a message, and it alone counts towards notLoaded: a hero
        // whose calculation stopped still has a row of values.
        if (m.error) {
            hint = "nicht geladen: " + *m.error;
            ++t.notLoaded;
        }
        else if (m.message) hint = stoppedNotice(*m.message);
        t.hints = t.hints || !hint.empty();
        row.push_back(hint);
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::string groupText(const GroupTable& table)
{
    // The hint column is the last one, so leaving it out means counting one column fewer: with 18
    // fields the header has 20 cells, and 19 are shown when no row has a hint.
    const size_t columns = table.header.size() - (table.hints ? 0 : 1);
    std::vector<size_t> width(columns, 0);
    const auto cell = [](const std::string& s) { return printable(s); };
    for (size_t c = 0; c < columns; ++c) {
        width[c] = textWidth(table.header[c]);
        // Measured on the printable form, the same one that line() pads; the raw text could have
        // another width and push the columns out of line.
        for (const auto& row : table.rows) width[c] = std::max(width[c], textWidth(cell(row[c])));
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0) out += "  ";
            const std::string s = cell(cells[c]);
            out += table.numeric[c] ? padLeft(s, width[c]) : padRight(s, width[c]);
        }
        // A last column that is left-aligned, such as the hints, would otherwise end shorter lines
        // in padding.
        trimRight(out);
        return out + '\n';
    };
    std::string out = line(table.header);
    for (const auto& row : table.rows) out += line(row);
    return out;
}

std::string groupCsv(const GroupTable& table)
{
    std::string out;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) out += ';';
            // The name and the hint are free text and get the guard. The cells between them do
            // not, since a value such as -3 has to stay a number and not become '-3.
            const bool text = c == 0 || c + 1 == cells.size();
            out += csvField(cells[c], text);
        }
        out += '\n';
    };
    line(table.header);
    for (const auto& row : table.rows) line(row);
    return out;
}

std::vector<Difference> differences(const ComparedHero& a, const ComparedHero& b, const TalentNames& names)
{
    // Several captions stand in more than one group ("ST" is a value and a
    // bonus); those are named with their group.
    std::map<std::string, int> uses;
    // Counted over all the groups before anything is compared, so that the first use of a repeated
    // caption already gets its group added.
    for (const Group& g : sheetGroups())
        for (const Field& f : g.fields) ++uses[f.caption()];

    std::vector<Difference> out;
    const auto compare = [&](const std::string& key, const std::string& label, const std::string& va,
                             const std::string& vb) {
        // Equality is that of the shown texts, not of numbers: "5" and "05" count as different.
        if (va != vb) out.push_back({key, label, va, vb});
    };
    // The class and the ZAK hint stand in none of the sheet's groups, so the loop over the groups
    // would miss them.
    compare(kld::name(List::heldtk), kld::caption(List::heldtk), classText(a.sheet), classText(b.sheet));
    compare(kld::name(Panel::zakon), "ZAK-Hinweis", a.sheet[Panel::zakon], b.sheet[Panel::zakon]);
    for (const Group& g : sheetGroups()) {
        for (const Field& f : g.fields) {
            std::string label = f.caption();
            if (uses[label] > 1) label += std::string(" (") + g.heading + ")";
            // The id means something only together with the kind, as the same number can be an
            // Edit, a Panel or a List; the kind therefore picks the enum before the name is looked
            // up.
            const char* key = f.kind == Field::Kind::Edit    ? kld::name(static_cast<Edit>(f.id))
                              : f.kind == Field::Kind::Panel ? kld::name(static_cast<Panel>(f.id))
                                                             : kld::name(static_cast<List>(f.id));
            compare(key, label, fieldText(a.sheet, f), fieldText(b.sheet, f));
        }
    }
    for (size_t t = 0; t < names.talents.size(); ++t) {
        // Two missing values are equal and give no entry, while a missing value differs from any
        // number, even from 0. If just one hero has talent values, every talent therefore lands in
        // the list.
        std::optional<std::string> va, vb;
        if (a.talents) va = std::to_string((*a.talents)[t]);
        if (b.talents) vb = std::to_string((*b.talents)[t]);
        if (va != vb) out.push_back({"talent" + std::to_string(t + 1), "Talent: " + names.talents[t], va, vb});
    }
    return out;
}

std::string differencesText(const std::string& nameA, const std::string& nameB,
                            const std::vector<Difference>& list)
{
    if (list.empty()) return {};
    const auto shown = [](const std::optional<std::string>& v) {
        if (!v) return std::string("(keine)");
        return v->empty() ? std::string("(leer)") : *v;
    };
    // Talents that only one hero has values for are one line, not 50 lines of
    // "(keine)": the only values missing on one side are talent values.
    std::vector<Difference> rows;
    bool oneSided = false;
    for (const Difference& d : list) {
        if (d.a && d.b) {
            rows.push_back(d);
        } else if (!oneSided) {
            // The first one-sided entry tells which hero has the values. The later ones can be
            // dropped because differences leaves all talents empty on the same side.
            oneSided = true;
            rows.push_back({"talente", kTalentValuesLabel, d.a ? kTalentValuesStored : kNoTalentValues,
                            d.b ? kTalentValuesStored : kNoTalentValues});
        }
    }
    const std::string headA = printable(nameA), headB = printable(nameB);
    size_t labelW = textWidth("Wert"), aW = textWidth(headA);
    // Widths come from the folded rows, so the names of dropped talents do not widen the label
    // column. The second hero's column needs no width, as nothing follows it.
    for (const Difference& d : rows) {
        labelW = std::max(labelW, textWidth(d.label));
        aW = std::max(aW, textWidth(shown(d.a)));
    }
    const auto line = [&](const std::string& label, const std::string& va, const std::string& vb) {
        std::string out = padRight(printable(label), labelW) + "  " + padRight(printable(va), aW) + "  " + printable(vb);
        trimRight(out);
        return out + '\n';
    };
    std::string out = line("Wert", headA, headB);
    for (const Difference& d : rows) out += line(d.label, shown(d.a), shown(d.b));
    return out;
}

} // namespace kld::print
