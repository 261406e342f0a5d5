// The program's windows natively on Wayland under a compositor that leaves the
// frames to the programs (weston, as GNOME does): each window maps, a window
// without a maximize button draws its own frame in place of Qt's, whose title
// bar always offers one, and its caption stands there whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>

#include "platform/vcl/ownframe.h"
#include "support/program_fixture.h"

namespace kldtest {
namespace {

using Button = vcl::OwnFrame::Button;

// Whether the compositor draws the frames (sway, through run_sway.sh) rather
// than leaving them to the program (weston, through run_wayland.sh).
bool serverFrames() { return qgetenv("KLD_WAYLAND_SERVER_FRAMES") == "1"; }

// The compositor has configured the window and shows its content.
bool mapped(vcl::TForm* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// With KLD_WAYLAND_SHOTS naming a folder (and weston started with --debug, as
// run_wayland.sh does then), a picture of the screen is saved there under the
// window's name, for a person to look at.
void screenshot(const char* name)
{
    const QByteArray dir = qgetenv("KLD_WAYLAND_SHOTS");
    if (dir.isEmpty()) return;
    for (int i = 0; i < 5; ++i) QTest::qWait(100); // the compositor draws the last frame
    QProcess shot;
    shot.setWorkingDirectory(QString::fromLocal8Bit(dir));
    QDir d(QString::fromLocal8Bit(dir));
    const QString file = QStringLiteral("%1-%2.png").arg(serverFrames() ? QLatin1String("sway") : QLatin1String("weston"),
                                                         QLatin1String(name));
    if (serverFrames()) { // sway: grim takes the picture
        shot.start(QStringLiteral("grim"), {d.filePath(file)});
        ASSERT_TRUE(shot.waitForFinished(10000));
        return;
    }
    shot.start(QStringLiteral("weston-screenshooter"), {});
    ASSERT_TRUE(shot.waitForFinished(10000));
    const QStringList taken = d.entryList({QStringLiteral("wayland-screenshot-*.png")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(taken.isEmpty()) << "weston-screenshooter saved nothing";
    d.remove(file);
    d.rename(taken.first(), file);
}

struct WindowCase {
    const char* name;
    std::function<vcl::TForm*()> open; // through the main window's menu
    bool ownFrame;                     // no maximize button: the window draws its frame
    QList<Button> buttons;
};

class WaylandFrames : public ProgramTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(WaylandFrames, MapsWithAFrameThatCannotMaximize)
{
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(f1); }, 10000)) << "the main window did not map";
    vcl::TForm* w = GetParam().open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(w); }, 10000)) << "the window did not map";
    screenshot(GetParam().name);

    if (serverFrames()) {
        // The compositor's frame: Qt draws none, and neither does the window.
        EXPECT_EQ(w->ownFrame(), nullptr);
        EXPECT_EQ(w->windowHandle()->frameMargins(), QMargins());
        return;
    }
    if (!GetParam().ownFrame) {
        // A window that may be maximized keeps Qt's frame with its buttons.
        EXPECT_EQ(w->ownFrame(), nullptr);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_GT(w->windowHandle()->frameMargins().top(), 0);
        return;
    }
    vcl::OwnFrame* frame = w->ownFrame();
    ASSERT_NE(frame, nullptr) << "Qt's frame with its maximize button is left";
    // Qt draws no frame around the window any more: none of its buttons.
    EXPECT_EQ(w->windowHandle()->frameMargins(), QMargins());
    EXPECT_TRUE(w->windowHandle()->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->geometry(), w->rect());
    EXPECT_EQ(w->contentsMargins(), QMargins(vcl::OwnFrame::kBorder, vcl::OwnFrame::kTitleHeight,
                                             vcl::OwnFrame::kBorder, vcl::OwnFrame::kBorder));
    EXPECT_EQ(frame->buttons(), GetParam().buttons);
    // The caption stands whole between the icon and the buttons.
    EXPECT_EQ(frame->shownCaption(), w->windowTitle());
    EXPECT_LE(QFontMetrics(frame->captionFont()).horizontalAdvance(w->windowTitle()), frame->captionRect().width());
    EXPECT_LE(frame->captionRect().right(), frame->buttonRect(frame->buttons().first()).left());
    // The buttons stand inside the title bar, apart from each other.
    for (Button b : frame->buttons()) {
        EXPECT_TRUE(QRect(0, 0, w->width(), vcl::OwnFrame::kTitleHeight).contains(frame->buttonRect(b)));
        for (Button other : frame->buttons()) {
            if (other != b) {
                EXPECT_FALSE(frame->buttonRect(b).intersects(frame->buttonRect(other)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WaylandFrames,
    testing::Values(WindowCase{"main", [] { return static_cast<vcl::TForm*>(Form1); }, true,
                               {Button::Minimize, Button::Close}},
                    WindowCase{"talente",
                               [] {
                                   Form1->Talente1->Click();
                                   return static_cast<vcl::TForm*>(Form3);
                               },
                               true,
                               {Button::Minimize, Button::Close}},
                    WindowCase{"about",
                               [] {
                                   Form1->ber1->Click();
                                   return static_cast<vcl::TForm*>(Form2);
                               },
                               true,
                               {Button::Close}},
                    WindowCase{"hilfe",
                               [] {
                                   Form1->Hilfe2->Click();
                                   return static_cast<vcl::TForm*>(Form4);
                               },
                               false,
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The main window keeps its designed client area inside its own frame, and the
// talents window the content size it would have inside Qt's frame.
TEST_F(WaylandFrames, ContentKeepsItsSizeInsideTheOwnFrame)
{
    if (serverFrames()) GTEST_SKIP() << "the compositor draws the frames";
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(f1); }, 10000));
    ASSERT_NE(f1->ownFrame(), nullptr);
    EXPECT_EQ(f1->Client()->size(), QSize(733, 474));
    EXPECT_EQ(f1->height(), vcl::OwnFrame::kTitleHeight + f1->menuBar()->height() + 474 + vcl::OwnFrame::kBorder);
    EXPECT_EQ(f1->width(), 733 + 2 * vcl::OwnFrame::kBorder);
    // Not resizable: its size is fixed.
    EXPECT_EQ(f1->minimumSize(), f1->maximumSize());

    f1->Talente1->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(Form3); }, 10000));
    ASSERT_NE(Form3->ownFrame(), nullptr);
    // 350 x 568 with a classic frame of 8 x 27 around it; the own frame lies inside.
    EXPECT_EQ(Form3->size(), QSize(350 - 8 + 2 * vcl::OwnFrame::kBorder,
                                   568 - 27 + vcl::OwnFrame::kTitleHeight + vcl::OwnFrame::kBorder));
}

// The frame's buttons act when pressed and released on them: close hides the
// talents window, minimize minimizes the main window; a press that leaves the
// button does nothing.
TEST_F(WaylandFrames, ButtonsActOnAClick)
{
    if (serverFrames()) GTEST_SKIP() << "the compositor draws the frames";
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(f1); }, 10000));
    f1->Talente1->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(Form3); }, 10000));
    vcl::OwnFrame* frame = Form3->ownFrame();
    ASSERT_NE(frame, nullptr);
    const QRect close = frame->buttonRect(Button::Close);
    QTest::mousePress(frame, Qt::LeftButton, {}, close.center());
    QTest::mouseRelease(frame, Qt::LeftButton, {}, close.center() - QPoint(40, 0));
    EXPECT_TRUE(Form3->isVisible()) << "a press that left the button closed the window";
    QTest::mouseClick(frame, Qt::LeftButton, {}, close.center());
    EXPECT_TRUE(QTest::qWaitFor([] { return !Form3->isVisible(); }, 10000)) << "the close button did not close the window";
    EXPECT_TRUE(f1->isVisible());

    QTest::mouseClick(f1->ownFrame(), Qt::LeftButton, {}, f1->ownFrame()->buttonRect(Button::Minimize).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f1->isMinimized(); }, 10000)) << "the minimize button did not minimize";
    EXPECT_TRUE(f1->isVisible());
}

} // namespace
} // namespace kldtest
