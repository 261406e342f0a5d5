#pragma once
// The sheet's history: undo and redo of every step that changes the sheet, and
// the journal that keeps the sheet on disk a moment after each change.
//
// The history watches every event handler through the step observer of the
// application object: it takes the whole sheet before and after each one and
// keeps a step only when the sheet changed. It never needs to know what a
// handler does.
#include <QLockFile>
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

    void beforeStep() override;
    void afterStep(const std::string& step) override;

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::string undoName() const { return canUndo() ? m_undo.back().name : std::string(); }
    std::string redoName() const { return canRedo() ? m_redo.back().name : std::string(); }
    // Brings back the state before the last step; the state now (with anything
    // typed since) becomes what redo brings back. Neither runs a handler.
    void undo();
    void redo();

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
    // Newest first; damaged, foreign or live ones are left out.
    std::vector<LeftBehind> leftBehind() const;
    // Reads one again (it may have changed since the list was made).
    static std::optional<JournalRecord> readJournal(const QString& path);

    // The default folder: $XDG_STATE_HOME/kld-zurez, or ~/.local/state/kld-zurez.
    static QString defaultStateFolder();
    // Makes the state folder (and what is missing above it) for the owner
    // alone; false when it cannot be made.
    static bool makeStateFolder(const QString& folder);

private:
    struct Step {
        std::string name;
        SheetState state;
    };
    void changed();
    void openJournal(const QString& folder);
    // Deletes the oldest left-behind journals beyond the ones kept.
    void prune() const;
    // The journals of ended runs, newest first (by time of their last write).
    std::vector<QString> endedJournals() const;

    Capture m_capture;
    Restore m_restore;
    std::deque<Step> m_undo, m_redo;
    // Takes the newest step of one list back and puts the present state on the other.
    void travel(std::deque<Step>& from, std::deque<Step>& to);
    std::optional<SheetState> m_before;
    QTimer m_timer;
    SheetState m_written;
    QString m_folder;
    QString m_journalPath;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kld
