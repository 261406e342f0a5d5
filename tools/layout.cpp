/*
 * Holds the table of sheet groups and the lookups that work on it. Each field stores a control's
 * enum value as a plain int together with its kind, and fieldText() and panelCaption() need both
 * to find the right control. Group::at() turns the flat field lists into rows and columns. The
 * talent headings and names come from a list file instead, with numbered substitutes for whatever
 * is absent.
 */
#include "tools/layout.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/rawfile.h"

namespace kldsheet {
namespace {

using kld::Edit;
using kld::List;
using kld::Panel;

Field entry(Edit e, const char* caption) { return {Field::Kind::Edit, static_cast<int>(e), caption}; }
Field value(Panel p, const char* caption) { return {Field::Kind::Panel, static_cast<int>(p), caption}; }
Field choice(List l, const char* caption) { return {Field::Kind::List, static_cast<int>(l), caption}; }

// The captions of the main window's labels, group by group, each group's
// values in the window's order (columns read top to bottom).
std::vector<Group> makeGroups()
{
    // The order of the fields and the column count alone fix each value's place, so inserting one
    // shifts all that follow it in its group. "Sonstige Werte" has 20 values in 3 columns, which
    // makes 7 rows and columns of 7, 7 and 6.
    return {
        {"Werte", 1,
         {entry(Edit::aussk, "AUSS"), entry(Edit::klk, "KL"), entry(Edit::weik, "WEI"),
          entry(Edit::takk, "TAK"), entry(Edit::auk, "AU"), entry(Edit::kkk, "KK"), entry(Edit::gek, "GE")}},
        {"Sonstige Werte", 3,
         {value(Panel::insk, "INS"), entry(Edit::ztk, "ZT"), value(Panel::kfk, "KF"),
          value(Panel::zpk, "ZP"), value(Panel::stk, "ST"), value(Panel::awk, "AW"),
          value(Panel::vwk, "VW"),
          value(Panel::bspk, "BSP"), value(Panel::kkbk, "KKB"), value(Panel::vipk, "VIP"),
          value(Panel::kapk, "KAP"), value(Panel::kappk, "KAP+"), value(Panel::mawk, "Anz. AW"),
          entry(Edit::bbek, "BBE"),
          value(Panel::bek, "BE"), value(Panel::vw2k, "2. VW"), value(Panel::giwk, "Grund IW"),
          value(Panel::mkzk, "MKZ"), value(Panel::zapk, "ZAP"), value(Panel::bazpk, "Barde ZP")}},
        {"Körperliche Attribute", 1,
         {choice(List::figc, "Figur"), entry(Edit::grok, "Größe"), value(Panel::gewk, "Gewicht"),
          value(Panel::tragk, "Tragkraft")}},
        {"RZ / Anfangs RZ", 4,
         {value(Panel::rz1k, "RZ 1"), entry(Edit::brz1k, "Anfangs RZ 1"),
          value(Panel::rz2k, "RZ 2"), entry(Edit::brz2k, "Anfangs RZ 2"),
          value(Panel::rz3k, "RZ 3"), entry(Edit::brz3k, "Anfangs RZ 3"),
          value(Panel::rz4k, "RZ 4"), entry(Edit::brz4k, "Anfangs RZ 4")},
         {"RZ", "Anfangs RZ"},
         {"1", "2", "3", "4"}},
        {"Boni / Anfangswerte", 3,
         {entry(Edit::bmkzk, "MKZ"), entry(Edit::bstk, "ST"), entry(Edit::bzpk, "ZP"),
          entry(Edit::binsk, "A - INS"), entry(Edit::bbspk, "BSP"), entry(Edit::barz1k, "RZ1"),
          entry(Edit::barz2k, "RZ2"),
          entry(Edit::bkkbk, "KKB"), entry(Edit::bvipk, "VIP"), entry(Edit::bkappk, "KAP+"),
          entry(Edit::bawk, "AW"), entry(Edit::bvwk, "VW"), entry(Edit::barz3k, "RZ3"),
          entry(Edit::barz4k, "RZ4"),
          entry(Edit::bkfk, "KF"), entry(Edit::bzapk, "ZAP"), entry(Edit::bgewk, "Gewicht"),
          entry(Edit::bgeldk, "Geld"), entry(Edit::biwk, "WaffenIW")}},
        {"Familie", 1,
         {choice(List::gesk, "Geschl."), choice(List::schik, "Schicht"), value(Panel::geldk, "Geld")}},
    };
}

} // namespace

const Field* Group::at(int row, int column) const
{
    // Fields are stored column by column. In the RZ table, with 2 rows, row 1 of column 2 is index
    // 2 * 2 + 1 = 5, "Anfangs RZ 3".
    const int i = column * rows() + row;
    // The row test stops a row that is too large from reaching into the next column; the index
    // test catches the gaps at the end, such as index 20 of the 20 "Sonstige Werte". Negative
    // arguments are not checked.
    return (row < rows() && i < static_cast<int>(fields.size())) ? &fields[static_cast<size_t>(i)] : nullptr;
}

const std::vector<Group>& sheetGroups()
{
    // Built on the first call and kept until the program ends, so references to the groups and
    // pointers from at() stay valid.
    static const std::vector<Group> groups = makeGroups();
    return groups;
}

std::string fieldText(const kld::SheetControls& c, const Field& f)
{
    // The kind selects the enum to cast back to, because the same number can stand for a control
    // in each of the three.
    switch (f.kind) {
    case Field::Kind::Edit: return c[static_cast<Edit>(f.id)];
    case Field::Kind::Panel: return c[static_cast<Panel>(f.id)];
    case Field::Kind::List: return c[static_cast<List>(f.id)].text;
    }
    return {};
}

const char* panelCaption(kld::Panel p)
{
    for (const Group& g : sheetGroups())
        for (const Field& f : g.fields)
            if (f.kind == Field::Kind::Panel && f.id == static_cast<int>(p)) return f.caption;
    // Panels that are in none of the groups fall back to their control name.
    return kld::name(p);
}

TalentNames readTalentNames(const std::string& listPath, std::string& problem)
{
    // Cleared first, so a text left from an earlier call is not taken for a new failure.
    problem.clear();
    kld::TalentCaptions captions;
    try {
        kld::FileSource file(listPath);
        kld::LineReader reader(file);
        captions = kld::readTalentList(reader);
    } catch (const kld::Error& e) {
        problem = e.what();
        captions = {};
    }
    TalentNames names;
    // After a failed read no caption is set, so these loops number everything; after a good read
    // they fill only the gaps. Index 0 becomes "Gruppe 1".
    for (size_t g = 0; g < names.groups.size(); ++g)
        names.groups[g] = captions.groups[g] ? *captions.groups[g] : "Gruppe " + std::to_string(g + 1);
    for (size_t t = 0; t < names.talents.size(); ++t)
        names.talents[t] = captions.talents[t] ? *captions.talents[t] : "Talent " + std::to_string(t + 1);
    return names;
}

size_t textWidth(const std::string& utf8)
{
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped. "Größe" has 7 bytes, 2 of
    // them continuations, and counts as 5. A combining mark counts as a character of its own.
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace kldsheet
