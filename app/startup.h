#pragma once
// The program's start-up sequence.
#include <string>

namespace vcl {
class TApplication;
}

namespace kld {

// Creates the four windows, hidden, in their order: the main window, the about
// box, the talents window and the help window.
void createForms(vcl::TApplication& app);

// Initialises the application object, creates the windows, shows the main window
// and runs until it is closed.
int runProgram(int argc, char** argv);

} // namespace kld
