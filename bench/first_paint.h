#pragma once
// For the start-up measurement: ends a process's event loop right after the
// first paint of its main window, and prints how long after the start that
// paint came.
//
// The harness passes its CLOCK_MONOTONIC reading (nanoseconds) at the moment it
// starts the process in KLD_BENCH_T0; the process prints one line
// "first-paint-ns <n>" on its standard output.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace kldbench {

inline long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Watches every object of the application; the first paint event of a widget
// for which isMainWindow() is true (the window itself or an element in it)
// schedules the end of the event loop, which then comes once the whole paint
// pass is done.
class FirstPaintQuit : public QObject {
public:
    explicit FirstPaintQuit(std::function<bool(QWidget*)> isMainWindow)
        : m_isMainWindow(std::move(isMainWindow))
    {
        // A start-up that never paints must not hang the harness.
        QTimer::singleShot(60'000, qApp, [] {
            std::fprintf(stderr, "no paint of the main window within 60 s\n");
            std::_Exit(3);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (m_isMainWindow(w->window())) {
                m_seen = true;
                report();
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static void report()
    {
        const char* t0 = std::getenv("KLD_BENCH_T0");
        const long long start = t0 != nullptr ? std::atoll(t0) : 0;
        std::printf("first-paint-ns %lld\n", start > 0 ? monotonicNs() - start : -1LL);
        std::fflush(stdout);
    }

    std::function<bool(QWidget*)> m_isMainWindow;
    bool m_seen = false;
};

} // namespace kldbench
