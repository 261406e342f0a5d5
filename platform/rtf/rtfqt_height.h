#pragma once
// The height of a help text's document: the most height each line can take
// (LineBound), and the document's height as Qt lays it out, asked only when
// these bounds might carry it past a budget (HeightMeter).
#include <QEvent>
#include <QObject>
#include <QTextCursor>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"

class QFont;
class QTextDocument;

namespace kld::rtf::detail {

// The most height a line of a paragraph's block can take, which the height
// bound counts for every character and picture (a line holds at least one):
// twice its characters' size (room for any font's ascent, descent and
// leading, a fallback font's too), or twice a picture's height and that,
// then as the line spacing makes it. A line that holds no character takes
// the block's own character format, which every block made here has from the
// document's default font: its height is that font's, as Qt rounds it. Past
// the height budget (flat) the paragraph has single lines and characters at
// most of the default size.
class LineBound {
public:
    LineBound(const Paragraph& p, double dpi, bool flat, double emptyLine);

    // A line of characters of the given size, in half-points.
    double text(int halfPoints) const { return spaced(2 * pixels(halfPoints)); }
    // A line holding a picture `height` pixels high.
    double picture(double height, int halfPoints) const { return spaced(2 * (height + pixels(halfPoints))); }
    // A block of the paragraph: its spacing and one line that holds no
    // character yet (the characters count their own lines).
    double block() const { return m_spacing + spaced(m_emptyLine); }
    // Pixels of characters of the given size, at most the default size
    // past the height budget.
    double pixels(int halfPoints) const;

private:

    // A line of the given height as the paragraph's line spacing makes it.
    double spaced(double height) const;

    double m_dpi;
    bool m_flat;
    double m_emptyLine;
    double m_multiple = 1;
    double m_atLeast = 0;
    double m_exactly = 0;
    double m_spacing = 0;
};

// The height of a line that holds no character in the given font, as Qt's
// layout gives it: ascent and descent each rounded up to whole pixels, and
// the font's leading; a pixel more for any rounding of its own.
double emptyLineHeight(const QFont& font);

// The document's height as Qt lays it out in the narrowest text area. Each
// addition comes with the most height it can take (its bound); the layout is
// asked only when the bounds since it was last asked might carry the height
// past a limit, so a text well within the budgets is never laid out here.
// Qt lays out only what was added since (its layout follows the document's
// changes, which arrive at the end of each edit block).
class HeightMeter {
public:
    HeightMeter(QTextDocument& doc, QTextCursor& cursor, BuildCost& cost) : m_doc(doc), m_cursor(cursor), m_cost(cost) {}

    // True while the document's height stays within limit, with something
    // of the given bound added next. The layout is asked when what was added
    // since, at the ratio of laid-out height to bound seen so far, might
    // come within half of it to the limit, and in any case before the bounds
    // alone could carry the height more than kMaxBlockHeight past it.
    bool within(double bound, double limit);

    // True when within() would measure the height for the first time: the
    // whole text so far is then laid out first, in parts (see layOutPart),
    // and the caller waits for that before it asks within().
    bool mustWait(double bound, double limit);

    // The first layout of the text so far is under way.
    bool layingOut() const { return m_layingOut; }

    // Lays out the next kLayoutPart characters of the text so far; the last
    // part gives the first measurement.
    void layOutPart();

    // Characters of bound `perChar` each for the next piece before `limit`:
    // half of what is expected to fit, so that near the limit the pieces get
    // smaller and the text runs on close to where the height passes it; at
    // least one.
    qsizetype room(double perChar, double limit) const;

    void add(double bound);

    // Cell padding of a table that its cells get only once the table is
    // whole, and which the layout does not see before.
    void setUnseen(double height) { m_unseen = height; }

    // Once the height has been measured, Qt's layout follows every addition.
    // At the end of a step, what was added since the last measurement is
    // laid out once it comes to kLayoutPart characters, so that no single
    // layout grows larger than that and a step: a block that was not yet
    // full is laid out again, which is why this is not done at every step.
    void settle();

    // The builder is done: Qt's layout goes on in its own steps again.
    void done();

private:
    // Eats the timer events of the document's layout.
    class HoldTimers : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
    };

    // The height should be measured before something of the given bound is
    // added: when what was added since the last measurement, at the ratio of
    // laid-out height to bound seen so far, might come within half of it to
    // the limit, and in any case before the bounds alone could carry the
    // height more than kMaxBlockHeight past it.
    bool dueFor(double bound, double limit) const;

    // Hands what was added to Qt's layout of the narrowest text area: ends
    // the edit block and gives the document that width.
    void toLayout();

    // part: characters Qt lays out now; by default what was added since the
    // last measurement (the first is laid out in parts before).
    void measure(long long part = -1);

    QTextDocument& m_doc;
    QTextCursor& m_cursor;
    BuildCost& m_cost;
    double m_measured = 0;
    double m_pending = 0;
    double m_unseen = 0;
    long long m_laidOut = 0;  // characters of the document at the last measurement
    // The first layout in parts: under way, and laid out up to m_frontier.
    bool m_layingOut = false;
    long long m_frontier = 0;
    HoldTimers m_timers;
    bool m_holding = false;  // m_timers holds back the layout's timer
    // Laid-out height per bound at the last measurement; before the first,
    // a half, so that the layout is first asked when the bounds reach the limit.
    double m_ratio = 0.5;
};

} // namespace kld::rtf::detail
