/*
 * Holds the tables that say which controls are printed under which heading, and turns the entries
 * of a sheet into a calculated sheet ready for printing. A field is just a kind and a number; its
 * text is looked up in the controls when fieldText is called, so one set of tables serves every
 * hero. A sheet passes through ruledSheet and then printedSheet, which turns a stop message into
 * the warning line. The talent names and values are left for the caller to fill in.
 */
#include "print/sheetlayout.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/rawfile.h"
#include "sheet/calculation.h"
#include "sheet/heroclasses.h"

namespace kld::print {
namespace {

using kld::Edit;
using kld::List;
using kld::Panel;

// The captions of the main window's labels, group by group, each group's
// values in the window's order (columns read top to bottom).
std::vector<Group> makeGroups()
{
    // Each entry gives heading, number of columns and fields, and for a table also its row and
    // column labels. The row count follows from the number of fields, so adding one can move
    // others to another column: "Sonstige Werte" has 20 fields in 3 columns, which makes 7 rows
    // and columns of 7, 7 and 6. In the RZ table each pair of fields is one column, and the row
    // labels must match the 2 rows.
    return {
        {"Werte", 1,
         {entry(Edit::aussk), entry(Edit::klk), entry(Edit::weik),
          entry(Edit::takk), entry(Edit::auk), entry(Edit::kkk), entry(Edit::gek)}},
        {"Sonstige Werte", 3,
         {value(Panel::insk), entry(Edit::ztk), value(Panel::kfk),
          value(Panel::zpk), value(Panel::stk), value(Panel::awk),
          value(Panel::vwk),
          value(Panel::bspk), value(Panel::kkbk), value(Panel::vipk),
          value(Panel::kapk), value(Panel::kappk), value(Panel::mawk),
          entry(Edit::bbek),
          value(Panel::bek), value(Panel::vw2k), value(Panel::giwk),
          value(Panel::mkzk), value(Panel::zapk), value(Panel::bazpk)}},
        {"Körperliche Attribute", 1,
         {choice(List::figc), entry(Edit::grok), value(Panel::gewk),
          value(Panel::tragk), value(Panel::altk)}},
        {"RZ / Anfangs RZ", 4,
         {value(Panel::rz1k), entry(Edit::brz1k),
          value(Panel::rz2k), entry(Edit::brz2k),
          value(Panel::rz3k), entry(Edit::brz3k),
          value(Panel::rz4k), entry(Edit::brz4k)},
         {"RZ", "Anfangs RZ"},
         {"1", "2", "3", "4"}},
        {"Boni / Anfangswerte", 3,
         {entry(Edit::bmkzk), entry(Edit::bstk), entry(Edit::bzpk),
          entry(Edit::binsk), entry(Edit::bbspk), entry(Edit::barz1k),
          entry(Edit::barz2k),
          entry(Edit::bkkbk), entry(Edit::bvipk), entry(Edit::bkappk),
          entry(Edit::bawk), entry(Edit::bvwk), entry(Edit::barz3k),
          entry(Edit::barz4k),
          entry(Edit::bkfk), entry(Edit::bzapk), entry(Edit::bgewk),
          entry(Edit::bgeldk), entry(Edit::biwk)}},
        {"Familie", 1,
         {choice(List::gesk), choice(List::schik), value(Panel::geldk)}},
    };
}

} // namespace

const char* Field::caption() const
{
    switch (kind) {
    case Kind::Edit: return kld::caption(static_cast<Edit>(id));
    case Kind::Panel: return kld::caption(static_cast<Panel>(id));
    case Kind::List: return kld::caption(static_cast<List>(id));
    }
    return "";
}

const Field* Group::at(int row, int column) const
{
    // With 20 fields in 3 columns, row 6 of column 2 gives 2 * 7 + 6 = 20, one past the last
    // field, hence nullptr. The row is checked as well, because row 7 of column 0 would otherwise
    // give 7, the first field of the next column. Both arguments count from 0 and must not be
    // negative.
    const int i = column * rows() + row;
    return (row < rows() && i < static_cast<int>(fields.size())) ? &fields[static_cast<size_t>(i)] : nullptr;
}

const std::vector<Group>& sheetGroups()
{
    // Made once and kept, so the groups and fields handed out by reference or pointer stay valid.
    static const std::vector<Group> groups = makeGroups();
    return groups;
}

const Group& sheetGroup(std::string_view heading)
{
    for (const Group& g : sheetGroups())
        if (heading == g.heading) return g;
    return sheetGroups().front();
}

std::string fieldText(const kld::SheetControls& c, const Field& f)
{
    switch (f.kind) {
    case Field::Kind::Edit: return c[static_cast<Edit>(f.id)];
    case Field::Kind::Panel: return c[static_cast<Panel>(f.id)];
    case Field::Kind::List: return c[static_cast<List>(f.id)].text;
    }
    return {};
}

std::string classComment(const kld::SheetControls& c)
{
    const int32_t index = c[List::heldtk].index;
    if (index < 0 || index >= kld::kClassCount) return {};
    // The kld:: is needed to reach the class table's lookup by index; the bare name would mean
    // this function.
    const std::string comment = kld::classComment(index);
    return comment == kld::kNoComment ? std::string() : comment;
}

RuledSheet ruledSheet(const kld::SheetControls& entries)
{
    RuledSheet out{kld::startSheet(), std::nullopt};
    // A reference to the result itself, so calculate writes straight into what is returned.
    kld::SheetControls& c = out.controls;
    c.edits = entries.edits;
    c.lists = entries.lists;
    c.zufj = entries.zufj;
    // The calculation reads the entries and choices, and of the working values
    // only the ZAK property of the class; it writes all the others.
    kld::WorkingValues w;
    // The lists must be copied by now, because property, hint and comment are all looked up by the
    // index of the class. The property has to be set before calculate runs.
    w.zak = kld::zaktest(c[List::heldtk].index);
    c[Panel::zakon] = kld::zakHint(w.zak);
    c[Panel::Panel11] = kld::classComment(c[List::heldtk].index);
    try {
        // A stop arrives either as a returned result or as a ConvertError, and both end up in
        // message. Other exceptions pass on to the caller.
        switch (kld::calculate(c, w)) {
        case kld::CalcResult::Done: break;
        case kld::CalcResult::MissingEntry: out.message = kld::kMsgMissingEntry; break;
        case kld::CalcResult::OutOfRange: out.message = kld::kMsgOutOfRange; break;
        }
    } catch (const kld::ConvertError& e) {
        // What the calculation wrote before it stopped stays on the sheet; the
        // message is what the error display shows.
        out.message = kld::errorDisplayText(e.what());
    }
    return out;
}

TalentNames readTalentNames(const std::string& listPath, std::string& problem)
{
    // Cleared first, so that a text left from an earlier call is not taken for a failure of this
    // one.
    problem.clear();
    kld::TalentCaptions captions;
    try {
        kld::FileSource file(listPath);
        kld::LineReader reader(file);
        captions = kld::readTalentList(reader);
    } catch (const kld::Error& e) {
        // The failure ends here: with no captions, the loops below number every heading and name,
        // and the caller still gets a complete set.
        problem = e.what();
        captions = {};
    }
    TalentNames names;
    for (size_t g = 0; g < names.groups.size(); ++g)
        names.groups[g] = captions.groups[g] ? *captions.groups[g] : "Gruppe " + std::to_string(g + 1);
    for (size_t t = 0; t < names.talents.size(); ++t)
        names.talents[t] = captions.talents[t] ? *captions.talents[t] : "Talent " + std::to_string(t + 1);
    return names;
}

size_t textWidth(const std::string& utf8)
{
    size_t n = 0;
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

std::string stoppedNotice(const std::string& message) { return "Berechnung abgebrochen: " + message; }

PrintedSheet printedSheet(const RuledSheet& ruled, std::string source, std::string producer)
{
    PrintedSheet sheet;
    sheet.source = std::move(source);
    sheet.producer = std::move(producer);
    sheet.controls = ruled.controls;
    // Without a message the notice stays unset, and the values page then leaves out the warning
    // box and starts the groups higher up.
    if (ruled.message) sheet.notice = stoppedNotice(*ruled.message);
    return sheet;
}

} // namespace kld::print
