// The window's look at every size and in both of the desktop's colour schemes: text contrast of
// the palettes, the minimum size, the content width on a wide screen.
#include "WindowHarness.h"

#include <QColor>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <cmath>

using velmora::testing::WindowHarness;

namespace {

QVariant evaluate(WindowHarness& h, const QString& expression)
{
    QObject* root = h.engine().rootObjects().value(0);
    QQmlExpression e(qmlContext(root), root, expression);
    const QVariant v = e.evaluate();
    EXPECT_FALSE(e.hasError()) << e.error().toString().toStdString();
    return v;
}

void setScheme(WindowHarness& h, const char* scheme)
{
    evaluate(h, QStringLiteral("DesktopAppearance.colorScheme = \"%1\"").arg(scheme));
    WindowHarness::settle(50);
}

QColor themeColor(WindowHarness& h, const QString& name)
{
    return evaluate(h, QStringLiteral("Theme.") + name).value<QColor>();
}

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// WCAG contrast of `text` (composited by its alpha over `surface`) on `surface`.
double contrast(const QColor& text, const QColor& surface)
{
    const double a = text.alphaF();
    const QColor shown = QColor::fromRgbF(float(text.redF() * a + surface.redF() * (1 - a)),
                                          float(text.greenF() * a + surface.greenF() * (1 - a)),
                                          float(text.blueF() * a + surface.blueF() * (1 - a)));
    const double l1 = luminance(shown), l2 = luminance(surface);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

TEST(Appearance, BothPalettesKeepTextAtAAContrastOnEverySurface)
{
    WindowHarness h;
    for (const char* scheme : {"dark", "light"}) {
        setScheme(h, scheme);
        EXPECT_EQ(evaluate(h, "Theme.dark").toBool(), QString(scheme) == "dark");
        for (const char* surface : {"background", "sheetBackground", "windowBackground"}) {
            for (const char* text : {"primary", "secondary", "tertiary", "blue", "green", "red", "orange", "purple", "indigo", "gray"}) {
                const double ratio = contrast(themeColor(h, text), themeColor(h, surface));
                EXPECT_GE(ratio, 4.5) << scheme << ": " << text << " on " << surface << " is " << ratio << ":1";
            }
        }
        for (const char* text : {"primary", "placeholder"}) {
            const double ratio = contrast(themeColor(h, text), themeColor(h, "fieldBackground"));
            EXPECT_GE(ratio, 4.5) << scheme << ": " << text << " on the field is " << ratio << ":1";
        }
    }
    setScheme(h, "dark");
}

TEST(Appearance, LightAndDarkScreensFollowTheScheme)
{
    WindowHarness h;
    for (const char* scheme : {"light", "dark"}) {
        setScheme(h, scheme);
        EXPECT_EQ(h.window()->color(), themeColor(h, "background"));
        EXPECT_EQ(QQmlProperty::read(h.find("appTitle"), "color").value<QColor>(), themeColor(h, "primary")) << scheme;
        h.screenshot(QStringLiteral("appearance-overview-%1").arg(scheme));
        ASSERT_TRUE(h.click("modePickerButton_Cleaning"));
        WindowHarness::settle(100);
        h.screenshot(QStringLiteral("appearance-cleaning-%1").arg(scheme));
        ASSERT_TRUE(h.click("sidebarButton"));
        ASSERT_TRUE(WindowHarness::waitFor([&] { return h.item("sidebar")->x() > -1; }));
        h.screenshot(QStringLiteral("appearance-sidebar-%1").arg(scheme));
        ASSERT_TRUE(h.click("sidebarCloseButton"));
        ASSERT_TRUE(h.click("modePickerButton_Overview"));
    }
}

TEST(Appearance, AtTheMinimumSizeTheHeaderAndActionsStayInTheWindow)
{
    WindowHarness h(QStringLiteral("Main.qml"));
    ASSERT_NE(h.window(), nullptr);
    EXPECT_LE(h.window()->minimumWidth(), 800);
    EXPECT_LE(h.window()->minimumHeight(), 600);
    WindowHarness content;
    content.window()->resize(800, 600);
    WindowHarness::settle(100);
    const QRectF window(0, 0, 800, 600);
    for (const char* mode : {"Overview", "Cleaning", "Performance", "Protection"})
        EXPECT_TRUE(window.contains(sceneRect(content.item(QString("modePickerButton_") + mode)))) << mode;
    EXPECT_TRUE(window.contains(sceneRect(content.item("sidebarButton"))));
    content.screenshot("appearance-overview-800x600");
    ASSERT_TRUE(content.click("modePickerButton_Cleaning"));
    WindowHarness::settle(100);
    for (const char* button : {"scanButton", "cleanButton", "scanTypeButton_Quick Clean"})
        EXPECT_TRUE(window.contains(sceneRect(content.item(button)))) << button;
    content.screenshot("appearance-cleaning-800x600");
}

TEST(Appearance, OnAWideScreenTheContentStopsWidening)
{
    WindowHarness h;
    h.window()->resize(2560, 1000);
    WindowHarness::settle(100);
    QQuickItem* content = h.item("modeLoader");
    ASSERT_NE(content, nullptr);
    EXPECT_LE(content->width(), 1200);
    // Centred: as much room on either side.
    const QRectF r = sceneRect(content);
    EXPECT_NEAR(r.left(), 2560 - r.right(), 2);
    h.screenshot("appearance-overview-2560");
}
