// The app window at a scale factor of 2 on a 2560 x 1440 screen: it opens inside the screen's
// 1280 x 720 logical pixels, buttons included. (The offscreen platform of Qt 6.4 takes the
// screen's logical size from its description but draws at ratio 1.)
#include "WindowHarness.h"

#include <QQuickItem>
#include <QScreen>
#include <gtest/gtest.h>

using velmora::testing::WindowHarness;

TEST(Scale2, TheWindowOpensInsideTheScreenWithItsActionsReachable)
{
    WindowHarness h(QStringLiteral("Main.qml"));
    ASSERT_NE(h.window(), nullptr);
    const QRect screen = h.window()->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 720));
    EXPECT_LE(h.window()->width(), screen.width());
    EXPECT_LE(h.window()->height(), screen.height());

    WindowHarness content;
    content.window()->resize(h.window()->size());
    ASSERT_TRUE(content.click("modePickerButton_Cleaning"));
    WindowHarness::settle(100);
    const QRectF inside(0, 0, content.window()->width(), content.window()->height());
    for (const char* name : {"scanButton", "cleanButton", "modePickerButton_Protection"}) {
        QQuickItem* item = content.item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(inside.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))) << name;
    }
    content.screenshot("scale2-cleaning");
}
