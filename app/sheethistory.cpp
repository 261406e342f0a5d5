#include "app/sheethistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <utility>

namespace kld {

SheetHistory::SheetHistory(QObject* parent, Capture capture, Restore restore, const QString& stateFolder)
    : QObject(parent), m_capture(std::move(capture)), m_restore(std::move(restore))
{
    m_written = m_capture();
    m_settled = m_fresh = m_written;
    m_timer.setSingleShot(true);
    m_timer.setInterval(kJournalDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeJournal(); });
    m_journal = std::make_unique<JournalFiles>(stateFolder.toStdString(), kLeftBehind);
    m_journalPath = QString::fromStdString(m_journal->path());
    vcl::setStepObserver(this);
    vcl::setEditListener([this] { edited(); });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { writeJournal(); });
}

SheetHistory::~SheetHistory()
{
    if (vcl::stepObserver() == this) {
        vcl::setStepObserver(nullptr);
        vcl::setEditListener({});
    }
    // The journal stays behind for the next run; only the lock goes.
}

void SheetHistory::beforeStep(const vcl::StepInfo& step)
{
    // Keys typed into a list are part of the typing since the last step.
    if (step.kind == vcl::StepKind::Typing) return;
    commitPending();
    m_before = m_capture();
}

void SheetHistory::afterStep(const vcl::StepInfo& step)
{
    if (step.kind == vcl::StepKind::Typing) {
        if (m_pendingName.empty()) m_pendingName = step.name;
        edited();
        return;
    }
    if (!m_before) return;
    SheetState before = std::move(*m_before);
    m_before.reset();
    SheetState now = m_capture();
    // A handler of a window that the last step showed belongs to that step.
    const bool continues =
        step.kind == vcl::StepKind::Continuation && step.continues != 0 && step.continues == m_lastStep;
    if (!continues) {
        m_lastStep = step.serial;
        m_lastStepKept = false;
    }
    if (sameSheet(now, before)) {
        // A save changes only the files.
        m_settled = std::move(now);
        return;
    }
    if (continues && m_lastStepKept && !m_undo.empty()) {
        m_undo.back().after = now.files;
        m_redo.clear();
    } else {
        push({step.name.empty() ? std::string("Änderung") : step.name, std::move(before), now.files});
    }
    m_lastStepKept = true;
    m_settled = std::move(now);
    changed();
}

void SheetHistory::entryFinished()
{
    if (!m_before && !m_restoring) commitPending();
}

void SheetHistory::edited()
{
    scheduleJournal();
    // Changes inside a step are the step's, those of a restore the undo's.
    if (m_before || m_restoring) return;
    if (m_pending && m_redo.empty()) return;
    if (sameSheet(m_capture(), m_settled)) return;
    // A change after an undo ends the steps to redo, as in every editor.
    m_pending = true;
    m_redo.clear();
    m_lastStep = 0;
    if (OnChanged) OnChanged();
}

void SheetHistory::commitPending()
{
    const bool shown = m_pending;
    const std::string name = m_pendingName.empty() ? std::string(kTypingStep) : m_pendingName;
    m_pending = false;
    m_pendingName.clear();
    SheetState now = m_capture();
    if (sameSheet(now, m_settled)) {
        m_settled = std::move(now);
        if (shown && OnChanged) OnChanged();
        return;
    }
    SheetFiles after = now.files;
    push({name, std::exchange(m_settled, std::move(now)), std::move(after)});
    m_lastStep = 0;
    changed();
}

void SheetHistory::push(Step step)
{
    m_undo.push_back(std::move(step));
    if (m_undo.size() > kMaxSteps) m_undo.pop_front();
    m_redo.clear();
}

std::string SheetHistory::undoName() const
{
    if (m_pending) return m_pendingName.empty() ? std::string(kTypingStep) : m_pendingName;
    return m_undo.empty() ? std::string() : m_undo.back().name;
}

void SheetHistory::undo() { travel(m_undo, m_redo); }

void SheetHistory::redo() { travel(m_redo, m_undo); }

void SheetHistory::travel(std::deque<Step>& from, std::deque<Step>& to)
{
    // Changes since the last step are taken back first; after an undo they have
    // ended the steps to redo.
    commitPending();
    if (from.empty()) return;
    Step step = std::move(from.back());
    from.pop_back();
    SheetState now = m_capture();
    SheetState target = std::move(step.state);
    // Each file the player has confirmed since the step (a save) stays as it is now.
    SheetFiles& files = target.files;
    for (auto field : {&SheetFiles::save, &SheetFiles::open, &SheetFiles::pdf})
        if (now.files.*field != step.after.*field) files.*field = now.files.*field;
    if (now.files.hero != step.after.hero || now.files.heroRecords != step.after.heroRecords) {
        files.hero = now.files.hero;
        files.heroRecords = now.files.heroRecords;
    }
    to.push_back({step.name, std::move(now), files});
    m_restoring = true;
    m_restore(target);
    m_restoring = false;
    m_settled = m_capture();
    // The handler that undoes or redoes is no step of its own.
    if (m_before) m_before = m_settled;
    m_lastStep = 0;
    changed();
}

void SheetHistory::changed()
{
    scheduleJournal();
    if (OnChanged) OnChanged();
}

void SheetHistory::scheduleJournal()
{
    // Started once and not pushed back, so that steady typing is written too.
    if (!m_journalPath.isEmpty() && !m_timer.isActive()) m_timer.start();
}

void SheetHistory::writeJournal()
{
    m_timer.stop();
    if (m_journalPath.isEmpty()) return;
    SheetState now = m_capture();
    if (now == m_written) return;
    const JournalRecord record{QDateTime::currentSecsSinceEpoch(), now};
    // The journal is a help, never a hindrance: a failed write shows nothing
    // and is tried again with the next change.
    if (m_journal->write(record)) m_written = std::move(now);
}

std::optional<JournalRecord> SheetHistory::readJournal(const QString& path)
{
    return JournalFiles::read(path.toStdString());
}

std::optional<SheetHistory::LeftBehind> SheetHistory::leftByCrash() const
{
    for (const std::string& path : m_journal->crashed()) {
        std::optional<JournalRecord> record = JournalFiles::read(path);
        // A damaged one, or one that changed nothing, is not worth a question.
        if (!record || sameSheet(record->state, m_fresh)) continue;
        return LeftBehind{QString::fromStdString(path), std::move(*record)};
    }
    return std::nullopt;
}

std::vector<SheetHistory::LeftBehind> SheetHistory::leftBehind() const
{
    std::vector<LeftBehind> sheets;
    const std::vector<std::string> ended = m_journal->ended();
    for (size_t i = 0; i < ended.size() && sheets.size() < kLeftBehind; ++i) {
        std::optional<JournalRecord> record = JournalFiles::read(ended[i]);
        // A run that changed nothing, or whose changes were all undone, leaves
        // nothing worth bringing back; a sheet restored and closed again is
        // offered once, at its newest.
        if (!record || sameSheet(record->state, m_fresh)) continue;
        const auto repeats = [&](const LeftBehind& newer) { return sameSheet(newer.record.state, record->state); };
        if (std::any_of(sheets.begin(), sheets.end(), repeats)) continue;
        sheets.push_back({QString::fromStdString(ended[i]), std::move(*record)});
    }
    return sheets;
}

} // namespace kld
