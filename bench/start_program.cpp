// The program's own start-up, unchanged, for the start-up measurement: main()
// calls kld::runProgram like KldZurez does. A start-up function that Qt runs
// inside the QApplication constructor adds the watcher that ends the event loop
// after the main window's first paint; the program itself has no such switch.
#include <QCoreApplication>

#include "app/KldU4.h"
#include "app/startup.h"
#include "first_paint.h"

namespace {

void watchFirstPaint()
{
    auto* watcher = new kldbench::FirstPaintQuit([](QWidget* window) { return window == Form1; });
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

int main(int argc, char** argv) { return kld::runProgram(argc, argv); }
