#pragma once
// The test's own connection to the X server, kept apart from Qt because the X
// headers define names (KeyPress, None, Bool) that clash with Qt's. It sends
// real input through the XTest extension and asks the window manager for
// activation; it never waits on the server except where a reply is the point.
#include <cstdint>
#include <string>
#include <vector>

namespace kldx11::xserver {

// Opens the connection on first use; false (with the reason) when there is no
// server or it lacks XTest.
bool connect(std::string* why);

struct KeyEvent {
    unsigned keycode = 0;
    bool press = false;
};

// The presses and releases of one chord of X key names joined by '+'
// ("ctrl+a", "Tab", "shift+Down"); xdotool's short names ctrl, alt, shift,
// super and meta are understood. A key with no keycode in the keyboard map is
// given a spare keycode until restoreSpareKey(). Empty with a reason when a
// name is unknown.
std::vector<KeyEvent> chord(const std::string& names, std::string* why);
// The presses and releases that type one character (with Shift when the
// character is on the key's second level).
std::vector<KeyEvent> character(char32_t c, std::string* why);
// Gives the spare keycode back, once the program has received its key.
void restoreSpareKey();

// Sends the key events in order and flushes them to the server.
void sendKeys(const std::vector<KeyEvent>& events);
// Moves the pointer to a point of the screen and presses and releases a button.
void clickAt(int x, int y, unsigned button);

// Asks the window manager to activate a top-level window, as a pager does.
void requestActivation(std::uint32_t window);
// Asks the window manager to close a top-level window, as its close button does.
void requestClose(std::uint32_t window);
// The window the window manager names as active (0 when none).
std::uint32_t activeWindow();
// The window that has the keyboard (0 when none, 1 when it follows the pointer).
std::uint32_t inputFocus();
// Counts the times a window (of any program) gets the keyboard from now on;
// focusIns() gives the count up to every event the server has sent so far.
void watchFocus(std::uint32_t window);
int focusIns(std::uint32_t window);
// The top-level windows the window manager manages and the title of one.
std::vector<std::uint32_t> clientList();
std::string windowTitle(std::uint32_t window);

} // namespace kldx11::xserver
