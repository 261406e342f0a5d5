#include "x11/xinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "x11/xserver.h"

namespace kldx11 {
namespace {

// How long an input may take to reach the program. Generous: on a busy machine
// the server and the window manager may wait long for their turn.
constexpr int kInputBound = 20000;

// Counts the key and button releases the program receives from the X server,
// so that each input is followed by a wait for its arrival.
class InputCounter : public QObject {
public:
    InputCounter() { qApp->installEventFilter(this); }
    int keyReleases(unsigned keycode) const { return keycode < 256 ? keys[keycode] : 0; }
    int buttonReleases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Each event counts once: Qt offers it to the window first, then to its widgets.
        if (!e->spontaneous() || !watched->isWindowType()) return false;
        if (e->type() == QEvent::KeyRelease) {
            const quint32 code = static_cast<QKeyEvent*>(e)->nativeScanCode();
            if (code < 256) ++keys[code];
        } else if (e->type() == QEvent::MouseButtonRelease) {
            ++buttonReleases;
        }
        return false;
    }

private:
    int keys[256] = {};
};

InputCounter& counter()
{
    static InputCounter* c = new InputCounter; // lives as long as the application
    return *c;
}

bool connected()
{
    std::string why;
    if (xserver::connect(&why)) return true;
    ADD_FAILURE() << "no input: " << why;
    return false;
}

// Sends key events and waits until the program has received the release of the
// last key; a key of the spare keycode is given back afterwards.
void sendAndWait(const std::vector<xserver::KeyEvent>& events, const QString& what)
{
    if (events.empty()) return;
    const unsigned last = events.back().keycode;
    int expected = counter().keyReleases(last);
    for (const auto& e : events)
        if (!e.press && e.keycode == last) ++expected;
    // The window that has the keyboard as the keys go out. A key may close it
    // (Alt+E on "&Exit"): the X server may let the program act on the press
    // before it delivers the rest of the chord, and then the releases go to
    // whatever has the keyboard after the window has gone, perhaps no window of
    // this program. Once that window is hidden, nothing more will arrive.
    const QPointer<QWindow> target = QGuiApplication::focusWindow();
    const bool hadTarget = target != nullptr;
    xserver::sendKeys(events);
    const bool arrived = waitFor(
        [&] {
            return counter().keyReleases(last) >= expected || (hadTarget && (!target || !target->isVisible()));
        },
        kInputBound);
    xserver::restoreSpareKey();
    if (!arrived)
        ADD_FAILURE() << "the program did not receive the keys " << what.toStdString() << " within "
                      << kInputBound / 1000 << " s (is another program's window active?)";
}

} // namespace

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    QElapsedTimer t;
    t.start();
    qint64 longest = 0;
    // The loop asks for the state, not only waitForFinished: when the events run
    // below notice the end, waitForFinished returns false for a finished process,
    // and a command long done would look as if it hung.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(5)) {
        QElapsedTimer e;
        e.start();
        QApplication::processEvents();
        longest = std::max(longest, e.elapsed());
        if (t.elapsed() > 10000) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " did not end"
                          << " (longest event round " << longest << " ms)";
            return {};
        }
    }
    QApplication::processEvents();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " failed: "
                      << p.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    QApplication::processEvents();
    return true;
}

void settle(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

// The window manager may not follow a request that comes while it is still
// taking the window in; asking again is harmless, so the request is repeated
// every second until it took effect.
static bool activateUntil(std::uint32_t id, const std::function<bool()>& active)
{
    if (!connected()) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kInputBound) {
        xserver::requestActivation(id);
        if (waitFor(active, 1000)) return true;
    }
    return false;
}

bool activateWindowId(const QString& id)
{
    const std::uint32_t window = id.toUInt();
    return activateUntil(window, [window] { return xserver::activeWindow() == window; });
}

// Qt may make a window active on its own when another of its windows hides,
// before the window manager has given it the keyboard: the window counts as
// active only once the window manager names it too.
bool activate(QWidget* window)
{
    window = window->window();
    const auto id = static_cast<std::uint32_t>(window->winId());
    return activateUntil(id, [window, id] { return window->isActiveWindow() && xserver::activeWindow() == id; });
}

QString windowIdByTitle(const QString& title, int milliseconds)
{
    if (!connected()) return {};
    const std::string wanted = title.toStdString();
    std::uint32_t found = 0;
    waitFor(
        [&] {
            for (std::uint32_t id : xserver::clientList())
                if (xserver::windowTitle(id) == wanted) found = id;
            return found != 0;
        },
        milliseconds);
    return found ? QString::number(found) : QString();
}

QString activeWindowOnServer()
{
    if (!connected()) return {};
    return QString::number(xserver::activeWindow());
}

QString inputFocusOnServer()
{
    if (!connected()) return {};
    return QString::number(xserver::inputFocus());
}

void watchFocus(const QString& id)
{
    if (!connected()) return;
    xserver::watchFocus(id.toUInt());
}

int focusIns(const QString& id)
{
    if (!connected()) return 0;
    return xserver::focusIns(id.toUInt());
}

void closeWindowId(const QString& id)
{
    if (!connected()) return;
    xserver::requestClose(id.toUInt());
}

void clickAt(QWidget* w, QPoint point)
{
    if (!connected()) return;
    counter();
    const QPoint g = w->mapToGlobal(point);
    const int expected = counter().buttonReleases + 1;
    xserver::clickAt(g.x(), g.y(), 1);
    if (!waitFor([&] { return counter().buttonReleases >= expected; }, kInputBound))
        ADD_FAILURE() << "the program did not receive the click at " << g.x() << "," << g.y() << " within "
                      << kInputBound / 1000 << " s";
}

void key(const QString& keys)
{
    if (!connected()) return;
    counter();
    for (const QString& c : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        std::string why;
        const auto events = xserver::chord(c.toStdString(), &why);
        if (events.empty()) {
            ADD_FAILURE() << why;
            return;
        }
        sendAndWait(events, c);
    }
}

void type(const QString& text)
{
    if (!connected()) return;
    counter();
    // One character at a time, each received before the next is sent: the same
    // key twice in a row then never reads as the key held down.
    for (char32_t c : text.toUcs4()) {
        std::string why;
        const auto events = xserver::character(c, &why);
        if (events.empty()) {
            ADD_FAILURE() << why;
            return;
        }
        sendAndWait(events, QString::fromUcs4(&c, 1));
    }
}

namespace {

// Sends one chord or character to another program. A key that needed the spare
// keycode keeps it for a while, so that the other program reads the keysym the
// key was lent for before it is given back.
bool sendElsewhere(const std::vector<xserver::KeyEvent>& events, const std::string& why)
{
    if (events.empty()) {
        ADD_FAILURE() << why;
        return false;
    }
    xserver::sendKeys(events);
    settle(150);
    xserver::restoreSpareKey();
    return true;
}

} // namespace

void keyElsewhere(const QString& keys)
{
    if (!connected()) return;
    for (const QString& c : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        std::string why;
        if (!sendElsewhere(xserver::chord(c.toStdString(), &why), why)) return;
    }
}

void typeElsewhere(const QString& text)
{
    if (!connected()) return;
    for (char32_t c : text.toUcs4()) {
        std::string why;
        if (!sendElsewhere(xserver::character(c, &why), why)) return;
    }
}

} // namespace kldx11
