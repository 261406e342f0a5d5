#pragma once
// Real input through the X server: the mouse, the keyboard and the window
// manager's activation, sent with xdotool while the program's events run.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kldx11 {

// Runs a command to its end while the program keeps handling its events;
// returns its standard output. A failing command fails the running test.
QString run(const QString& program, const QStringList& args);
void xdotool(const QStringList& args);

// Lets events run until the condition holds; false when it did not within the time.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000);
// Lets events run for a while (input that changes nothing cannot be waited for).
void settle(int milliseconds = 150);

// Asks the window manager to activate a window and waits until it is active.
bool activate(QWidget* window);
bool activateWindowId(const QString& id);
// Moves the mouse to a point of an element and clicks the left button there.
void clickAt(QWidget* w, QPoint point);
// Presses keys as xdotool names them ("Tab", "ctrl+a", "Down").
void key(const QString& keys);
// Types a text character by character.
void type(const QString& text);

} // namespace kldx11
