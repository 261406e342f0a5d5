#include "x11/xinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>

namespace kldx11 {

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
    while (!p.waitForFinished(5)) {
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

bool activateWindowId(const QString& id)
{
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    return true;
}

bool activate(QWidget* window)
{
    window = window->window();
    activateWindowId(QString::number(window->winId()));
    const bool active = waitFor([window] { return window->isActiveWindow(); });
    settle(50);
    return active;
}

void clickAt(QWidget* w, QPoint point)
{
    const QPoint g = w->mapToGlobal(point);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x()), QString::number(g.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    settle();
}

void key(const QString& keys)
{
    xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    settle();
}

void type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    settle();
}

} // namespace kldx11
