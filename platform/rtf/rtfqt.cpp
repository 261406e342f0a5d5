// Puts a read help text into a QTextDocument, step by step (DocumentBuilder):
// paragraph by paragraph, each run as pieces of text or a picture, with the
// formats, pictures, blocks, height and tables of the other rtfqt_ files;
// past the height budget the text runs on, past the last one it is cut.
#include "platform/rtf/rtfqt.h"

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextOption>
#include <algorithm>
#include <span>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/rtf/rtfqt_blocks.h"
#include "platform/rtf/rtfqt_formats.h"
#include "platform/rtf/rtfqt_height.h"
#include "platform/rtf/rtfqt_pictures.h"
#include "platform/rtf/rtfqt_tables.h"

namespace kld::rtf {

using namespace detail;

namespace {

// Past the height budget, what parts one paragraph or line from the next in
// the text that runs on.
const QString kFlatMark = QStringLiteral(" \u00B6 ");

// Puts a read help text into a document, paragraph by paragraph, within the
// budgets (see rtfqt.h).
class Builder {
public:
    Builder(QTextDocument& doc, const Document& d, double dpi, BuildCost& cost)
        : m_doc(doc), m_d(d), m_dpi(dpi), m_cost(cost), m_cursor(&doc), m_formats(d, dpi), m_pictures(doc, cost),
          m_blocks(cost), m_meter(doc, m_cursor, cost), m_emptyLine(emptyLineHeight(doc.defaultFont()))
    {
        m_cursor.beginEditBlock();
        m_cost.blocks = 1;  // the document's first block
        m_meter.add(LineBound(Paragraph(), dpi, false, m_emptyLine).block());
    }

    // Puts in the next paragraphs until this step has done its share of
    // the work (see kStepWork), or the text is all in. False once it is.
    bool step()
    {
        if (m_meter.layingOut()) {
            ++m_cost.steps;
            m_meter.layOutPart();
            return true;
        }
        m_stepStart = work();
        m_stepMeasurements = m_cost.measurements;
        m_stepPixels = m_cost.decodedPixels;
        ++m_cost.steps;
        while (m_next < m_d.paragraphs.size()) {
            const Paragraph& p = m_d.paragraphs[m_next];
            const bool done = m_paused ? resume(p) : paragraph(p);
            m_paused = !done;
            if (done) ++m_next;
            // The next paragraph starts a block of its own, unless it runs on
            // or is joined to the block before.
            if (m_paused || stepFull(!m_flat && m_cost.blocks < kMaxBlocks)) break;
        }
        m_cost.largestStep = std::max(m_cost.largestStep, work() - m_stepStart);
        if (m_next < m_d.paragraphs.size()) {
            m_meter.settle();
            return true;
        }
        finish();
        return false;
    }

    // Qt's layout of the document goes on in its own steps again.
    void done() { m_meter.done(); }

private:
    // The work done so far, in units of one character put in: a block or a
    // table cell costs Qt more than a character.
    long long work() const { return m_chars + 16 * m_cost.blocks + 8 * m_cost.tableCells; }

    // This step has done its share: kStepPixels of pictures decoded, or
    // kStepWork units of work or the height measured, each of which may
    // take a while. Once the height has been measured, Qt may lay out what
    // was added at the end of a step; such a step ends where a block does
    // (blockEnds: the next text goes into a new block), so that no block is
    // laid out twice.
    bool stepFull(bool blockEnds) const
    {
        if (m_cost.decodedPixels - m_stepPixels >= kStepPixels) return true;
        if (work() - m_stepStart < kStepWork && m_cost.measurements == m_stepMeasurements) return false;
        return m_cost.measurements == 0 || blockEnds || m_blocks.fresh();
    }

    // The cursor's block cannot take another piece of characters of bound
    // perChar each (with a mark before them in the text that runs on).
    bool blockFull(double perChar) const
    {
        return m_blocks.room(perChar) <= static_cast<qsizetype>(kFlatMark.size());
    }

    // The next line separator in the run's text from `from` on (-1: none),
    // looked for once however many steps the text takes.
    qsizetype nextSeparator(const QString& text, qsizetype from)
    {
        if (&text != &m_text || m_separatorFrom < 0 || from < m_separatorFrom ||
            (m_separatorAt >= 0 && from > m_separatorAt)) {
            m_separatorAt = text.indexOf(QChar::LineSeparator, from);
            m_separatorFrom = from;
        }
        return m_separatorAt;
    }

    // Stops the paragraph being put in at run `run`, character `from`, in
    // the text that runs on or not; the next step goes on from there.
    bool pause(std::size_t run, qsizetype from, bool flat)
    {
        m_pauseRun = run;
        m_pauseFrom = from;
        m_pauseFlat = flat;
        return false;
    }

    // Goes on with the paragraph where the step before stopped.
    bool resume(const Paragraph& p)
    {
        if (m_pauseBefore) {
            m_pauseBefore = false;
            return paragraph(p);
        }
        if (m_pauseFlat) return flatParagraph(p, m_pauseRun, m_pauseFrom, true);
        return runs(p, LineBound(p, m_dpi, false, m_emptyLine), m_pauseRun, m_pauseFrom);
    }

    // The run's text, converted once however many steps it takes.
    const QString& textOf(const Run& r)
    {
        if (&r != m_textRun) {
            m_text = QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size()));
            m_textRun = &r;
            m_separatorFrom = -1;
        }
        return m_text;
    }

    // Puts paragraph p in; false when the step stopped part way.
    bool paragraph(const Paragraph& p)
    {
        if (m_cut) {
            ++m_cost.flatParagraphs;
            ++m_cost.cutParagraphs;
            return true;
        }
        if (m_flat) return flatParagraph(p, 0, 0);
        const bool inTable = !m_d.plainText && p.table >= 0 && static_cast<std::size_t>(p.table) < m_d.tables.size() &&
                             !m_d.tables[static_cast<std::size_t>(p.table)].rows.empty();
        if (m_table && (!inTable || p.table != m_table->index())) {
            // Go on after the table.
            m_table->finish(m_cursor, m_blockFree, m_formats);
            m_table.reset();
        }
        if (inTable && !m_table)
            m_table = std::make_unique<TableFiller>(
                m_d.tables[static_cast<std::size_t>(p.table)], p.table,
                std::span<const Paragraph>(m_d.paragraphs).subspan(static_cast<std::size_t>(&p - m_d.paragraphs.data())),
                m_dpi, m_cost, m_blocks, m_meter, m_cellWindow);
        const LineBound lines(p, m_dpi, false, m_emptyLine);
        const double entering = lines.block() + (m_table ? m_table->entering(p) : 0);
        if (m_meter.mustWait(entering, kMaxHeight)) {
            // Taken up again from its start, which the table's part above
            // allows: a table is left or entered once.
            m_pauseBefore = true;
            return false;
        }
        if (!m_meter.within(entering, kMaxHeight)) {
            goFlat();
            return flatParagraph(p, 0, 0);
        }
        const QTextBlockFormat& block = m_formats.block(p, false);
        m_paragraphBlock = block;
        if (m_table)
            m_table->enter(m_cursor, m_blockFree, p, block, m_formats);
        else
            startBlock(m_cursor, m_blockFree, m_blocks, block);
        addBound(lines.block());
        return runs(p, lines, 0, 0);
    }

    void finish()
    {
        // Past the last budget the text ends with an ellipsis where the rest
        // was left out.
        if (m_cost.cutParagraphs > 0) m_cursor.insertText(QStringLiteral(" \u2026"), QTextCharFormat());
        if (m_table) m_table->finish(m_cursor, m_blockFree, m_formats);
        m_cursor.endEditBlock();
    }

    // Counts the bound of what went in: in a table cell only as far as it
    // makes its row taller, as the cells of a row stand side by side.
    void addBound(double bound) { m_meter.add(m_table ? m_table->taller(bound) : bound); }

    // From here on the text runs on (see kMaxHeight).
    void goFlat()
    {
        m_flat = true;
        if (m_table) {
            m_table->finish(m_cursor, m_blockFree, m_formats, true);
            m_table.reset();
        }
    }

    // A paragraph that holds more than one block may goes on in a further
    // block of its format, without space or a first-line indent in between.
    void continueBlock()
    {
        QTextBlockFormat format = m_cursor.blockFormat();
        if (format.bottomMargin() != 0) {
            QTextBlockFormat before = format;
            before.setBottomMargin(0);
            m_cursor.setBlockFormat(before);
        }
        format.setTopMargin(0);
        format.setTextIndent(0);
        m_cursor.insertBlock(format, QTextCharFormat());
        m_blocks.made(1);
        addBound(LineBound(Paragraph(), m_dpi, false, m_emptyLine).block());
    }

    // A table row that would cost more than kMaxRowWork with `chars` more,
    // `em` pixels wide at most (0: a line each), ends the table: the rest
    // goes on as text, in p's block format after the table. True when it did.
    bool makeRoom(qsizetype chars, double em)
    {
        if (!m_table || m_table->takes(chars, em)) return false;
        m_table->spill(m_cursor, m_blockFree, m_formats);
        startBlock(m_cursor, m_blockFree, m_blocks, m_paragraphBlock);
        return true;
    }

    // The picture a run shows, with its key at the size it is shown (an empty
    // frame one line high when `flat`); nullptr for a picture the document does
    // not hold or one without a size.
    const Picture* pictureOf(const Run& r, bool flat, ImageKey& key)
    {
        if (static_cast<std::size_t>(r.picture) >= m_d.pictures.size()) return nullptr;
        const Picture& picture = m_d.pictures[static_cast<std::size_t>(r.picture)];
        return m_pictures.size(picture, m_dpi, flat, key) ? &picture : nullptr;
    }

    // The runs of paragraph p, from run `run` and its character `start` on,
    // into the cursor's block and as many further blocks as they need; once
    // the height passes the budget, the rest of them runs on. False when the
    // step stopped part way.
    bool runs(const Paragraph& p, const LineBound& lines, std::size_t run, qsizetype start)
    {
        for (std::size_t i = run; i < p.runs.size(); ++i) {
            const Run& r = p.runs[i];
            if (r.picture >= 0) {
                if (stepFull(false)) return pause(i, 0, false);
                ImageKey key;
                const Picture* shown = pictureOf(r, false, key);
                if (!shown) continue;
                const Picture& picture = *shown;
                const double bound = lines.picture(key.height, r.format.fontSize);
                if (m_meter.mustWait(bound, kMaxHeight)) return pause(i, 0, false);
                if (!m_meter.within(bound, kMaxHeight)) {
                    goFlat();
                    return flatParagraph(p, i, 0);
                }
                makeRoom(1, 0);
                if (m_blocks.room(bound) < 1) continueBlock();
                switch (m_pictures.add(picture, false, key)) {
                case PictureShown::Image: m_cursor.insertImage(m_formats.image(r.format, key)); break;
                case PictureShown::Frame:
                    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                        pictureFrame(m_formats.chars(r.format), key));
                    break;
                case PictureShown::Nothing: continue;
                }
                m_blocks.otherRun();
                m_blocks.added(1, bound);
                addBound(bound);
                ++m_chars;
                if (m_table) m_table->added(1, 0);
                continue;
            }
            const QString& text = textOf(r);
            const double perChar = lines.text(r.format.fontSize);
            for (qsizetype from = i == run ? start : 0; from < text.size();) {
                if (stepFull(blockFull(perChar))) return pause(i, from, false);
                // Near the budget in smaller pieces, so that the text runs on
                // from the line where the laid-out height passes it.
                const qsizetype blockRoom = m_blocks.room(perChar);
                qsizetype n = pieceLength(text, from, text.size(), std::min(blockRoom, m_meter.room(perChar, kMaxHeight)));
                n = wholeCharacters(text, from, m_blocks.wordFit(text, from, n));
                n = wholeCharacters(text, from, BlockMaker::tabFit(text, from, n, blockRoom));
                if (n <= 0 || n > blockRoom) {
                    // The block cannot take the next whole character (or a
                    // word would grow too long): a new block can. One that
                    // holds nothing yet takes a character whatever its room,
                    // so that every piece puts something in.
                    if (!m_blocks.fresh()) {
                        continueBlock();
                        continue;
                    }
                    n = characterLength(text, from);
                }
                const double bound = static_cast<double>(n) * perChar;
                if (m_meter.mustWait(bound, kMaxHeight)) return pause(i, from, false);
                if (!m_meter.within(bound, kMaxHeight)) {
                    goFlat();
                    return flatParagraph(p, i, from);
                }
                const double em = lines.pixels(r.format.fontSize);
                if (makeRoom(n, em)) continue;
                m_cursor.insertText(text.mid(from, n), m_blocks.runFormat(m_formats.chars(r.format)));
                m_blocks.addedText(text, from, n, bound);
                addBound(bound);
                m_chars += n;
                if (m_table) m_table->added(n, em);
                from += n;
            }
        }
        return true;
    }

    // A new block of text that runs on, in p's block format without spacing.
    void flatBlock(const Paragraph& p, const LineBound& lines)
    {
        startBlock(m_cursor, m_blockFree, m_blocks, m_formats.block(p, true));
        // A block that the block budget joined to the one before may still be
        // half full.
        m_flatOpen = true;
        m_markPending = false;
        m_meter.add(lines.block());
    }

    // Puts `n` characters (the picture's, or text from `from` on) into the
    // text that runs on, after a mark when a paragraph or line ended before
    // them. False when the height passed kMaxFlatHeight first.
    bool flatPiece(const Paragraph& p, const LineBound& lines, qsizetype n, double perChar,
                   const std::function<void(qsizetype)>& insert)
    {
        const auto markSize = static_cast<qsizetype>(kFlatMark.size());
        const bool mark = m_flatOpen && m_markPending;
        const bool newBlock = !m_flatOpen || m_blocks.room(perChar) < n + (mark ? markSize + kPieceWork : 0);
        // The height is asked before a new block is made, so that the text
        // never ends in an empty one.
        if (!m_meter.within(static_cast<double>(n + markSize) * perChar + (newBlock ? lines.block() : 0),
                            kMaxFlatHeight))
            return false;
        if (newBlock) flatBlock(p, lines);
        const bool markNow = m_markPending;
        const double bound = static_cast<double>(n + (markNow ? markSize : 0)) * perChar;
        if (markNow) {
            m_cursor.insertText(kFlatMark, QTextCharFormat());
            m_blocks.otherRun();
            m_blocks.endsWith(kFlatMark, 0, markSize);
        }
        m_markPending = false;
        insert(n);
        m_chars += n + (markNow ? markSize : 0);
        m_blocks.added(n + (markNow ? markSize : 0), bound, markNow ? 2 : 1);
        m_meter.add(bound);
        return true;
    }

    // Puts paragraph p, from its run `run` and that run's character `from`
    // on, into the text past the height budget: each piece of text between
    // line breaks after a mark when a paragraph or line ended before it, so
    // that empty paragraphs and lines in a row leave a single mark; a new
    // block whenever the one before is full. Past kMaxFlatHeight the rest
    // is left out. resumed: the step before stopped in this paragraph. False
    // when this step stops part way.
    bool flatParagraph(const Paragraph& p, std::size_t run, qsizetype start, bool resumed = false)
    {
        if (!resumed) ++m_cost.flatParagraphs;
        const LineBound lines(p, m_dpi, true, m_emptyLine);
        const auto cut = [&] {
            m_cut = true;
            ++m_cost.cutParagraphs;
            return true;
        };
        for (std::size_t i = run; i < p.runs.size(); ++i) {
            const Run& r = p.runs[i];
            if (r.picture >= 0) {
                if (stepFull(false)) return pause(i, 0, true);
                ImageKey key;
                const Picture* shown = pictureOf(r, true, key);
                if (!shown) continue;
                const Picture& picture = *shown;
                const bool put = flatPiece(p, lines, 1, lines.picture(key.height, r.format.fontSize), [&](qsizetype) {
                    m_pictures.add(picture, true, key);
                    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                        pictureFrame(m_formats.chars(r.format, true), key));
                    m_blocks.otherRun();
                });
                if (!put) return cut();
                continue;
            }
            const QString& text = textOf(r);
            const double perChar = lines.text(r.format.fontSize);
            const QTextCharFormat& format = m_formats.chars(r.format, true);
            for (qsizetype from = i == run ? start : 0; from < text.size();) {
                const qsizetype at = nextSeparator(text, from);
                const qsizetype end = at < 0 ? text.size() : at;
                while (from < end) {
                    if (stepFull(blockFull(perChar))) return pause(i, from, true);
                    const qsizetype room = std::min(m_blocks.room(perChar) - kFlatMark.size() - kPieceWork,
                                                    m_meter.room(perChar, kMaxFlatHeight));
                    // At least one whole character, never half a surrogate pair.
                    const qsizetype one = characterLength(text, from);
                    qsizetype n = std::max(one, pieceLength(text, from, end, room));
                    if (m_flatOpen && wholeCharacters(text, from, m_blocks.wordFit(text, from, n)) == 0)
                        flatBlock(p, lines);
                    n = std::max(one, wholeCharacters(text, from, m_blocks.wordFit(text, from, n)));
                    n = std::max(one, wholeCharacters(text, from, BlockMaker::tabFit(text, from, n, room)));
                    if (!flatPiece(p, lines, n, perChar,
                                   [&](qsizetype k) { m_cursor.insertText(text.mid(from, k), m_blocks.runFormat(format)); }))
                        return cut();
                    m_blocks.addedTabs(text, from, n);
                    m_blocks.endsWith(text, from, n);
                    from += n;
                }
                if (at < 0) break;
                m_markPending = m_flatOpen;
                from = at + 1;
            }
        }
        m_markPending = m_flatOpen;
        return true;
    }

    QTextDocument& m_doc;
    const Document& m_d;
    double m_dpi;
    BuildCost& m_cost;
    QTextCursor m_cursor;
    // The cursor's block is still empty and can take the next paragraph.
    bool m_blockFree = true;
    std::unique_ptr<TableFiller> m_table;
    CellWindow m_cellWindow;
    FormatCache m_formats;
    Pictures m_pictures;
    BlockMaker m_blocks;
    HeightMeter m_meter;
    // Past the height budget the text runs on (see kMaxHeight); past
    // kMaxFlatHeight the rest is left out.
    bool m_flat = false;
    bool m_cut = false;
    bool m_flatOpen = false;     // a block of the text that runs on is open
    bool m_markPending = false;  // a paragraph or line ended since its last text
    QTextBlockFormat m_paragraphBlock;  // of the paragraph being put in
    double m_emptyLine;  // height of a line without characters (see LineBound)
    // Where the steps stand: the next paragraph, and in it where the step
    // before stopped (m_paused).
    std::size_t m_next = 0;
    bool m_paused = false;
    bool m_pauseBefore = false;  // the paused paragraph has not begun
    std::size_t m_pauseRun = 0;
    qsizetype m_pauseFrom = 0;
    bool m_pauseFlat = false;
    long long m_chars = 0;  // characters put in
    // The work, measurements and decoded pixels when this step began.
    long long m_stepStart = 0;
    int m_stepMeasurements = 0;
    long long m_stepPixels = 0;
    // The text of the run being put in (see textOf).
    const Run* m_textRun = nullptr;
    QString m_text;
    // The next line separator in it at or after m_separatorFrom (-1: none;
    // m_separatorFrom -1: not looked for).
    qsizetype m_separatorFrom = -1;
    qsizetype m_separatorAt = -1;
};

} // namespace

class DocumentBuilder::Impl {
public:
    Impl(QTextDocument& doc, const Document& d, double dpi) : m_doc(doc), m_undo(prepare(doc))
    {
        m_builder = std::make_unique<Builder>(doc, d, dpi, m_cost);
    }

    bool step()
    {
        if (!m_builder) return false;
        if (m_builder->step()) return true;
        m_builder->done();
        m_builder.reset();
        m_doc.setUndoRedoEnabled(m_undo);
        if (m_cost.pictureFrames > 0) drawFrames(m_doc);
        return false;
    }

    const BuildCost& cost() const { return m_cost; }

private:
    // Empties the document for the text, without an undo history; returns
    // whether it had one.
    static bool prepare(QTextDocument& doc)
    {
        const bool undo = doc.isUndoRedoEnabled();
        doc.setUndoRedoEnabled(false);
        doc.clear();
        // Lines wrap as in the text area, which the height is measured for:
        // at word boundaries, and a word longer than the line wherever it ends.
        QTextOption wrap = doc.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrap);
        return undo;
    }

    QTextDocument& m_doc;
    bool m_undo;
    BuildCost m_cost;
    std::unique_ptr<Builder> m_builder;
};

DocumentBuilder::DocumentBuilder(QTextDocument& doc, const Document& d, double dpi)
    : m_impl(std::make_unique<Impl>(doc, d, dpi))
{
}

DocumentBuilder::~DocumentBuilder() = default;

bool DocumentBuilder::step() { return m_impl->step(); }

const BuildCost& DocumentBuilder::cost() const { return m_impl->cost(); }

BuildCost fillDocument(QTextDocument& doc, const Document& d, double dpi)
{
    DocumentBuilder builder(doc, d, dpi);
    while (builder.step()) {
    }
    return builder.cost();
}

BuildCost fillDocument(QTextDocument& doc, const Document& d)
{
    return fillDocument(doc, d, screenDpi());
}

} // namespace kld::rtf
