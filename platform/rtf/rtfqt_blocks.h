#pragma once
// The blocks of a help text's document: what the cursor's block holds, so
// that none takes more characters, height bound or letters of one word than
// its budgets allow (BlockMaker), and the pieces of text that go into one.
#include <QString>
#include <QTextCursor>
#include <QTextFormat>

#include "platform/rtf/rtfqt.h"

namespace kld::rtf::detail {

// Makes the blocks of the document within the block budget: past it, the
// next paragraph goes on in the cursor's block after a line separator, up to
// kMaxLinesPerBlock lines in one block and while that block is less than half
// full. Keeps count of what the cursor's block holds, so that no block takes
// more than kMaxBlockChars characters or kMaxBlockHeight of height bound.
// Each piece of text put in, and each picture, counts kPieceWork characters
// more: Qt's layout shapes every run of one format on its own, and a run
// costs it about as much as that many characters, so a block of many small
// runs in turns of format holds fewer characters.
inline constexpr qsizetype kPieceWork = 16;

// A block takes a run of a format of its own for every kLettersPerRun
// characters in it, and kFreeRuns more; past that, text goes on in the
// format of the run before it in the block. Qt's layout goes on by at least
// 2,000 pixels of height at a time, and a text that turns its format at
// every letter packs some 8,000 runs into them; held to one run for 8
// letters, a text of any formats costs Qt at most about three times the
// same letters in one format, and no paragraph a writer formats by hand
// comes near the budget.
inline constexpr int kFreeRuns = 64;
inline constexpr int kLettersPerRun = 8;

class BlockMaker {
public:
    explicit BlockMaker(BuildCost& cost) : m_cost(cost) {}

    void next(QTextCursor& cursor, const QTextBlockFormat& format);

    // Blocks that a table or Qt made on their own.
    void made(long long blocks);

    // The cursor went to another block, which holds nothing yet.
    void moved();

    // Characters of height bound `perChar` each that still fit into the
    // cursor's block.
    qsizetype room(double perChar) const;

    // The cursor's block got nothing since it was made or entered.
    bool fresh() const { return m_fresh; }

    // `chars` characters in `pieces` runs of one format each went into the
    // cursor's block.
    void added(qsizetype chars, double bound, int pieces = 1);

    // The format a run of text in `own` goes into the cursor's block in: its
    // own while the block takes a run more (see kFreeRuns), else that of the
    // run before it. `own` must stay put while the block is filled.
    const QTextCharFormat& runFormat(const QTextCharFormat& own);

    // A run went into the cursor's block that runFormat did not give a
    // format (a picture, a mark, a tab): it counts, and the next run's format
    // is its own.
    void otherRun();

    // How many of the n characters of text from `from` on may go into the
    // cursor's block before a word in it grows longer than kMaxWordChars: a
    // long word costs Qt's line breaking a pass over the rest of it for each
    // line, so it goes on in a further block.
    qsizetype wordFit(const QString& text, qsizetype from, qsizetype n) const;

    // How many of the n characters of text from `from` on fit into `room`,
    // each tab counting kPieceWork more: Qt's layout sets each tab apart
    // and shapes it on its own, as it does a run of one format.
    static qsizetype tabFit(const QString& text, qsizetype from, qsizetype n, qsizetype room);

    // Text from `from` on went into the cursor's block; its tabs count as
    // tabFit counts them.
    void addedText(const QString& text, qsizetype from, qsizetype n, double bound);

    // The tabs of the n characters of text from `from` on, which went into
    // the cursor's block, count as tabFit counts them.
    void addedTabs(const QString& text, qsizetype from, qsizetype n);

    // The cursor's block ends with the n characters of text from `from` on.
    void endsWith(const QString& text, qsizetype from, qsizetype n);

private:
    BuildCost& m_cost;
    qsizetype m_word = 0;  // letters at the end of the cursor's block since its last space
    int m_lines = 0;
    bool m_fresh = true;
    qsizetype m_chars = 0;  // in the cursor's block, with kPieceWork for each piece
    double m_bound = 0;     // of the cursor's block's lines
    qsizetype m_letters = 0;  // characters in the cursor's block
    qsizetype m_runs = 0;     // runs of a format of their own in it
    const QTextCharFormat* m_format = nullptr;  // of its last run, when runFormat gave it
};

// The next paragraph's block: the cursor's own while it is still empty
// (blockFree), else a new one after it.
void startBlock(QTextCursor& cursor, bool& blockFree, BlockMaker& blocks, const QTextBlockFormat& format);

// True when the n characters of text from `from` on end between the halves
// of a surrogate pair (a character outside the Basic Multilingual Plane).
bool splitsPair(const QString& text, qsizetype from, qsizetype n);

// The n characters of text from `from` on, one fewer when they would end
// between the halves of a surrogate pair (which may leave none).
qsizetype wholeCharacters(const QString& text, qsizetype from, qsizetype n);

// The length of the character at `from`: 2 for the halves of a surrogate
// pair, else 1.
qsizetype characterLength(const QString& text, qsizetype from);

// How many of the `room` characters of text from `from` up to `end` go into
// one piece: all that are left when they fit, else up to a space near the
// end of the room, never between the halves of a surrogate pair. With any
// room at all, at least one whole character: a room of one before a pair
// takes the pair, and the caller, which knows what the block holds, starts
// a new block when that is more than the block can take.
qsizetype pieceLength(const QString& text, qsizetype from, qsizetype end, qsizetype room);

} // namespace kld::rtf::detail
