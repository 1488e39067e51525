// One person's way through the accounts screens, in the real window against the real server.
#include "MemoryTokenStore.h"
#include "ServerProcess.h"
#include "WindowSteps.h"
#include "accounts/Accounts.h"
#include "accounts/HttpBackend.h"

#include <QColor>
#include <QNetworkReply>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {
// The one password the journey registers with, signs in with and confirms the email change and the
// deletion with, so every later step relies on the account still having it.
const QString kPassword = QStringLiteral("Correct-Horse-9");

// Fetches `link` with a local network manager and reports success only when the reply finished
// within 10 seconds and answered HTTP 200; a timeout, a redirect or an error status all give
// false.
bool follow(const QString& link)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(link)));
    // qWaitFor spins the event loop, which the reply needs in order to progress; the status is
    // read even after a timeout, when the missing attribute converts to 0 and fails the check.
    const bool finished = QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return finished && status == 200;
}

QColor colorOf(WindowHarness& h, const QString& name)
{
    // Reads the QML "color" property of the named object, so the test can check how a message
    // looks as well as what it says.
    return QQmlProperty::read(h.find(name), "color").value<QColor>();
}

// The assertion inside this helper returns only from the helper, not from the test, so a failed
// click is reported and the caller goes on to its next wait.
void signInWith(WindowHarness& h, const QString& email, const QString& password)
{
    typeInto(h, "logInEmailField", email);
    typeInto(h, "logInPasswordField", password);
    ASSERT_TRUE(h.click("logInButton"));
}

void openSidebar(WindowHarness& h)
{
    ASSERT_TRUE(h.click("sidebarButton"));
    // The sidebar counts as open once its x rises above -1, that is, once it has slid in to 0 or
    // beyond.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h.item("sidebar") && h.item("sidebar")->x() > -1; }));
}

void dismissAlert(WindowHarness& h, const QString& expected)
{
    // The alert may wait on a server round trip, hence the 10 second limit; `expected` is streamed
    // into the failure so a timeout says which alert never came.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "sidebarAlert"); }, 10000)) << expected.toStdString();
    EXPECT_EQ(textOf(h, "sidebarAlertText"), expected);
    ASSERT_TRUE(h.click("sidebarAlertOk"));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return !shown(h, "sidebarAlert"); }));
}
} // namespace

// The steps share one account and one window and each depends on the state the previous one left,
// so they cannot be reordered or split without rebuilding that state.
TEST(AccountJourney, RegisterVerifySignInNoticesSidebarAndDeletion)
{
    // The server binary is optional in a build; without it the test is skipped rather than failed.
    if (!ServerProcess::available())
        GTEST_SKIP() << "velmora-server is not built in this tree";
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // Tokens live only in memory, so each run starts signed out and leaves nothing behind for
    // other tests.
    HttpBackend backend(server.url(), std::make_unique<MemoryTokenStore>());
    backend.start();

    // The terms address is the running server's URL with "/terms" appended, and Main.qml brings in
    // the sign-in gate, so the journey starts at the form.
    WindowHarness h(QStringLiteral("Main.qml"),
                    std::make_unique<Accounts>(backend, QUrl(server.url().toString() + QStringLiteral("/terms"))));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "signInForm"); }));
    h.screenshot("accounts-01-sign-in-form");

    // Registration: unticked, then ticked.
    const QString email = QStringLiteral("journey@example.org");
    ASSERT_TRUE(h.click("signUpButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "registerEmailField"); }));
    typeInto(h, "registerEmailField", email);
    typeInto(h, "registerPasswordField", kPassword);
    ASSERT_TRUE(h.click("createAccountButton"));
    // With the terms box unticked the window refuses to register and shows this message.
    EXPECT_TRUE(waitForText(h, "registerMessage", "You must agree to the Terms of Service to create an account"));
    h.screenshot("accounts-02-register-terms-not-ticked");
    ASSERT_TRUE(h.click("termsCheckbox"));
    ASSERT_TRUE(h.click("createAccountButton"));
    ASSERT_TRUE(waitForText(h, "registerMessage", "Verification email sent. Check your inbox."))
        << textOf(h, "registerMessage").toStdString();
    // The colour is compared exactly, so a success message drawn in any other colour fails even
    // when its text is right.
    EXPECT_EQ(colorOf(h, "registerMessage"), QColor("#30D158")) << "a step that worked is green, whatever its words";
    h.screenshot("accounts-03-register-verification-sent");
    ASSERT_TRUE(h.click("backToLoginButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !shown(h, "registerSheet"); }));
    // Going back from the registration sheet carries the new address into the sign-in form.
    EXPECT_EQ(textOf(h, "logInEmailField"), email) << "the new account's address is filled in";

    // Signing in before verifying keeps the form.
    signInWith(h, email, kPassword);
    ASSERT_TRUE(waitForText(h, "logInErrorMessage", "Please verify your email before logging in."));
    EXPECT_FALSE(shown(h, "contentView"));
    // A refused sign-in clears the password field while keeping the address.
    EXPECT_EQ(textOf(h, "logInPasswordField"), QString()) << "no attempt leaves the password in the form";
    h.screenshot("accounts-04-verify-first");

    // The server keeps the links it mailed; this picks the newest "verify-email" link for the
    // address, and an empty result means none was sent.
    const QString link = server.latestLink(email, QStringLiteral("verify-email"));
    ASSERT_FALSE(link.isEmpty());
    ASSERT_TRUE(follow(link));
    // Only the password is typed again, because the refused attempt cleared it and kept the
    // address.
    typeInto(h, "logInPasswordField", kPassword);
    ASSERT_TRUE(h.click("logInButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "contentView"); }, 10000));

    // A notice posted by the administrator appears over the main window and is cleared.
    ASSERT_EQ(server.admin({"post-notice", "--to", email, "--title", "Scheduled maintenance", "--message",
                            "The account service restarts tonight at 22:00.", "--link", "https://example.org/status"}),
              0);
    // The notice reaches the signed-in window without any action by the test.
    ASSERT_TRUE(waitForText(h, "noticeTitle", "Scheduled maintenance"));
    EXPECT_TRUE(shown(h, "noticeLearnMore"));
    h.screenshot("accounts-05-notice");
    ASSERT_TRUE(h.click("noticeAgreeButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !shown(h, "noticeOverlay"); }, 10000));

    // The sidebar shows the address; a report is sent and listed.
    openSidebar(h);
    ASSERT_TRUE(waitForText(h, "profileEmail", email));
    h.screenshot("accounts-06-sidebar");
    ASSERT_TRUE(h.click("menuButton_SubmitReport"));
    typeInto(h, "reportTitleField", "Scan is slow");
    typeInto(h, "reportMessageField", "The deep clean takes ten minutes.");
    h.screenshot("accounts-07-report-sheet");
    ASSERT_TRUE(h.click("reportSheetConfirm"));
    // The report sheet confirms through the sidebar alert, which must be dismissed before the next
    // menu entry can be used.
    dismissAlert(h, "Report submitted successfully");
    ASSERT_TRUE(h.click("menuButton_MyReports"));
    ASSERT_TRUE(waitForText(h, "reportRowTitle", "Scan is slow"));
    // A newly submitted report is listed with the status "pending".
    EXPECT_EQ(textOf(h, "reportRowStatus"), QStringLiteral("pending"));
    h.screenshot("accounts-08-reports-list");
    ASSERT_TRUE(h.click("reportsListClose"));

    // Differing new passwords: the alert, and the sheet keeps its fields.
    ASSERT_TRUE(h.click("menuButton_ChangePassword"));
    typeInto(h, "passwordChangeCurrentField", kPassword);
    typeInto(h, "passwordChangeNewField", "Another-Horse-1");
    typeInto(h, "passwordChangeConfirmField", "Another-Horse-2");
    ASSERT_TRUE(h.click("passwordChangeConfirm"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "sidebarAlert"); }));
    h.screenshot("accounts-09-password-mismatch");
    dismissAlert(h, "New passwords don't match");
    // A mismatch leaves the password sheet open with both new-password fields as typed.
    EXPECT_TRUE(shown(h, "passwordChangePopup"));
    EXPECT_EQ(textOf(h, "passwordChangeNewField"), QStringLiteral("Another-Horse-1"));
    EXPECT_EQ(textOf(h, "passwordChangeConfirmField"), QStringLiteral("Another-Horse-2"));
    ASSERT_TRUE(h.click("passwordChangeCancel"));

    // A new address.
    const QString newEmail = QStringLiteral("journey.new@example.org");
    ASSERT_TRUE(h.click("menuButton_ChangeEmail"));
    typeInto(h, "emailChangeCurrentPassword", kPassword);
    typeInto(h, "emailChangeNewEmail", newEmail);
    ASSERT_TRUE(h.click("emailChangeConfirm"));
    dismissAlert(h, "Email changed successfully");
    // The profile shows the new address as soon as the change succeeds, without signing in again.
    EXPECT_EQ(textOf(h, "profileEmail"), newEmail);

    // Sign out, then in with the new address (verified from its own mail).
    ASSERT_TRUE(h.click("menuButton_Logout"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "signInForm"); }, 10000));
    EXPECT_EQ(h.find("contentView"), nullptr) << "signing out discards the main content";
    const QString newLink = server.latestLink(newEmail, QStringLiteral("verify-email"));
    // The link is followed only when the server mailed one for the new address, so the sign-in
    // below works whether or not the change required verification.
    if (!newLink.isEmpty()) {
        ASSERT_TRUE(follow(newLink));
    }
    signInWith(h, newEmail, kPassword);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "contentView"); }, 10000))
        << textOf(h, "logInErrorMessage").toStdString();

    // Deleting the account lands on the form.
    openSidebar(h);
    ASSERT_TRUE(waitForText(h, "profileEmail", newEmail));
    ASSERT_TRUE(h.click("menuButton_DeleteAccount"));
    typeInto(h, "deleteAccountPassword", kPassword);
    h.screenshot("accounts-10-delete-account");
    ASSERT_TRUE(h.click("deleteAccountConfirm"));
    // Deletion ends the session and returns to the form without a success alert.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shown(h, "signInForm"); }, 10000));
    EXPECT_FALSE(shown(h, "sidebarAlert"));
    h.screenshot("accounts-11-after-deletion");
    QString users;
    // The admin output is captured and checked without regard to case, so the deleted address must
    // not appear in any casing.
    server.admin({"list-users"}, &users);
    EXPECT_FALSE(users.contains(newEmail, Qt::CaseInsensitive)) << users.toStdString();
}
