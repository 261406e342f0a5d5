// The blocks of a help text's document and the pieces of text that fit one:
// the block budget, what one block may hold, and whole characters.
#include "platform/rtf/rtfqt_blocks.h"

#include <QChar>
#include <algorithm>

namespace kld::rtf::detail {

// Keeps the running account of what the cursor's block holds and measures how much of a text may
// still go in. A block change through next, made or startBlock clears the account in moved; added
// and its companions then raise it, and room, wordFit and runFormat read it to answer for the next
// piece. The counts are only as good as the calls: each insertion has to be reported before the
// next question. The free functions cut text without parting surrogate pairs.
void BlockMaker::next(QTextCursor& cursor, const QTextBlockFormat& format)
{
    if (m_cost.blocks >= kMaxBlocks && m_lines < kMaxLinesPerBlock && 2 * m_chars < kMaxBlockChars &&
        2 * m_bound < kMaxBlockHeight) {
        // The separator stays inside the current block, so the joined paragraph takes that block's
        // format and the one passed in goes unused.
        cursor.insertText(QString(QChar::LineSeparator), QTextCharFormat());
        ++m_lines;
        ++m_cost.joinedLines;
        ++m_chars;
        m_fresh = false;
        m_word = 0;
        return;
    }
    cursor.insertBlock(format, QTextCharFormat());
    ++m_cost.blocks;
    moved();
}

void BlockMaker::made(long long blocks)
{
    m_cost.blocks += blocks;
    moved();
}

void BlockMaker::moved()
{
    m_fresh = true;
    m_lines = 0;
    m_chars = 0;
    m_bound = 0;
    m_word = 0;
    m_letters = 0;
    m_runs = 0;
    // With no run before it, the first run of a block gets its own format whatever the run count.
    m_format = nullptr;
}

qsizetype BlockMaker::room(double perChar) const
{
    // The piece asked about counts too.
    const qsizetype byChars = std::max<qsizetype>(0, kMaxBlockChars - m_chars - kPieceWork);
    if (perChar <= 0) return byChars;
    // In a fresh block at 40 pixels a character, the height allows 15,000 and the characters
    // 16,368, so 15,000 is returned.
    return std::min<qsizetype>(byChars, static_cast<qsizetype>((kMaxBlockHeight - m_bound) / perChar));
}

void BlockMaker::added(qsizetype chars, double bound, int pieces)
{
    m_fresh = false;
    m_chars += chars + pieces * kPieceWork;
    m_bound += bound;
    m_letters += chars;
}

const QTextCharFormat& BlockMaker::runFormat(const QTextCharFormat& own)
{
    // The formats come from one cache, so that one format is one address.
    if (m_format == &own) return own;
    // After 80 letters the limit is 64 + 10 = 74 runs. A refused run leaves m_runs and m_format
    // alone, so its own format is granted again once enough letters have come in.
    if (m_format && m_runs >= kFreeRuns + m_letters / kLettersPerRun) {
        ++m_cost.runsInFormatBefore;
        return *m_format;
    }
    ++m_runs;
    m_format = &own;
    return own;
}

void BlockMaker::otherRun()
{
    ++m_runs;
    m_format = nullptr;
}

qsizetype BlockMaker::wordFit(const QString& text, qsizetype from, qsizetype n) const
{
    qsizetype word = m_word;
    for (qsizetype i = 0; i < n; ++i) {
        word = text.at(from + i).isSpace() ? 0 : word + 1;
        // With m_word at 1,020 and only letters following, the fifth would make 1,025, so 4 is
        // returned.
        if (word > kMaxWordChars) return i;
    }
    return n;
}

qsizetype BlockMaker::tabFit(const QString& text, qsizetype from, qsizetype n, qsizetype room)
{
    qsizetype cost = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A tab costs 17: in a room of 20, "a\tb\tc" reaches 19 after three characters and 36 with
        // the second tab, so 3 fit.
        cost += text.at(from + i) == QLatin1Char('\t') ? 1 + kPieceWork : 1;
        if (cost > room) return i;
    }
    return n;
}

void BlockMaker::addedText(const QString& text, qsizetype from, qsizetype n, double bound)
{
    added(n, bound);
    addedTabs(text, from, n);
    endsWith(text, from, n);
}

void BlockMaker::addedTabs(const QString& text, qsizetype from, qsizetype n)
{
    // Only the surcharge is added here, as the tabs themselves are already among the characters
    // given to added.
    m_chars += QStringView(text).mid(from, n).count(QLatin1Char('\t')) * kPieceWork;
}

void BlockMaker::endsWith(const QString& text, qsizetype from, qsizetype n)
{
    qsizetype i = n;
    while (i > 0 && !text.at(from + i - 1).isSpace()) --i;
    // Without a space in the piece, the word begun earlier grows by all of n; otherwise only the
    // letters after the last space count, 2 for "ab cd".
    m_word = i == 0 ? m_word + n : n - i;
}

void startBlock(QTextCursor& cursor, bool& blockFree, BlockMaker& blocks, const QTextBlockFormat& format)
{
    if (blockFree) {
        cursor.setBlockFormat(format);
        blockFree = false;
        blocks.moved();
    } else {
        blocks.next(cursor, format);
    }
}

bool splitsPair(const QString& text, qsizetype from, qsizetype n)
{
    const qsizetype at = from + n;
    return n > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

qsizetype wholeCharacters(const QString& text, qsizetype from, qsizetype n)
{
    return splitsPair(text, from, n) ? n - 1 : n;
}

qsizetype characterLength(const QString& text, qsizetype from)
{
    return splitsPair(text, from, 1) ? 2 : 1;
}

qsizetype pieceLength(const QString& text, qsizetype from, qsizetype end, qsizetype room)
{
    const qsizetype left = end - from;
    if (left <= room) return left;
    if (room <= 0) return 0;
    // The space stays with this piece, so the next one starts at a word. For a room of 1,000,
    // lengths from 1,000 down to 745 are tried.
    for (qsizetype n = room; n > 0 && n > room - 256; --n)
        if (text.at(from + n - 1) == QLatin1Char(' ')) return n;
    const qsizetype n = wholeCharacters(text, from, room);
    return n > 0 ? n : characterLength(text, from);
}

} // namespace kld::rtf::detail
