#include "WindowHarness.h"

#include <QQmlProperty>
#include <QScreen>
#include <gtest/gtest.h>

using velmora::testing::WindowHarness;

namespace {
QString currentMode(WindowHarness& h)
{
    return QQmlProperty::read(h.find("contentView"), "currentMode").toString();
}
} // namespace

TEST(MainWindow, HeaderTitleModePickerAndMinimumSize)
{
    WindowHarness h;
    ASSERT_NE(h.window(), nullptr);
    // One name everywhere: the window, the desktop entry and the sign-in form.
    EXPECT_EQ(QQmlProperty::read(h.find("appTitle"), "text").toString(), QString("Velmora"));
    // Overview first, then the three modes, in one row.
    qreal previousX = -1;
    for (const char* mode : {"Overview", "Cleaning", "Performance", "Protection"}) {
        QQuickItem* button = h.item(QString("modePickerButton_") + mode);
        ASSERT_NE(button, nullptr) << mode;
        const qreal x = button->mapToScene(QPointF(0, 0)).x();
        EXPECT_GT(x, previousX) << mode;
        previousX = x;
    }
    EXPECT_EQ(currentMode(h), QString("Overview"));
    EXPECT_NE(h.item("overviewMainView"), nullptr);
    h.screenshot("shell-first-display");
}

TEST(MainWindow, AppWindowStopsShrinkingAt800By600AndOpensWithinTheScreen)
{
    WindowHarness h(QStringLiteral("Main.qml"));
    ASSERT_NE(h.window(), nullptr);
    EXPECT_EQ(h.window()->minimumSize(), QSize(800, 600));
    EXPECT_EQ(h.window()->title(), QString("Velmora"));
    const QRect available = h.window()->screen()->availableGeometry();
    EXPECT_LE(h.window()->width(), std::max(800, available.width()));
    EXPECT_LE(h.window()->height(), std::max(600, available.height()));
}

TEST(MainWindow, ModePickerSwitchesModesAndReselectingChangesNothing)
{
    WindowHarness h;
    ASSERT_TRUE(h.click("modePickerButton_Performance"));
    EXPECT_EQ(currentMode(h), QString("Performance"));
    ASSERT_TRUE(h.click("modePickerButton_Performance"));
    EXPECT_EQ(currentMode(h), QString("Performance"));
    h.screenshot("shell-performance-selected");
    ASSERT_TRUE(h.click("modePickerButton_Protection"));
    EXPECT_EQ(currentMode(h), QString("Protection"));
    ASSERT_TRUE(h.click("modePickerButton_Cleaning"));
    EXPECT_EQ(currentMode(h), QString("Cleaning"));
}

TEST(MainWindow, SidebarButtonOpensAndClosesTheSidebarOverTheModeView)
{
    WindowHarness h;
    QObject* content = h.find("contentView");
    ASSERT_TRUE(h.click("sidebarButton"));
    EXPECT_TRUE(QQmlProperty::read(content, "showSidebar").toBool());
    QQuickItem* sidebar = h.item("sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(WindowHarness::waitFor([&] { return sidebar->x() > -1; }));
    h.screenshot("shell-sidebar-open");
    ASSERT_TRUE(h.click("sidebarButton"));
    EXPECT_FALSE(QQmlProperty::read(content, "showSidebar").toBool());
    EXPECT_EQ(currentMode(h), QString("Overview"));
}
