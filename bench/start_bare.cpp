// The yardstick for the start-up measurement: a bare Qt window with the main
// window's client size (733 x 474), shown the same way and ended after its
// first paint. With --line-edit the window holds one line edit with a text, so
// that the font system and text layout start as they do for the program.
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QWidget>
#include <cstring>

#include "first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kld"));
    window.resize(733, 474);
    if (argc > 1 && std::strcmp(argv[1], "--line-edit") == 0) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        window.setFont(font);
        auto* edit = new QLineEdit(QStringLiteral("12"), &window);
        edit->setGeometry(8, 8, 121, 21);
    }
    kldbench::FirstPaintQuit watcher([&window](QWidget* w) { return w == &window; });
    app.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
