#include "platform/vcl/richedit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimerEvent>
#include <cmath>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"

namespace vcl {

namespace {

TRichEdit::LinkOpener& linkOpener()
{
    static TRichEdit::LinkOpener opener;
    return opener;
}

TRichEdit::LoadFault& loadFault()
{
    static TRichEdit::LoadFault fault;
    return fault;
}

} // namespace

void TRichEdit::SetLoadFault(LoadFault fault)
{
    loadFault() = std::move(fault);
}

void TRichEdit::SetLinkOpener(LinkOpener opener)
{
    linkOpener() = std::move(opener);
}

void TRichEdit::ActivateLink(const QString& target)
{
    // A mail link goes on without the parameters that could attach a file.
    const std::string open = kld::rtf::linkToOpen(target.toStdString());
    if (open.empty()) return;
    const QUrl url(QString::fromStdString(open), QUrl::StrictMode);
    if (!url.isValid()) return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return;
    if (linkOpener())
        linkOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    m_pressedLink = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    m_pressedAt = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    // A click is a press and release on the same link; a drag that selects
    // text is no click.
    if (event->button() != Qt::LeftButton || m_pressedLink.isEmpty()) return;
    const QString link = anchorAt(event->position().toPoint());
    const QString pressed = m_pressedLink;
    m_pressedLink.clear();
    const bool dragged = (event->position().toPoint() - m_pressedAt).manhattanLength() >=
                         QApplication::startDragDistance();
    if (link == pressed && !dragged) ActivateLink(link);
}

TRichEdit::TRichEdit(QWidget* parent, const char* name, int left, int top, int width, int height)
    : QTextEdit(parent)
{
    place(this, parent, name, left, top, width, height);
    setReadOnly(true);
    // Read-only, yet the keyboard can move through the text, select and copy.
    // Links show the pointing hand and open on a click (mouseReleaseEvent).
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    setUndoRedoEnabled(false);
}

namespace {

// A help text longer than this is read on a thread of its own, so that the
// window goes on working meanwhile (reading takes some 12 ns a byte); a
// shorter one is read at once.
constexpr std::size_t kReadAtOnce = 256 * 1024;

// How often a load that waits for its text to be read looks whether it is.
constexpr int kReadPollMs = 10;

} // namespace

struct TRichEdit::Load {
    // While a long text is being read: its reading. The thread owns a copy
    // of the bytes, and nothing of this element, so a load may end first.
    std::future<kld::rtf::Document> reading;
    kld::rtf::Document text;
    // The document is this element's child until it is shown; a load that
    // ends before deletes it.
    std::unique_ptr<QTextDocument> doc;
    // Declared last, so that it goes before what it refers to.
    std::unique_ptr<kld::rtf::DocumentBuilder> builder;
};

TRichEdit::~TRichEdit()
{
    ReleaseLayout();
}

void TRichEdit::LoadFromBytes(std::string_view bytes)
{
    // A load still under way gives way to the new one.
    m_loadTimer.stop();
    try {
        m_load = std::make_unique<Load>();
        // The text is put together in a document of its own, which has no layout
        // yet, and is then laid out once: keeping a layout up to date while a long
        // text comes in costs several times as much.
        m_load->doc = std::make_unique<QTextDocument>(this);
        m_load->doc->setUndoRedoEnabled(false);
        // A plain text gets no character formats and so shows in the document's
        // default font, the element's own.
        m_load->doc->setDefaultFont(font());
        // The reading gets the fault of this load, never a later one.
        const LoadFault fault = loadFault();
        if (bytes.size() <= kReadAtOnce) {
            if (fault) fault(LoadPoint::Read);
            m_load->text = kld::rtf::read(bytes);
            StartBuilding();
            if (!StepLoad()) {
                EndBusy();
                ShowLoaded();
                return;
            }
        } else {
            // The thread owns what it reads and the fault it runs; the
            // tables of the reader are constant data, so that it may go on
            // reading while the program ends.
            std::packaged_task<kld::rtf::Document()> read([text = std::string(bytes), fault] {
                if (fault) fault(LoadPoint::Read);
                return kld::rtf::read(text);
            });
            m_load->reading = read.get_future();
            std::thread(std::move(read)).detach();
        }
        // The rest comes in one step per turn of the event loop; meanwhile the
        // pointer shows that the text area is busy.
        if (!m_busy) {
            m_cursorBefore = viewport()->cursor();
            viewport()->setCursor(Qt::BusyCursor);
            m_busy = true;
        }
        m_loadTimer.start(m_load->builder ? 0 : kReadPollMs, this);
    } catch (...) {
        DropLoad();
        throw;
    }
}

void TRichEdit::StartBuilding()
{
    if (m_load->reading.valid()) m_load->text = m_load->reading.get();
    if (const LoadFault& fault = loadFault()) fault(LoadPoint::Build);
    m_load->builder = std::make_unique<kld::rtf::DocumentBuilder>(*m_load->doc, m_load->text, kld::rtf::screenDpi());
}

bool TRichEdit::StepLoad()
{
    if (const LoadFault& fault = loadFault()) fault(LoadPoint::Step);
    return m_load->builder->step();
}

void TRichEdit::FinishLoading()
{
    if (!m_load) return;
    try {
        if (!m_load->builder) StartBuilding();
        while (StepLoad()) {
        }
        EndBusy();
        ShowLoaded();
    } catch (...) {
        DropLoad();
        throw;
    }
}

void TRichEdit::EndBusy()
{
    m_loadTimer.stop();
    if (!m_busy) return;
    viewport()->setCursor(m_cursorBefore);
    m_busy = false;
}

void TRichEdit::DropLoad()
{
    EndBusy();
    m_load.reset();
}

void TRichEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_layoutTimer.timerId()) {
        LayOutPart();
        return;
    }
    if (event->timerId() != m_loadTimer.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    if (!m_load) {
        m_loadTimer.stop();
        return;
    }
    // Each step runs through the point that reports its errors (too little
    // memory, say) as the step of the program that began the load would have;
    // a load that failed ends there. It is background work: the player's typing
    // meanwhile stays one step to undo.
    dispatch(
        [this] {
            try {
                if (!m_load->builder) {
                    // Still being read: looked at again a little later.
                    if (m_load->reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
                    StartBuilding();
                    m_loadTimer.start(0, this);
                }
                if (!StepLoad()) FinishLoading();
            } catch (...) {
                DropLoad();
                throw;
            }
        },
        {}, StepKind::Background);
}

void TRichEdit::ShowLoaded()
{
    // The load ends here, whether or not what follows fails.
    const std::unique_ptr<Load> load = std::move(m_load);
    if (const LoadFault& fault = loadFault()) fault(LoadPoint::Show);
    // Rich text keeps its author's colours on the ground they were meant
    // for: a light page, as a word processor shows a document whatever the
    // desktop's theme. Plain text follows the desktop's palette.
    setPalette(load->text.plainText ? QPalette() : kld::rtf::pagePalette());
    // The first document is the text control's own, which the control deletes
    // when it gets another; a document loaded before is this element's.
    QTextDocument* old = document();
    const bool loadedBefore = old && old->parent() == this;
    // Qt lays out the new document at the text area's width as it shows it.
    m_widthPending = false;
    ReleaseLayout();
    setDocument(load->doc.release());
    if (loadedBefore) delete old;
    StartLayout();
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

namespace {

// The work of one part of laying out the text on show: characters, 16 for a
// block and 16 for each run of one format in it (Qt shapes each run on its
// own), and 256 for a table cell, for what Qt spends on each (a cell costs
// Qt about as much as 200 characters of text), a quarter of what a step of
// building the text does (kld::rtf::kStepWork). Qt itself lays out at least
// 2,000 pixels and 1,000 characters past where it stood, and a table whole,
// which bounds how small a part of a long table, of thousands of empty
// cells or of a format at every letter can be.
constexpr long long kLayoutPartWork = kld::rtf::kStepWork / 4;
constexpr long long kBlockWork = 16;
constexpr long long kRunWork = 16;
constexpr long long kCellWork = 256;

} // namespace

void TRichEdit::resizeEvent(QResizeEvent* event)
{
    // Qt lays out at the new width at once what the text area shows, and at
    // least 2,000 pixels of text from its top, and the rest in parts of its
    // own; those are held back and the rest comes in parts here. The first
    // layout at the new width runs in a turn of the event loop of its own,
    // apart from the resize and the painting that follows it; resizes that
    // come before it (a window edge being dragged) make one layout.
    if (event->oldSize().width() < 0 || event->oldSize().width() == event->size().width()) {
        QTextEdit::resizeEvent(event);
        return;
    }
    m_widthPending = true;
    m_layoutTimer.start(0, this);
}

void TRichEdit::StartLayout()
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    if (m_heldLayout != layout) {
        ReleaseLayout();
        layout->installEventFilter(&m_holdTimers);
        m_heldLayout = layout;
    }
    m_layoutFrom = 0;
    m_reportedBottom = 0;
    m_layoutTimer.start(0, this);
}

void TRichEdit::LayOutPart()
{
    if (m_widthPending) {
        m_widthPending = false;
        QResizeEvent resized(size(), QSize(-1, -1));
        QTextEdit::resizeEvent(&resized);
        StartLayout();
        return;
    }
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    if (layout != m_heldLayout) {
        ReleaseLayout();
        return;
    }
    // The blocks of this part: from the first not yet laid out on, until
    // they come to a part's work. Qt lays out up to the end of the last.
    QTextBlock block = doc->findBlock(m_layoutFrom);
    QTextBlock last = block;
    long long work = 0;
    while (block.isValid() && work < kLayoutPartWork) {
        work += block.length() + (doc->frameAt(block.position()) == doc->rootFrame() ? kBlockWork : kCellWork);
        for (QTextBlock::iterator run = block.begin(); !run.atEnd() && work < kLayoutPartWork; ++run) work += kRunWork;
        last = block;
        block = block.next();
    }
    if (last.isValid()) layout->blockBoundingRect(last);
    if (block.isValid()) {
        // Rows shown at tab stops get their borders drawn only once laid
        // out anew (see drawGrids): a part that reaches into view shows them.
        const QTextBlock first = doc->findBlock(m_layoutFrom);
        const double top = verticalScrollBar()->value();
        if (first.layout()->position().y() <= top + viewport()->height() &&
            layout->blockBoundingRect(last).bottom() >= top)
            viewport()->update();
        m_layoutFrom = block.position();
        // The scroll bars follow the height laid out so far, once it has
        // grown by a screen (setting their range costs a repaint).
        const qreal bottom = layout->blockBoundingRect(last).bottom();
        if (bottom >= m_reportedBottom + viewport()->height()) {
            m_reportedBottom = bottom;
            emit layout->documentSizeChanged(QSizeF(doc->textWidth(), bottom));
        }
        return;
    }
    // The whole text is laid out: its size sets the scroll bars' ranges.
    ReleaseLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    viewport()->update();
}

void TRichEdit::ReleaseLayout()
{
    m_layoutTimer.stop();
    if (m_heldLayout) m_heldLayout->removeEventFilter(&m_holdTimers);
    m_heldLayout = nullptr;
}

void TRichEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    drawGrids(event->rect());
}

void TRichEdit::drawGrids(const QRect& area)
{
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF shown = QRectF(area).translated(offset);
    // Qt's painting has just laid the text out at the current width from its
    // start down to at least the area's bottom (its layout goes on in order);
    // blocks past that may still hold the lines of the width before, and
    // their places mean nothing. While the text is laid out again in parts
    // (LayOutPart), the blocks before the next part are known to be laid out
    // anew; the block at the area's top is found among them by halves (Qt's
    // own hit test goes through the blocks one by one), and from there on
    // block by block, which stays within what Qt has just laid out.
    const int laidOut = m_heldLayout == layout ? m_layoutFrom : doc->characterCount();
    // A table's blocks lie within its cells: the block that Qt keeps after
    // every table stands for them (asking Qt for the table's place would
    // lay out the whole text first).
    const auto outside = [&](QTextBlock b) {
        for (int hops = 0; b.isValid() && hops < 8; ++hops) {
            QTextFrame* frame = QTextCursor(b).currentFrame();
            if (!frame || frame == doc->rootFrame()) return b;
            while (frame->parentFrame() && frame->parentFrame() != doc->rootFrame()) frame = frame->parentFrame();
            b = doc->findBlock(frame->lastPosition() + 1);
        }
        return QTextBlock();
    };
    const auto above = [&](int number) {
        const QTextBlock b = outside(doc->findBlockByNumber(number));
        return b.isValid() && b.position() < laidOut && b.layout()->lineCount() > 0 &&
               b.layout()->position().y() <= shown.top();
    };
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (above(middle))
            low = middle;
        else
            high = middle - 1;
    }
    // From the block before it (a row's top border lies above its text) to
    // the first block below the area, going through at most so many blocks
    // above the area: past them, the borders come with the part that lays
    // them out.
    constexpr int kMostAbove = 4096;
    QTextBlock block = doc->findBlockByNumber(low);
    if (block.previous().isValid()) block = block.previous();
    QPainter painter;
    int passed = 0;
    for (block = outside(block); block.isValid(); block = outside(block.next())) {
        const QTextLayout* text = block.layout();
        if (text->lineCount() == 0) break;
        const QTextBlockFormat format = block.blockFormat();
        const QTextLine line = text->lineAt(0);
        const double lineTop = text->position().y() + line.y();
        if (lineTop - format.topMargin() > shown.bottom()) break;
        if (lineTop + text->boundingRect().height() + format.bottomMargin() < shown.top() && ++passed > kMostAbove) break;
        const double width = format.doubleProperty(kld::rtf::kGridWidth);
        const QVariant colours = format.property(kld::rtf::kGridGrounds);
        if (width <= 0 && !colours.isValid()) continue;
        const auto edges = format.property(kld::rtf::kGridEdges).value<QList<qreal>>();
        if (edges.size() < 2) continue;
        if (!painter.isActive()) {
            painter.begin(viewport());
            painter.translate(-offset);
        }
        const double left = text->position().x();
        // The row as Qt's table would draw it: its top border above the
        // padding, and below the line as Qt's layout goes on after it (its
        // height rounded up, as the line spacing makes it).
        const double top = lineTop - format.doubleProperty(kld::rtf::kGridAbove);
        const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
        const double bottom = lineTop + std::max(format.lineHeight(raw, 1.0), format.lineHeight(line.height(), 1.0)) +
                              format.doubleProperty(kld::rtf::kGridBelow);
        if (colours.isValid()) {
            // Each cell's ground inside its borders, under the text already
            // drawn: multiplied with it, which on the paper's white gives the
            // ground, and on dark letters what letters drawn over the ground
            // would give.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            const auto fill = colours.value<QList<QColor>>();
            for (qsizetype c = 0; c < fill.size() && c + 1 < edges.size(); ++c)
                if (fill[c].isValid())
                    painter.fillRect(QRectF(left + edges[c] + width, top + width, edges[c + 1] - edges[c] - width,
                                            bottom - top - width),
                                     fill[c]);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (width > 0) {
            // The top border, the cells' left borders and the last cell's
            // right one, and the last row's bottom border.
            const QColor color = format.colorProperty(kld::rtf::kGridColor);
            const double across = edges.back() - edges.front() + width;
            painter.fillRect(QRectF(left + edges.front(), top, across, width), color);
            for (const qreal edge : edges) painter.fillRect(QRectF(left + edge, top, width, bottom - top), color);
            if (format.boolProperty(kld::rtf::kGridLast))
                painter.fillRect(QRectF(left + edges.front(), bottom, across, width), color);
        }
    }
}

void TRichEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (m_entered) return;
    m_entered = true;
    if (!OnEnter) return;
    // The handler may open a modal message box; it runs once the focus change is
    // complete, not in the middle of it. It is not run if the box is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { if (OnEnter) dispatch(OnEnter); }, Qt::QueuedConnection);
}

void TRichEdit::focusOutEvent(QFocusEvent* event)
{
    if (!focusComesBack(event->reason())) m_entered = false;
    QTextEdit::focusOutEvent(event);
}

} // namespace vcl
