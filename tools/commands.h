#pragma once
// The commands of kldsheet: show, roll and pdf.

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
