/*
 * Builds candidate paths for a file and returns the first that exists on disk. setDataFolders
 * fills one process-wide list that dataFilePath reads, so it has to run before the first lookup
 * that should search beyond the working folder. startDataFolders builds such a list with
 * programDataFolder, but leaves installing it to its caller.
 */
#include "platform/rtl/datafiles.h"

#include "platform/rtl/paths.h"

namespace kld {
namespace {

std::vector<std::string>& folders()
{
    static std::vector<std::string> list;
    return list;
}

std::string joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != kPathSep) path += kPathSep;
    path += nativePath(name);
    return path;
}

} // namespace

void setDataFolders(std::vector<std::string> list) { folders() = std::move(list); }

std::string dataFilePath(const std::string& inWorkingFolder, std::string_view relativeName)
{
    if (fileExists(inWorkingFolder)) return inWorkingFolder;
    for (const std::string& folder : folders()) {
        // programDataFolder gives "" when it finds nothing; joining onto that would search the
        // working folder again.
        if (folder.empty()) continue;
        const std::string candidate = joined(folder, relativeName);
        if (fileExists(candidate)) return candidate;
    }
    return inWorkingFolder;
}

std::string programDataFolder(const std::string& programFolder, std::string_view installedRelative,
                              const std::string& sourceDataFolder)
{
    if (!programFolder.empty() && !installedRelative.empty()) {
        const std::string installed = joined(programFolder, installedRelative);
        if (dirExists(installed)) return installed;
    }
    if (dirExists(sourceDataFolder)) return sourceDataFolder;
    return {};
}

std::vector<std::string> startDataFolders(const std::string& startFolder, const std::string& programFolder)
{
    // The closing separator keeps a sibling apart: "/src/build2/" does not begin with
    // "/src/build/".
    const std::string buildFolder = std::string(KLD_BUILD_DIR) + kPathSep;
    const bool inBuildFolder = programFolder.compare(0, buildFolder.size(), buildFolder) == 0;
    return {startFolder,
            programDataFolder(programFolder, KLD_INSTALLED_DATA_DIR, inBuildFolder ? KLD_SOURCE_DATA_DIR : "")};
}

} // namespace kld
