#pragma once
// Real input through the X server: the mouse and the keyboard sent with the
// XTest extension over the test's own X connection, and the window manager's
// activation asked for as a pager asks for it. Each input is followed by a wait
// until the program has received it, never by a fixed sleep.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kldx11 {

// Runs a command to its end (at most 10 s) while the program keeps handling its
// events; returns its standard output. A failing command fails the running test.
QString run(const QString& program, const QStringList& args);
// xdotool through run(). The helpers below do not use it: a program started
// for every input costs a process and a connection per key under load.
void xdotool(const QStringList& args);

// Lets events run until the condition holds; false when it did not within the time.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000);
// Lets events run for a while (input that changes nothing cannot be waited for).
void settle(int milliseconds = 150);

// Asks the window manager to activate a window and waits until it is active.
bool activate(QWidget* window);
bool activateWindowId(const QString& id);
// The id of a top-level window of any program with this title, waiting up to
// the given time for it to appear; empty when none did.
QString windowIdByTitle(const QString& title, int milliseconds = 10000);
// The window the window manager names as active and the window that has the
// keyboard, read over the test's own connection: "0" when there is none, as
// there is for a moment while the window manager hands the activation on.
QString activeWindowOnServer();
QString inputFocusOnServer();
// Counts the times a window (of any program) gets the keyboard, from the call
// of watchFocus() on; focusIns() includes every change the server has made so far.
void watchFocus(const QString& id);
int focusIns(const QString& id);
// Asks the window manager to close a window (of any program), as its close
// button does.
void closeWindowId(const QString& id);
// Moves the mouse to a point of an element and clicks the left button there.
void clickAt(QWidget* w, QPoint point);
// Presses keys as xdotool names them ("Tab", "ctrl+a", "Down"): X key names,
// joined by '+' into one chord, chords separated by spaces.
void key(const QString& keys);
// Types a text character by character.
void type(const QString& text);

// The same for another program's window (a program the test started): the
// input goes through the server in order, but this program never receives it,
// so there is nothing to wait for here; each chord is given a moment, and the
// caller waits for the effect it expects in the other program.
void keyElsewhere(const QString& keys);
void typeElsewhere(const QString& text);

} // namespace kldx11
