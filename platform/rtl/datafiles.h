#pragma once
// Where the program finds the files that come with it (the talent list and the
// help text). Each is looked for in the working folder first, under the name the
// program has always used there, so a file in that folder still wins. When it is
// not there, the folder the program was started in and then the program's data
// folder are searched. The program sets these folders at start; while none are
// set, only the working folder counts.
#include <string>
#include <string_view>
#include <vector>

namespace kld {

// The folders searched, in order, after the working folder.
void setDataFolders(std::vector<std::string> folders);

// The file to open: `inWorkingFolder` when that file exists, else `relativeName`
// in the first data folder that holds it, else `inWorkingFolder` again, so that a
// file found nowhere fails with the same name and message as always.
std::string dataFilePath(const std::string& inWorkingFolder, std::string_view relativeName);

// The data folder of a program file in `programFolder`: `installedRelative`
// (e.g. "../share/kld-zurez") below it when that folder exists, as in an
// installed program; else `sourceDataFolder` when that exists, as for a program
// run from its build folder; else "".
std::string programDataFolder(const std::string& programFolder, std::string_view installedRelative,
                              const std::string& sourceDataFolder);

// The folders that KldZurez and kldsheet set at start: the folder they were
// started in, then the data folder of a program file of this build in
// `programFolder` (programDataFolder with the installed folder this build was
// configured for; the source tree's data only while the program is still in its
// build folder).
std::vector<std::string> startDataFolders(const std::string& startFolder, const std::string& programFolder);

} // namespace kld
