// How long the help window's text area keeps the event loop waiting while a
// help text comes in: for each help text given, a text area of the help
// window's size is shown (on Qt's offscreen platform unless told otherwise),
// the text is loaded into it, and a timer that should fire every millisecond
// notes the longest gap between two of its firings, until the text is whole
// and Qt's layout of the text area has come to rest. Prints per text the
// time until the text was whole, the time until the layout rested (to the
// 300 ms in which the processor was last busy), the longest wait and how
// many waits took longer than 50 ms. Then the text area's width changes
// between 477 and 350 pixels (the help window's width and a narrower one),
// six times, each time until the layout rested again: the longest wait of the
// event loop over these changes, the most processor time the program's thread
// spent in one of these waits (which other programs on a busy machine do not
// lengthen), and the time until the last rested.
// Usage: kld_bench_help_stalls FILE...   (kld_make_help_texts writes such files)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <time.h>

#include "platform/vcl/richedit.h"

namespace {

// Processor time of this process, user and system.
qint64 processorNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Processor time of the calling thread.
qint64 threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-40s %10s %10s %12s %10s %14s %14s %14s\n", "help text", "whole ms", "rested ms", "longest ms",
                "over 50 ms", "resize max ms", "resize cpu ms", "resize rest ms");
    std::fflush(stdout);
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
        area.show();
        QApplication::processEvents();

        QElapsedTimer clock;
        qint64 last = 0, longest = 0, lastCpu = threadNs(), longestCpu = 0;
        int over = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            if (now - last > 50'000'000) ++over;
            last = now;
            const qint64 cpu = threadNs();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            lastCpu = cpu;
        });
        clock.start();
        probe.start(1);
        // The load itself runs inside this call: what it takes counts as a wait.
        area.LoadFromBytes(bytes);
        const qint64 afterCall = clock.nsecsElapsed();
        longest = std::max(longest, afterCall - last);
        if (afterCall - last > 50'000'000) ++over;
        last = afterCall;
        while (area.Loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 whole = clock.nsecsElapsed();
        // Qt lays the text area out in steps of its own; it has come to rest
        // once the process uses less than half of the processor for 300 ms
        // (the probe itself takes a little).
        const auto rest = [&] {
            qint64 at = clock.nsecsElapsed();
            for (;;) {
                const qint64 cpuBefore = processorNs();
                const qint64 wallBefore = clock.nsecsElapsed();
                while (clock.nsecsElapsed() - wallBefore < 300'000'000)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (processorNs() - cpuBefore < 150'000'000) return at;
                at = clock.nsecsElapsed();
            }
        };
        const qint64 rested = rest();
        const qint64 loadLongest = longest;
        const int loadOver = over;

        // Width changes of the whole text: each one's own call counts as a
        // wait, as the load's does.
        longest = 0;
        longestCpu = 0;
        qint64 resizeRested = 0;
        for (int change = 0; change < 6; ++change) {
            const qint64 start = clock.nsecsElapsed();
            last = start;
            lastCpu = threadNs();
            area.resize(change % 2 == 0 ? 350 : 477, 450);
            QApplication::processEvents();
            const qint64 afterResize = clock.nsecsElapsed();
            longest = std::max(longest, afterResize - last);
            last = afterResize;
            const qint64 cpuAfterResize = threadNs();
            longestCpu = std::max(longestCpu, cpuAfterResize - lastCpu);
            lastCpu = cpuAfterResize;
            resizeRested = std::max(resizeRested, rest() - start);
        }
        probe.stop();
        std::string name = argv[i];
        if (name.size() > 40) name = "..." + name.substr(name.size() - 37);
        std::printf("%-40s %10.0f %10.0f %12.0f %10d %14.0f %14.0f %14.0f\n", name.c_str(), whole / 1e6, rested / 1e6,
                    loadLongest / 1e6, loadOver, longest / 1e6, longestCpu / 1e6, resizeRested / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
