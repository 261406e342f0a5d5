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

    // How many of the n characters of text from `from` on may go into the
    // cursor's block before a word in it grows longer than kMaxWordChars: a
    // long word costs Qt's line breaking a pass over the rest of it for each
    // line, so it goes on in a further block.
    qsizetype wordFit(const QString& text, qsizetype from, qsizetype n) const;

    // Text from `from` on went into the cursor's block.
    void addedText(const QString& text, qsizetype from, qsizetype n, double bound);

    // The cursor's block ends with the n characters of text from `from` on.
    void endsWith(const QString& text, qsizetype from, qsizetype n);

private:
    BuildCost& m_cost;
    qsizetype m_word = 0;  // letters at the end of the cursor's block since its last space
    int m_lines = 0;
    bool m_fresh = true;
    qsizetype m_chars = 0;  // in the cursor's block, with kPieceWork for each piece
    double m_bound = 0;     // of the cursor's block's lines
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
