// Runs the Wayland tests natively under a compositor (run_wayland.sh starts
// weston). Without one they fail: they are never skipped silently.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!display || !*display || !platform || std::string(platform) != "wayland") {
        std::fprintf(stderr, "These tests need a Wayland compositor: run them through tests/wayland/run_wayland.sh\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        std::fprintf(stderr, "Qt's Wayland platform did not start (scripts/deps.sh test installs qt6-wayland)\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
