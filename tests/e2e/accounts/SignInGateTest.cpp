// The sign-in gate and its screens on an in-process backend: what shows when, and the notice rules.
#include "FakeBackend.h"
#include "WindowSteps.h"
#include "accounts/Accounts.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {
// The user that signedInVerified installs in the fake backend to reach the main window.
const BackendUser kVerified{QStringLiteral("u1"), QStringLiteral("ada@example.org"), true};

// Receives the addresses the window hands to the default browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Bundles a fake backend and a window on Main.qml; the backend is declared first, so it is
// destroyed after the harness whose Accounts refers to it.
struct Gate {
    FakeBackend backend;
    std::unique_ptr<WindowHarness> h;
    explicit Gate(bool reportAtStart = true)
    {
        // When false, the fake backend does not report the auth state on its own, so the gate
        // stays in its loading state until the test calls notifyAuth.
        backend.reportAtStart = reportAtStart;
        // A network monitor that reports the path as available as soon as it starts, so Accounts
        // always sees the machine as online.
        auto online = [] {
            struct Online : NetworkMonitor {
                void start() override { emit pathUpdated(true); }
            };
            return std::make_unique<Online>();
        };
        h = std::make_unique<WindowHarness>(
            QStringLiteral("Main.qml"),
            std::make_unique<Accounts>(backend, QUrl(QStringLiteral("http://terms.example.org/terms")), online));
    }
    void signedInVerified()
    {
        backend.setUser(kVerified);
        // finish returns true while a "reloadUser" call is pending; the loop answers each one so
        // the gate sees the verified user.
        while (backend.finish("reloadUser")) {
        }
        ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*h, "contentView"); }));
    }
};

QJsonObject notice(const char* id, const char* title, const char* link, const char* date)
{
    // A notice as the backend delivers it; passing empty strings lets a test check that the
    // overlay hides the parts left empty.
    return QJsonObject{{"id", id}, {"title", title}, {"message", "Please read this."}, {"link", link}, {"date", date}, {"agree", false}};
}
} // namespace

TEST(SignInGate, LoadingViewUntilTheAuthStateIsKnownThenTheForm)
{
    Gate g(/*reportAtStart=*/false);
    EXPECT_TRUE(shown(*g.h, "loadingView"));
    EXPECT_FALSE(shown(*g.h, "signInForm"));
    g.h->screenshot("accounts-gate-loading");
    g.backend.notifyAuth();
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "signInForm"); }));
    EXPECT_FALSE(shown(*g.h, "loadingView"));
    EXPECT_FALSE(shown(*g.h, "logInErrorMessage"));
}

TEST(SignInGate, NoticesShowOneAtATimeWithOnlyTheirFilledParts)
{
    Gate g;
    g.signedInVerified();
    // Signing in registers for notices exactly once.
    ASSERT_EQ(g.backend.noticesRegistrations(), 1);
    // The first notice has only a message; the second has a title and a date but a link that is no
    // address.
    g.backend.pushNotices({notice("n1", "", "", ""), notice("n2", "Second", "not a link", "2026-12-13")});
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "noticeOverlay"); }));
    EXPECT_FALSE(shown(*g.h, "noticeTitle"));
    EXPECT_FALSE(shown(*g.h, "noticeLearnMore"));
    EXPECT_FALSE(shown(*g.h, "noticeDate"));
    EXPECT_TRUE(shown(*g.h, "noticeMessage"));
    g.h->screenshot("accounts-gate-notice-bare");

    // Clicks on the window underneath do nothing while a notice is up.
    ASSERT_TRUE(g.h->click("sidebarButton"));
    EXPECT_FALSE(QQmlProperty::read(g.h->find("contentView"), "showSidebar").toBool());

    ASSERT_TRUE(g.h->click("noticeAgreeButton"));
    // Agreeing sends a backend call that stays pending until the test finishes it, which lets it
    // check the overlay while the call is in flight.
    ASSERT_TRUE(g.backend.hasPending("call:agreeNotice"));
    EXPECT_FALSE(shown(*g.h, "noticeTitle")) << "the first stays until the call completes";
    // Even a not-found error moves the overlay on to the next notice.
    g.backend.finish("call:agreeNotice", QJsonObject{}, FakeBackend::error("No such notice.", "not-found"));
    ASSERT_TRUE(waitForText(*g.h, "noticeTitle", "Second"));
    EXPECT_FALSE(shown(*g.h, "noticeLearnMore")) << "a link that is no address offers nothing";
    EXPECT_TRUE(waitForText(*g.h, "noticeDate", "2026-12-13"));
    g.h->screenshot("accounts-gate-notice-second");
    ASSERT_TRUE(g.h->click("noticeAgreeButton"));
    g.backend.finish("call:agreeNotice", QJsonObject{});
    EXPECT_TRUE(WindowHarness::waitFor([&] { return !shown(*g.h, "noticeOverlay"); }));
}

TEST(SignInGate, SigningOutDiscardsTheMainContentAndSignInBuildsAFreshOne)
{
    Gate g;
    g.signedInVerified();
    QPointer<QObject> first = g.h->find("contentView");
    ASSERT_TRUE(first);
    g.backend.setUser(std::nullopt);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "signInForm"); }));
    // The QPointer becomes null once ContentView is destroyed; the wait allows for deletion that
    // happens later in the event loop.
    EXPECT_TRUE(WindowHarness::waitFor([&] { return first.isNull(); })) << "ContentView and its view models are gone";
    g.signedInVerified();
    EXPECT_NE(g.h->find("contentView"), nullptr);
}

TEST(SignInGate, ResetSheetRefusesAnEmptyAddressAndCancelCloses)
{
    Gate g;
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "signInForm"); }));
    ASSERT_TRUE(g.h->click("forgotPasswordLink"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "resetEmailField"); }));
    ASSERT_TRUE(g.h->click("sendResetLinkButton"));
    EXPECT_TRUE(waitForText(*g.h, "resetMessage", "Please enter your email address"));
    // The empty address is refused in the window itself, so no call reaches the backend.
    EXPECT_TRUE(g.backend.history.isEmpty());
    typeInto(*g.h, "resetEmailField", "ada@example.org");
    ASSERT_TRUE(g.h->click("sendResetLinkButton"));
    // The button caption changes while the reset request is pending.
    EXPECT_EQ(textOf(*g.h, "sendResetLinkCaption"), QStringLiteral("Sending..."));
    g.h->screenshot("accounts-gate-reset-sending");
    ASSERT_TRUE(g.h->click("resetCancelButton"));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return !shown(*g.h, "forgotPasswordSheet"); }));
    // Answering the request after the sheet closed must not reopen the sheet or leave a message in
    // it.
    g.backend.finish("sendPasswordReset"); // late: nothing to show it on
    ASSERT_TRUE(g.h->click("forgotPasswordLink"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "resetEmailField"); }));
    EXPECT_TRUE(textOf(*g.h, "resetEmailField").isEmpty()) << "each opening starts empty";
    EXPECT_FALSE(shown(*g.h, "resetMessage"));
}

TEST(SignInGate, TermsLinkOpensTheTermsSiteAtTheLicenceSection)
{
    UrlCatcher catcher;
    // http links the window opens go to the catcher instead of a browser; the guard removes the
    // handler when the test ends, even on an early ASSERT return.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    } unset;
    Gate g;
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "signInForm"); }));
    ASSERT_TRUE(g.h->click("signUpButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(*g.h, "termsLink"); }));
    g.h->screenshot("accounts-gate-register");
    ASSERT_TRUE(g.h->click("termsLink"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !catcher.urls.isEmpty(); }));
    // The window adds the "#eula" fragment to the configured terms address.
    EXPECT_EQ(catcher.urls.first(), QUrl(QStringLiteral("http://terms.example.org/terms#eula")));
    EXPECT_EQ(textOf(*g.h, "termsTitle"), QStringLiteral("Terms of Service"));
    g.h->screenshot("accounts-gate-terms-sheet");
    ASSERT_TRUE(g.h->click("termsReturnButton"));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return !shown(*g.h, "termsSheet"); }));
}

#include "SignInGateTest.moc"
