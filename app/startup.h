#pragma once
// The program's start-up sequence.
#include <optional>
#include <string>

#include <QStringList>

namespace vcl {
class TApplication;
}

namespace kld {

// Creates the four windows, hidden, in their order: the main window, the about
// box, the talents window and the help window. A character file dropped on the
// main window is loaded as "&Laden" would.
void createForms(vcl::TApplication& app);

// The hero to open at start: the first argument after the program's name (Qt's
// own options already taken out), after an optional "--"; nothing without one.
std::optional<std::string> heroArgument(const QStringList& arguments);

// Loads a hero as "&Laden" does with that name confirmed; an error goes to the
// error display.
void openHero(const std::string& fileName);

// Initialises the application object, creates the windows, shows the main window,
// loads the hero named on the command line if any, and runs until the main window
// is closed.
int runProgram(int argc, char** argv);

} // namespace kld
