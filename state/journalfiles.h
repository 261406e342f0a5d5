#pragma once
// The journals' files in the state folder: one journal per running program,
// held with a lock so that two programs keep separate journals, and the ones
// that ended runs left behind.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/sheetstate.h"
#include "state/privatefiles.h"

namespace kld {

class JournalFiles {
public:
    // Makes the folder (private), removes the oldest journals of ended runs
    // beyond `keep` and what killed runs left of their locks, and takes this
    // run's journal. An empty folder, or one that cannot be made, keeps no journal.
    JournalFiles(const std::string& folder, size_t keep);
    ~JournalFiles();

    // This run's journal, empty when there is none.
    const std::string& path() const { return m_path; }
    // Writes this run's journal whole; false when it could not be written.
    bool write(const JournalRecord& record) const;
    // The journals of ended runs, newest first (by the time of their last write).
    std::vector<std::string> ended() const;
    // Of those, the ones whose program ended without closing (killed, crashed,
    // a power cut), newest first: their lock was still there when this run
    // began. Each is named to one run only, the first to start after it.
    const std::vector<std::string>& crashed() const { return m_crashed; }
    // Reads one journal; nothing for a missing, oversized or damaged one.
    static std::optional<JournalRecord> read(const std::string& path);

private:
    void findCrashed();
    void prune(size_t keep) const;
    std::string m_folder;
    std::string m_path;
    std::unique_ptr<StateLock> m_lock;
    std::vector<std::string> m_crashed;
};

} // namespace kld
