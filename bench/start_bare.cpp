// The yardstick for the start-up measurement: a bare Qt window with the main
// window's client size (733 x 474), shown the same way and ended after its
// first paint.
#include <QApplication>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kld"));
    window.resize(733, 474);
    kldbench::FirstPaintQuit watcher([&window](QWidget* w) { return w == &window; });
    app.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
