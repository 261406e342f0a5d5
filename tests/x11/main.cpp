// Runs the desktop tests on a real X server (run_x11.sh starts one with a
// window manager). Without one they fail: they are never skipped silently.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!display || !*display || !platform || std::string(platform) != "xcb") {
        std::fprintf(stderr, "These tests need an X server: run them through tests/x11/run_x11.sh\n");
        return 1;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
