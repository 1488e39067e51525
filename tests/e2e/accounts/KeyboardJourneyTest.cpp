// One person who uses no mouse: signs up, reads the terms, signs in, runs a Quick Clean, cleans,
// and opens and closes every sheet of the window, with Tab, Space, Return and Escape only, in the
// real window against the real server. Every sheet takes the focus when it opens, keeps it
// while open, closes on Escape, a button or Return, and hands the focus back to the control
// that opened it.
#include "KeyboardSteps.h"
#include "MemoryTokenStore.h"
#include "ServerProcess.h"
#include "TempHome.h"
#include "WindowSteps.h"
#include "accounts/Accounts.h"
#include "accounts/HttpBackend.h"
#include "cleaning/CleaningViewModel.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <QColor>
#include <QDesktopServices>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

const QString kPassword = QStringLiteral("Correct-Horse-9");

// The real scanner and deleter on a throw-away home; one chosen path reports "busy".
class HomeCleaner : public CleaningFileSystem {
public:
    explicit HomeCleaner(const TempHome& home) : CleaningFileSystem(pathsFor(home)) {}
    fs::path busyPath;
    RemovalOutcome removeItem(const CleanableItem& item) override
    {
        if (!busyPath.empty() && item.path == busyPath)
            return RemovalOutcome{DeletionError{16, "busy"}};
        return CleaningFileSystem::removeItem(item);
    }

private:
    static std::shared_ptr<CleaningPaths> pathsFor(const TempHome& home)
    {
        const auto env = home.environment();
        return std::make_shared<LinuxCleaningPaths>([env](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : it->second;
        });
    }
};

// Receives the addresses the window hands to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

bool isOpen(WindowHarness& h, const QString& popup)
{
    QObject* p = h.find(popup);
    return p && QQmlProperty::read(p, "opened").toBool();
}

QQuickItem* popupItem(WindowHarness& h, const QString& popup)
{
    QObject* p = h.find(popup);
    auto* content = p ? QQmlProperty::read(p, "contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// The focus is back on the control named `opener` (the very item, with its focus ring).
::testing::AssertionResult focusReturnedTo(WindowHarness& h, const QString& opener)
{
    QQuickItem* expected = h.item(opener);
    if (!expected)
        return ::testing::AssertionFailure() << "no control " << opener.toStdString();
    if (!WindowHarness::waitFor([&] { return focusedItem(h) == expected; }, 2000))
        return ::testing::AssertionFailure() << "the focus went to " << focusedName(h).toStdString() << " ("
                                             << (focusedItem(h) ? focusedItem(h)->metaObject()->className() : "nothing")
                                             << "), not back to " << opener.toStdString();
    if (!QQmlProperty::read(expected, "visualFocus").toBool())
        return ::testing::AssertionFailure() << opener.toStdString() << " has the focus but shows no ring";
    return ::testing::AssertionSuccess();
}

// The sheet is open with the focus inside, keeps it over several Tabs, Escape closes it, and the
// focus is back on `opener`.
void checkSheetKeepsFocusAndEscapeCloses(WindowHarness& h, const QString& popup, const QString& opener)
{
    ASSERT_TRUE(WindowHarness::waitFor([&] { return isOpen(h, popup); })) << popup.toStdString();
    QQuickItem* item = popupItem(h, popup);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return focusInside(h, item); }, 2000))
        << popup.toStdString() << " opened without the focus; it is on " << focusedName(h).toStdString();
    for (int i = 0; i < 8; ++i) {
        press(h, Qt::Key_Tab);
        ASSERT_TRUE(focusInside(h, item)) << "Tab left " << popup.toStdString() << " for " << focusedName(h).toStdString();
    }
    h.screenshot(QStringLiteral("keyboard-") + popup);
    press(h, Qt::Key_Escape);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !isOpen(h, popup); })) << popup.toStdString() << " stays open on Escape";
    EXPECT_TRUE(focusReturnedTo(h, opener)) << "after " << popup.toStdString() << " closed on Escape";
}

} // namespace

TEST(KeyboardJourney, SignUpSignInQuickCleanAndEverySheetWithoutTheMouse)
{
    if (!ServerProcess::available())
        GTEST_SKIP() << "velmora-server is not built in this tree";
    TempHome home;
    home.file(".cache/thumbnails/large/a.png", 2'400'000);
    home.file(".cache/pip/http/wheel.whl", 1'300'000);
    home.file(".local/share/Trash/files/old-video.mp4", 3'100'000);
    home.file(".local/share/Trash/info/old-video.mp4.trashinfo", 90);
    auto cleaner = std::make_shared<HomeCleaner>(home);
    Machine::Ports machine = Machine::thisComputer(AfterChecks::processStaysOpen);
    machine.files = cleaner;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    struct Restore {
        ~Restore() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    } restore;

    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    HttpBackend backend(server.url(), std::make_unique<MemoryTokenStore>());
    backend.start();

    WindowHarness h(QStringLiteral("Main.qml"),
                    std::make_unique<Accounts>(backend, QUrl(server.url().toString() + QStringLiteral("/terms"))),
                    std::move(machine));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "signInForm"); }));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return focusedName(h) == "logInEmailField"; }))
        << "the form opens with the address field focused, not " << focusedName(h).toStdString();

    // Sign up: the rules are shown before the first try; the terms box is a real check box.
    const QString email = QStringLiteral("keys@example.org");
    ASSERT_TRUE(tabTo(h, "signUpButton"));
    press(h, Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return focusedName(h) == "registerEmailField"; }));
    EXPECT_TRUE(shown(h, "passwordRulesText"));
    typeText(h, email);
    press(h, Qt::Key_Tab);
    ASSERT_EQ(focusedName(h), QString("registerPasswordField"));
    typeText(h, kPassword);
    ASSERT_TRUE(tabTo(h, "termsCheckbox", 10));
    press(h, Qt::Key_Space);
    EXPECT_TRUE(QQmlProperty::read(h.find("termsCheckbox"), "checked").toBool());
    ASSERT_TRUE(tabTo(h, "termsLink", 10));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !catcher.urls.isEmpty(); }));
    checkSheetKeepsFocusAndEscapeCloses(h, "termsSheet", "termsLink");
    EXPECT_TRUE(isOpen(h, "registerSheet")) << "Escape closes only the topmost sheet";
    // Closed by its "Close" button, with Return: the focus is back on the link again.
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return isOpen(h, "termsSheet"); }));
    ASSERT_TRUE(tabTo(h, "termsCloseButton", 10));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !isOpen(h, "termsSheet"); }));
    EXPECT_TRUE(focusReturnedTo(h, "termsLink")) << "after the terms sheet's Close button";
    ASSERT_TRUE(tabTo(h, "createAccountButton", 20));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(waitForText(h, "registerMessage", "Verification email sent. Check your inbox."))
        << textOf(h, "registerMessage").toStdString();
    const QColor green = QQmlProperty::read(h.find("registerMessage"), "color").value<QColor>();
    EXPECT_GT(green.greenF(), green.redF()) << "a message about a step that worked is green";
    h.screenshot("keyboard-register-sent");
    press(h, Qt::Key_Escape);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !isOpen(h, "registerSheet"); }));
    EXPECT_TRUE(focusReturnedTo(h, "signUpButton")) << "after the sign-up sheet closed";
    EXPECT_EQ(textOf(h, "logInEmailField"), email) << "the new account's address is filled in";
    ASSERT_EQ(server.admin({"verify-user", "--email", email}), 0);

    // The reset sheet opens and closes.
    ASSERT_TRUE(tabTo(h, "forgotPasswordLink"));
    press(h, Qt::Key_Return);
    checkSheetKeepsFocusAndEscapeCloses(h, "forgotPasswordSheet", "forgotPasswordLink");

    // Sign in with Return in the password field.
    ASSERT_TRUE(tabTo(h, "logInPasswordField"));
    typeText(h, kPassword);
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "contentView"); }, 10000))
        << textOf(h, "logInErrorMessage").toStdString();

    // A Quick Clean scan.
    ASSERT_TRUE(tabTo(h, "modePickerButton_Cleaning"));
    press(h, Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h.item("cleaningMainView") != nullptr; }));
    ASSERT_TRUE(tabTo(h, "scanTypeButton_Quick Clean"));
    press(h, Qt::Key_Space);
    ASSERT_TRUE(tabTo(h, "scanButton"));
    press(h, Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "cleaningItemList"); }, 15000));
    WindowHarness::settle(300);
    h.screenshot("keyboard-quick-clean-results");

    // The confirm alert: Escape cancels and nothing is deleted.
    ASSERT_TRUE(tabTo(h, "cleanButton"));
    press(h, Qt::Key_Return);
    checkSheetKeepsFocusAndEscapeCloses(h, "confirmCleanAlert", "cleanButton");
    EXPECT_TRUE(fs::exists(home.path(".cache/pip/http/wheel.whl")));
    // Its "Cancel" button, with Return, gives the focus back the same way.
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return isOpen(h, "confirmCleanAlert"); }));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return focusedName(h) == "confirmCancelButton"; }));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !isOpen(h, "confirmCleanAlert"); }));
    EXPECT_TRUE(focusReturnedTo(h, "cleanButton")) << "after the alert's Cancel button";
    h.screenshot("keyboard-focus-back-on-clean-selected");

    // The assistant sheet about the whole scan.
    ASSERT_TRUE(tabTo(h, "discussAllButton"));
    press(h, Qt::Key_Space);
    checkSheetKeepsFocusAndEscapeCloses(h, "generalScanChatSheet", "discussAllButton");

    // The assistant sheet about one item, opened from the first row's "Discuss".
    ASSERT_TRUE(tabTo(h, "discussButton"));
    press(h, Qt::Key_Space);
    checkSheetKeepsFocusAndEscapeCloses(h, "fileChatSheet", "discussButton");

    // Cleaning with one busy file: the failure sheet keeps the keyboard, the window behind is
    // out of reach (Space on whatever is focused stays in the sheet), and Escape closes it.
    cleaner->busyPath = home.path(".cache/pip");
    ASSERT_TRUE(tabTo(h, "cleanButton"));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return isOpen(h, "confirmCleanAlert"); }));
    ASSERT_TRUE(tabTo(h, "confirmCleanButton", 10));
    press(h, Qt::Key_Space);
    // The deletion, not a control, opened this one: the focus goes back to "Clean Selected",
    // which the busy item still left selected keeps enabled.
    checkSheetKeepsFocusAndEscapeCloses(h, "deletionFailureSheet", "cleanButton");
    EXPECT_EQ(h.find("generalScanChatSheet"), nullptr) << "no chat opened behind the sheet";
    EXPECT_TRUE(fs::exists(home.path(".cache/pip/http/wheel.whl")));
    EXPECT_FALSE(fs::exists(home.path(".local/share/Trash/files/old-video.mp4")));

    // The account panel and each of its sheets.
    ASSERT_TRUE(tabTo(h, "sidebarButton"));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return focusInside(h, h.item("sidebar")); }));
    for (const auto& [entry, popup] : std::vector<std::pair<const char*, const char*>>{
             {"menuButton_ChangeEmail", "emailChangePopup"},
             {"menuButton_ChangePassword", "passwordChangePopup"},
             {"menuButton_DeleteAccount", "deleteAccountPopup"},
             {"menuButton_SubmitReport", "reportSheet"},
             {"menuButton_MyReports", "reportsListPopup"}}) {
        ASSERT_TRUE(tabTo(h, entry, 30)) << entry;
        press(h, Qt::Key_Return);
        checkSheetKeepsFocusAndEscapeCloses(h, popup, entry);
        ASSERT_TRUE(WindowHarness::waitFor([&] { return !shown(h, popup); }));
    }
    // A sheet closed by its "Cancel" button with Return hands the focus back too.
    ASSERT_TRUE(tabTo(h, "menuButton_ChangeEmail", 30));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return isOpen(h, "emailChangePopup"); }));
    ASSERT_TRUE(tabTo(h, "emailChangeCancel", 10));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !isOpen(h, "emailChangePopup"); }));
    EXPECT_TRUE(focusReturnedTo(h, "menuButton_ChangeEmail")) << "after the email sheet's Cancel button";
    h.screenshot("keyboard-focus-back-on-change-email");
    // The header behind the panel is out of reach while it is open.
    for (int i = 0; i < 15; ++i) {
        press(h, Qt::Key_Tab);
        ASSERT_TRUE(focusInside(h, h.item("sidebar"))) << "Tab left the panel for " << focusedName(h).toStdString();
    }
    press(h, Qt::Key_Escape);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !QQmlProperty::read(h.find("contentView"), "showSidebar").toBool(); }));
    EXPECT_TRUE(focusReturnedTo(h, "sidebarButton")) << "after the account panel closed";

    // Signing out leaves no password in the form.
    ASSERT_TRUE(tabTo(h, "sidebarButton"));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(tabTo(h, "menuButton_Logout", 30));
    press(h, Qt::Key_Return);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "signInForm"); }, 10000));
    EXPECT_EQ(textOf(h, "logInPasswordField"), QString());
    EXPECT_EQ(textOf(h, "logInEmailField"), email);
    h.screenshot("keyboard-signed-out");
}

#include "KeyboardJourneyTest.moc"
