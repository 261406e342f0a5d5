#pragma once
// kldsheet: its exit codes and its entry, run(). The commands themselves
// (show, roll, pdf, diff, gruppe, fassungen) are in cmd_*.cpp, their shared
// parts in cli.h.

namespace kldsheet {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStopped = 1;  // "Berechnen" stopped with a message
inline constexpr int kExitUsage = 2;    // wrong call
inline constexpr int kExitFile = 3;     // a file could not be read or written
inline constexpr int kExitNoVersions = 4; // fassungen: no earlier versions of that file

// Runs kldsheet with its command line; returns the exit code.
int run(int argc, char** argv);

} // namespace kldsheet
