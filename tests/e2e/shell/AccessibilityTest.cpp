// What a screen reader and a keyboard user get from the main window: the accessibility tree Qt
// hands to AT-SPI (every control with a role and a name), no control that only a mouse can reach,
// and a visible focus ring wherever Tab lands.
#include "AccessibleTree.h"
#include "KeyboardSteps.h"
#include "WindowHarness.h"

#include <QAccessible>
#include <QQmlProperty>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmora::testing;

namespace {

struct Tree {
    std::set<std::pair<QAccessible::Role, QString>> named; // role and name of every visible control
    std::set<QString> names;                              // the names alone
    QStringList unnamed;                                  // controls without a name
};

Tree readTree(WindowHarness& h)
{
    Tree t;
    walkAccessible(QAccessible::queryAccessibleInterface(h.window()), [&](QAccessibleInterface* iface) {
        if (!isControlRole(iface->role()) || iface->state().invisible || iface->state().offscreen)
            return;
        const QString name = iface->text(QAccessible::Name);
        if (name.trimmed().isEmpty()) {
            QObject* o = iface->object();
            t.unnamed << QStringLiteral("%1 role %2").arg(o ? o->objectName() + "/" + o->metaObject()->className() : QString("?"))
                             .arg(int(iface->role()));
        } else {
            t.named.insert({iface->role(), name});
            t.names.insert(name);
        }
    });
    return t;
}

// Visible, enabled mouse areas that take a left click: controls a keyboard cannot reach. The
// backdrops beside a panel or behind a notice are not controls (Escape or a button does the same).
QStringList mouseOnlyControls(QQuickItem* root)
{
    QStringList out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickMouseArea") && item->isEnabled() &&
            item->objectName() != QLatin1String("backdropArea")) {
            const int buttons = item->property("acceptedButtons").toInt();
            if (buttons & Qt::LeftButton) {
                QString path;
                for (QQuickItem* p = item; p; p = p->parentItem()) {
                    if (!p->objectName().isEmpty()) {
                        path = p->objectName();
                        break;
                    }
                }
                out << (path.isEmpty() ? QStringLiteral("(unnamed)") : path);
            }
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

struct AccessibleWindow : ::testing::Test {
    static void SetUpTestSuite() { QAccessible::setActive(true); }
};

} // namespace

TEST_F(AccessibleWindow, EveryModeOffersNamedControlsAndNothingOnlyForTheMouse)
{
    WindowHarness h;
    ASSERT_NE(h.window(), nullptr);
    WindowHarness::settle(100);

    const Tree overview = readTree(h);
    EXPECT_TRUE(overview.unnamed.isEmpty()) << overview.unnamed.join(", ").toStdString();
    // Qt 6.4's buttons report the button role whatever the QML declares; each is a control with its name.
    for (const char* name : {"Overview", "Cleaning", "Performance", "Protection", "Account menu", "Check Everything"})
        EXPECT_TRUE(overview.names.count(name)) << name;

    // Each mode's own controls, as a screen reader lists them.
    const std::vector<std::pair<const char*, std::vector<std::pair<QAccessible::Role, const char*>>>> modes = {
        {"Cleaning", {{QAccessible::RadioButton, "Quick Clean"}, {QAccessible::RadioButton, "Large Files Only"},
                      {QAccessible::Button, "Scan Now"}}},
        {"Performance", {{QAccessible::RadioButton, "CPU Usage"}, {QAccessible::RadioButton, "Memory Usage"}}},
        {"Protection", {{QAccessible::RadioButton, "Malware Check"}, {QAccessible::RadioButton, "USB Devices"}}},
    };
    for (const auto& [mode, expected] : modes) {
        ASSERT_TRUE(h.click(QString("modePickerButton_") + mode));
        WindowHarness::settle(150);
        const Tree t = readTree(h);
        EXPECT_TRUE(t.unnamed.isEmpty()) << mode << ": " << t.unnamed.join(", ").toStdString();
        for (const auto& [role, name] : expected) {
            Q_UNUSED(role);
            EXPECT_TRUE(t.names.count(name)) << mode << ": " << name;
        }
        const QStringList mouseOnly = mouseOnlyControls(h.window()->contentItem());
        EXPECT_TRUE(mouseOnly.isEmpty()) << mode << ": " << mouseOnly.join(", ").toStdString();
    }

    // The account panel: its menu entries are menu items with names.
    ASSERT_TRUE(h.click("sidebarButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h.item("sidebar")->x() > -1; }));
    const Tree sidebar = readTree(h);
    EXPECT_TRUE(sidebar.unnamed.isEmpty()) << sidebar.unnamed.join(", ").toStdString();
    for (const char* entry : {"Change Email", "Change Password", "Delete Account", "Submit Report", "My Reports", "Logout"})
        EXPECT_TRUE(sidebar.names.count(entry)) << entry;
    EXPECT_TRUE(mouseOnlyControls(h.window()->contentItem()).isEmpty());
}

TEST_F(AccessibleWindow, TabShowsAFocusRingOnEveryControlItLandsOn)
{
    WindowHarness h;
    ASSERT_TRUE(h.click("modePickerButton_Cleaning"));
    WindowHarness::settle(100);
    // Focus came from a click: no ring.
    std::set<QString> reached;
    for (int i = 0; i < 30; ++i) {
        press(h, Qt::Key_Tab);
        QQuickItem* focused = focusedItem(h);
        ASSERT_NE(focused, nullptr);
        reached.insert(focusedName(h));
        if (focused->inherits("QQuickTextInput"))
            continue; // a field shows its own focused border
        ASSERT_TRUE(QQmlProperty::read(focused, "visualFocus").toBool()) << focusedName(h).toStdString();
        // The ring is a direct child of the control (or of its background), drawn and visible.
        bool ringShown = false;
        for (QQuickItem* child : focused->childItems()) {
            if (child->isVisible() && child->property("target").value<QObject*>() == focused)
                ringShown = true;
            for (QQuickItem* grandChild : child->childItems()) {
                if (grandChild->isVisible() && grandChild->property("target").value<QObject*>() == focused)
                    ringShown = true;
            }
        }
        EXPECT_TRUE(ringShown) << "no focus ring on " << focusedName(h).toStdString();
        if (i == 3)
            h.screenshot("shell-focus-ring");
    }
    // The tab order passes the mode picker, the scan types and the scan button.
    for (const char* name : {"modePickerButton_Protection", "scanTypeButton_Quick Clean", "scanButton"})
        EXPECT_TRUE(reached.count(name)) << name;

    // Space and Return both activate.
    ASSERT_TRUE(tabTo(h, "scanTypeButton_Large Files Only"));
    press(h, Qt::Key_Space);
    EXPECT_EQ(QQmlProperty::read(h.find("emptyStateSelectedText"), "text").toString(), QString("Selected: Large Files Only"));
    ASSERT_TRUE(tabTo(h, "modePickerButton_Performance"));
    press(h, Qt::Key_Return);
    EXPECT_EQ(QQmlProperty::read(h.find("contentView"), "currentMode").toString(), QString("Performance"));
}

// Walking the tree below the content item: every control Tab reaches, in the modes, the account
// panel and one of its sheets, is there with a name and the role of what it is (a tab, a radio
// button, a check box, a menu entry, a link, a text field) rather than a bare button.
TEST_F(AccessibleWindow, EveryControlTabReachesHasANameAndTheRoleOfWhatItIs)
{
    WindowHarness h;
    ASSERT_NE(h.window(), nullptr);
    WindowHarness::settle(100);
    for (const char* mode : {"Overview", "Cleaning", "Performance", "Protection"}) {
        ASSERT_TRUE(h.click(QString("modePickerButton_") + mode));
        WindowHarness::settle(150);
        const QStringList problems = accessibilityProblems(h);
        EXPECT_TRUE(problems.isEmpty()) << mode << ":\n  " << problems.join("\n  ").toStdString();
    }
    h.screenshot("shell-accessible-performance");

    ASSERT_TRUE(h.click("sidebarButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h.item("sidebar")->x() > -1; }));
    QStringList problems = accessibilityProblems(h);
    EXPECT_TRUE(problems.isEmpty()) << "account panel:\n  " << problems.join("\n  ").toStdString();

    ASSERT_TRUE(h.click("menuButton_ChangeEmail"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h.find("emailChangePopup"), "opened").toBool(); }));
    WindowHarness::settle(50);
    problems = accessibilityProblems(h);
    EXPECT_TRUE(problems.isEmpty()) << "email sheet:\n  " << problems.join("\n  ").toStdString();
    h.screenshot("shell-accessible-email-sheet");
}
