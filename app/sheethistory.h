#pragma once
// The sheet's history: undo and redo of every step that changes the sheet, and
// the journal that keeps the sheet on disk a moment after each change.
//
// The history watches every event handler through the step observer of the
// application object: it takes the whole sheet before and after each one and
// keeps a step only when the sheet changed. It never needs to know what a
// handler does. Changes made between handlers (typing, a list or a radio button
// without a handler) become a step of their own before the next step or an undo,
// and end the steps to redo.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "sheet/sheetstate.h"
#include "state/journalfiles.h"

namespace kld {

class SheetHistory : public QObject, public vcl::StepObserver {
    Q_OBJECT
public:
    using Capture = std::function<SheetState()>;
    using Restore = std::function<void(const SheetState&)>;

    // Steps kept; beyond them the oldest goes.
    static constexpr size_t kMaxSteps = 1000;
    // Sheets left behind by ended runs that are kept and offered.
    static constexpr size_t kLeftBehind = 10;
    // How long after a change the journal is written.
    static constexpr int kJournalDelayMs = 500;

    // `stateFolder` is where journals live; an empty one or one that cannot be
    // made keeps no journal.
    SheetHistory(QObject* parent, Capture capture, Restore restore, const QString& stateFolder);
    ~SheetHistory() override;

    void beforeStep(const vcl::StepInfo& step) override;
    void afterStep(const vcl::StepInfo& step) override;
    void entryFinished() override;

    // The step that changes made since the last one are called.
    static constexpr const char* kTypingStep = "Eingabe";

    bool canUndo() const { return !m_undo.empty() || m_pending; }
    bool canRedo() const { return !m_redo.empty(); }
    std::string undoName() const;
    std::string redoName() const { return canRedo() ? m_redo.back().name : std::string(); }
    // Brings back the state before the last step (changes since it first become
    // a step of their own); the state now becomes what redo brings back. The
    // files behind the sheet go back only where the step set them: a save since
    // keeps its names. Neither runs a handler.
    void undo();
    void redo();
    size_t undoSteps() const { return m_undo.size(); }

    // Told when the steps to undo or redo change.
    std::function<void()> OnChanged;

    // The journal of this run, empty when there is none.
    const QString& journalPath() const { return m_journalPath; }
    // Writes the journal now when the sheet differs from what it holds.
    void writeJournal();
    // A moment from now, the journal is written.
    void scheduleJournal();

    // A sheet that an ended run left behind.
    struct LeftBehind {
        QString path;
        JournalRecord record;
    };
    // Newest first; damaged, foreign or live ones are left out, and so are a
    // sheet as the program starts with it and a sheet that a newer one repeats.
    std::vector<LeftBehind> leftBehind() const;
    // The newest sheet that a run which ended without closing left behind, when
    // it is worth bringing back; asked for by the first run after it only.
    std::optional<LeftBehind> leftByCrash() const;
    // Reads one again (it may have changed since the list was made).
    static std::optional<JournalRecord> readJournal(const QString& path);

private:
    struct Step {
        std::string name;
        // The sheet that taking the step back brings back.
        SheetState state;
        // The files as the step left them.
        SheetFiles after;
    };
    // Takes the newest step of one list back and puts the present state on the other.
    void travel(std::deque<Step>& from, std::deque<Step>& to);
    void push(Step step);
    // Changes since the last step become a step of their own.
    void commitPending();
    // A field, list or radio button has changed.
    void edited();
    void changed();

    Capture m_capture;
    Restore m_restore;
    std::deque<Step> m_undo, m_redo;
    // The sheet at the start of the running step.
    std::optional<SheetState> m_before;
    // The sheet as the last step, undo or redo left it, and as the program started.
    SheetState m_settled;
    SheetState m_fresh;
    // Changes since then that are no step yet, and the name they will carry.
    bool m_pending = false;
    std::string m_pendingName;
    bool m_restoring = false;
    // The last step that a later handler may continue, and whether it was kept.
    unsigned long long m_lastStep = 0;
    bool m_lastStepKept = false;
    QTimer m_timer;
    SheetState m_written;
    std::unique_ptr<JournalFiles> m_journal;
    QString m_journalPath;
};

} // namespace kld
