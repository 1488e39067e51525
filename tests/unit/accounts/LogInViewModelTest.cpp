#include "ConsoleCapture.h"
#include "FakeBackend.h"
#include "FakeNetworkMonitor.h"
#include "accounts/LogInViewModel.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ConsoleCapture;
using velmora::testing::FakeBackend;
using velmora::testing::FakeNetworkMonitor;

namespace {
const BackendUser kVerified{QStringLiteral("u1"), QStringLiteral("ada@example.org"), true};
const BackendUser kUnverified{QStringLiteral("u1"), QStringLiteral("ada@example.org"), false};

struct Session {
    FakeBackend backend;
    FakeNetworkMonitor* monitor = nullptr;
    std::unique_ptr<LogInViewModel> vm;

    explicit Session(std::optional<BackendUser> remembered, bool online = true)
    {
        backend.user = remembered;
        auto m = std::make_unique<FakeNetworkMonitor>(online);
        monitor = m.get();
        vm = std::make_unique<LogInViewModel>(&backend, std::move(m));
        QCoreApplication::processEvents(); // the listener's first report
    }
    // Signs in as `user`: the backend accepts, then the reload reports the user's flag.
    void signInAs(const BackendUser& user)
    {
        vm->signIn();
        backend.user = user;
        backend.notifyAuth();
        ASSERT_TRUE(backend.finish("signIn"));
        while (backend.finish("reloadUser")) {
        }
    }
};

QJsonObject notice(const QString& id, const QString& title = QStringLiteral("Title"))
{
    return QJsonObject{{"id", id}, {"title", title}, {"message", "Body"}, {"date", "2026-12-13"},
                       {"link", "https://example.org"}, {"imageId", "img"}, {"agree", false}};
}
} // namespace

TEST(LogInViewModel, RememberedUnverifiedUserShowsLoadingThenTheFormWithoutMessage)
{
    Session s(kUnverified);
    EXPECT_TRUE(s.vm->isCheckingAuthState()) << "stays on the loading view until the reload answers";
    ASSERT_TRUE(s.backend.finish("reloadUser"));
    EXPECT_FALSE(s.vm->isCheckingAuthState());
    EXPECT_TRUE(s.vm->isUserLoggedIn());
    EXPECT_FALSE(s.vm->isEmailVerified());
    EXPECT_TRUE(s.vm->errorMessage().isEmpty());
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);
}

TEST(LogInViewModel, NoRememberedUserEndsCheckingSignedOut)
{
    Session s(std::nullopt);
    EXPECT_FALSE(s.vm->isCheckingAuthState());
    EXPECT_FALSE(s.vm->isUserLoggedIn());
    EXPECT_EQ(s.backend.count("reloadUser"), 0);
}

TEST(LogInViewModel, SignInSendsTheFieldsAsTypedAndShowsTheBackendDescription)
{
    Session s(std::nullopt);
    s.vm->setEmail(QStringLiteral(" ada@example.org "));
    s.vm->setPassword(QString());
    s.vm->signIn();
    ASSERT_EQ(s.backend.pending.size(), 1u);
    EXPECT_EQ(s.backend.pending.front().args.value("email").toString(), QStringLiteral(" ada@example.org "));
    EXPECT_EQ(s.backend.pending.front().args.value("password").toString(), QString());
    s.backend.finish("signIn", {}, FakeBackend::error("The email or password is incorrect.", "invalid-credentials"));
    EXPECT_EQ(s.vm->errorMessage(), QStringLiteral("The email or password is incorrect."));
    EXPECT_FALSE(s.vm->isUserLoggedIn());
    EXPECT_EQ(s.vm->email(), QStringLiteral(" ada@example.org "));
    EXPECT_EQ(s.backend.count("reloadUser"), 0);
}

TEST(LogInViewModel, UnverifiedSignInAsksToVerifyAndVerifiedSignInOpensAndStartsNotices)
{
    Session s(std::nullopt);
    s.vm->setPassword(QStringLiteral("Secret-123"));
    s.signInAs(kUnverified);
    EXPECT_EQ(s.vm->errorMessage(), QStringLiteral("Please verify your email before logging in."));
    EXPECT_TRUE(s.vm->password().isEmpty()) << "every attempt leaves no password behind";
    EXPECT_TRUE(s.vm->isUserLoggedIn());
    EXPECT_FALSE(s.vm->isEmailVerified());
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);

    s.signInAs(kVerified);
    EXPECT_TRUE(s.vm->errorMessage().isEmpty());
    EXPECT_TRUE(s.vm->isEmailVerified());
    EXPECT_TRUE(s.vm->logInModel().isEmailVerified);
    EXPECT_EQ(s.backend.noticesRegistrations(), 1) << "listener and sign-in both start it; one registration stays";
    EXPECT_EQ(s.backend.noticesUids.last(), QStringLiteral("u1"));
}

// One sign-in is one backend request: the answer already carries the verified flag, so neither the
// auth-state report nor the completion reloads the user, and the notices stream opens once.
TEST(LogInViewModel, OneSignInCostsOneRequestAndAtMostOneNoticesStream)
{
    struct Case {
        BackendUser user;
        int streams;
    };
    for (const Case& c : {Case{kUnverified, 0}, Case{kVerified, 1}}) {
        SCOPED_TRACE(c.user.emailVerified ? "verified" : "unverified");
        Session s(std::nullopt);
        s.vm->setEmail(QStringLiteral("ada@example.org"));
        s.vm->setPassword(QStringLiteral("Secret-123"));
        s.signInAs(c.user);
        QCoreApplication::processEvents();
        QStringList ops;
        for (const auto& call : s.backend.history)
            ops << call.op;
        EXPECT_EQ(ops, QStringList{QStringLiteral("signIn")});
        EXPECT_EQ(s.backend.noticesUids.size(), c.streams) << "streams opened";
        EXPECT_EQ(s.backend.noticesRegistrations(), c.streams) << "streams still open";
        EXPECT_TRUE(s.vm->isUserLoggedIn());
        EXPECT_FALSE(s.vm->isCheckingAuthState());
        EXPECT_EQ(s.vm->isEmailVerified(), c.user.emailVerified);
    }
}

// A report the view model did not cause (a remembered session, a return from offline) still
// reloads the user and starts the notices again, as before.
TEST(LogInViewModel, ReportsOfNoSignInStillReloadAndRestartTheNotices)
{
    Session s(kVerified);
    ASSERT_TRUE(s.backend.finish("reloadUser"));
    ASSERT_EQ(s.backend.noticesUids.size(), 1);
    s.backend.notifyAuth();
    EXPECT_EQ(s.backend.count("reloadUser"), 2);
    ASSERT_TRUE(s.backend.finish("reloadUser"));
    EXPECT_EQ(s.backend.noticesUids.size(), 2);
    EXPECT_EQ(s.backend.noticesRegistrations(), 1) << "the old registration is removed first";
}

TEST(LogInViewModel, OfflineAtVerificationStartsNoNoticesEvenWhenTheNetworkReturns)
{
    Session s(std::nullopt, /*online=*/false);
    s.signInAs(kVerified);
    EXPECT_TRUE(s.vm->isEmailVerified());
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);
    s.monitor->set(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);
    s.backend.notifyAuth(); // the next auth-state change tries again
    s.backend.finish("reloadUser");
    EXPECT_EQ(s.backend.noticesRegistrations(), 1);
}

TEST(LogInViewModel, SnapshotsBecomeNoticesInOrderWithMissingFieldsEmpty)
{
    Session s(kVerified);
    s.backend.finish("reloadUser");
    ASSERT_EQ(s.backend.noticesRegistrations(), 1);
    QJsonObject bare{{"id", "n2"}, {"message", "Only a message"}, {"title", 42}, {"agree", "yes"}};
    s.backend.pushNotices({notice("n1"), bare});
    ASSERT_EQ(s.vm->pendingNotices().size(), 2);
    EXPECT_EQ(s.vm->pendingNotices()[0].id, QStringLiteral("n1"));
    EXPECT_EQ(s.vm->pendingNotices()[0].link, QStringLiteral("https://example.org"));
    const Notice& n = s.vm->pendingNotices()[1];
    EXPECT_EQ(n.id, QStringLiteral("n2"));
    EXPECT_EQ(n.title, QString()) << "a title that is not text reads as empty";
    EXPECT_EQ(n.date, QString());
    EXPECT_FALSE(n.agree);

    ConsoleCapture console;
    s.backend.pushNotices({}, FakeBackend::error("Permission denied.", "permission-denied"));
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("Notices listener error: Permission denied.")});
    EXPECT_EQ(s.vm->pendingNotices().size(), 2) << "an error keeps what was there";
}

TEST(LogInViewModel, AgreeingRemovesEveryNoticeWithThatIdEvenWhenTheCallFails)
{
    Session s(kVerified);
    s.backend.finish("reloadUser");
    s.backend.pushNotices({notice("n1"), notice("n2"), notice("n1", "duplicate")});

    s.vm->agreeToNotice(QStringLiteral("n1"));
    ASSERT_EQ(s.backend.pending.back().op, QStringLiteral("call:agreeNotice"));
    EXPECT_EQ(s.backend.pending.back().args, (QJsonObject{{"noticeId", "n1"}}));
    EXPECT_EQ(s.vm->pendingNotices().size(), 3) << "nothing is removed before the call completes";
    s.backend.finish("call:agreeNotice", QJsonObject{});
    ASSERT_EQ(s.vm->pendingNotices().size(), 1);
    EXPECT_EQ(s.vm->pendingNotices()[0].id, QStringLiteral("n2"));

    ConsoleCapture console;
    s.vm->agreeToNotice(QStringLiteral("n2"));
    s.backend.finish("call:agreeNotice", {}, FakeBackend::error("No such notice.", "not-found"));
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("agreeNotice error: No such notice.")});
    EXPECT_TRUE(s.vm->pendingNotices().isEmpty());
}

TEST(LogInViewModel, SignOutClearsNoticesMessageAndPasswordButKeepsTheAddress)
{
    Session s(std::nullopt);
    s.vm->setEmail(QStringLiteral("ada@example.org"));
    s.vm->setPassword(QStringLiteral("Secret-123"));
    s.signInAs(kUnverified);
    ASSERT_FALSE(s.vm->errorMessage().isEmpty());
    s.signInAs(kVerified);
    s.backend.pushNotices({notice("n1")});
    ASSERT_EQ(s.vm->pendingNotices().size(), 1);

    s.backend.setUser(std::nullopt);
    EXPECT_FALSE(s.vm->isUserLoggedIn());
    EXPECT_FALSE(s.vm->isEmailVerified());
    EXPECT_TRUE(s.vm->pendingNotices().isEmpty());
    EXPECT_TRUE(s.vm->errorMessage().isEmpty());
    EXPECT_EQ(s.vm->email(), QStringLiteral("ada@example.org"));
    EXPECT_TRUE(s.vm->password().isEmpty());
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);
}

TEST(LogInViewModel, TearDownRemovesItsListenersAndIgnoresLateCompletions)
{
    Session s(kVerified);
    s.backend.finish("reloadUser");
    ASSERT_EQ(s.backend.noticesRegistrations(), 1);
    s.vm->signIn();
    s.vm.reset();
    EXPECT_EQ(s.backend.authListeners(), 0);
    EXPECT_EQ(s.backend.noticesRegistrations(), 0);
    EXPECT_TRUE(s.backend.finish("signIn")); // reaches nobody, and must not crash
}

TEST(LogInViewModel, SignUpActionEmptiesTheForm)
{
    Session s(std::nullopt);
    s.vm->setEmail(QStringLiteral("a@b.c"));
    s.vm->setPassword(QStringLiteral("x"));
    s.vm->signIn();
    s.backend.finish("signIn", {}, FakeBackend::error("The email or password is incorrect."));
    s.vm->clearForm();
    EXPECT_TRUE(s.vm->email().isEmpty());
    EXPECT_TRUE(s.vm->password().isEmpty());
    EXPECT_TRUE(s.vm->errorMessage().isEmpty());
}
