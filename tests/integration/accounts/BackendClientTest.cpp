#include "../../unit/accounts/FakeNetworkMonitor.h"
#include "MemoryTokenStore.h"
#include "ServerProcess.h"
#include "accounts/HttpBackend.h"
#include "accounts/LogInViewModel.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeNetworkMonitor;
using velmora::testing::MemoryTokenStore;
using velmora::testing::ServerProcess;
using velmora::testing::SharedTokenStore;

namespace {
const QString kPassword = QStringLiteral("Correct-Horse-9");

// Waits for a completion of the client and hands back what it reported.
struct Outcome {
    bool done = false;
    std::optional<BackendError> error;
    QJsonValue result;
    Backend::Done handler()
    {
        return [this](const std::optional<BackendError>& e) { done = true; error = e; };
    }
    Backend::CallDone callHandler()
    {
        return [this](const QJsonValue& r, const std::optional<BackendError>& e) { done = true; result = r; error = e; };
    }
    bool wait() { return QTest::qWaitFor([this] { return done; }, 15000); }
};

class BackendClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServerProcess::available())
            GTEST_SKIP() << "velmora-server is not built in this tree";
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }

    std::unique_ptr<HttpBackend> client()
    {
        auto c = std::make_unique<HttpBackend>(server.url(), std::make_unique<SharedTokenStore>(store));
        c->start();
        return c;
    }
    std::optional<BackendError> run(const std::function<void(Backend::Done)>& op)
    {
        Outcome o;
        op(o.handler());
        EXPECT_TRUE(o.wait());
        return o.error;
    }
    std::pair<QJsonValue, std::optional<BackendError>> call(Backend& b, const QString& name,
                                                            const std::optional<QJsonObject>& payload = std::nullopt)
    {
        Outcome o;
        b.call(name, payload, nullptr, o.callHandler());
        EXPECT_TRUE(o.wait()) << name.toStdString();
        return {o.result, o.error};
    }
    void follow(const QString& link)
    {
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(link)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << link.toStdString();
        reply->deleteLater();
    }

    ServerProcess server;
    MemoryTokenStore store;
};
} // namespace

TEST_F(BackendClient, AccountLifeFromSignUpToDeletion)
{
    auto backend = client();
    QList<std::optional<BackendUser>> states;
    QObject context;
    backend->addAuthStateListener(&context, [&](const std::optional<BackendUser>& u) { states << u; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.isEmpty(); }, 5000));
    EXPECT_FALSE(states.first().has_value()) << "nothing remembered at first";

    const QString email = QStringLiteral("ada@example.org");
    EXPECT_FALSE(run([&](auto done) { backend->createUser(email, kPassword, nullptr, done); }));
    ASSERT_TRUE(backend->currentUser());
    EXPECT_FALSE(backend->currentUser()->emailVerified);
    EXPECT_EQ(states.last()->uid, backend->currentUser()->uid) << "creation makes the new user current";
    EXPECT_TRUE(store.token.has_value()) << "the refresh token is remembered";

    const auto [saved, saveError] = call(*backend, QStringLiteral("saveUserData"),
                                         QJsonObject{{"userId", backend->currentUser()->uid}, {"email", email}});
    EXPECT_FALSE(saveError);
    EXPECT_TRUE(saved.toObject().value("success").toBool());

    EXPECT_FALSE(run([&](auto done) { backend->sendEmailVerification(nullptr, done); }));
    const QString link = server.latestLink(email, QStringLiteral("verify-email"));
    ASSERT_FALSE(link.isEmpty()) << "no verification mail in " << server.mailbox().toStdString();
    follow(link);
    EXPECT_FALSE(run([&](auto done) { backend->reloadUser(nullptr, done); }));
    EXPECT_TRUE(backend->currentUser()->emailVerified);

    // Notices: the first snapshot at once, then one after each change.
    QList<QList<QJsonObject>> snapshots;
    QStringList streamErrors;
    const int registration = backend->addNoticesListener(
        backend->currentUser()->uid, &context, [&](const QList<QJsonObject>& docs, const std::optional<BackendError>& e) {
            if (e)
                streamErrors << e->description;
            else
                snapshots << docs;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.isEmpty(); }, 5000));
    EXPECT_TRUE(snapshots.last().isEmpty());
    ASSERT_EQ(server.admin({"post-notice", "--to", email, "--title", "Maintenance", "--message", "Tonight",
                            "--link", "https://example.org/status"}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.last().isEmpty(); }, 5000));
    const QJsonObject notice = snapshots.last().first();
    EXPECT_EQ(notice.value("title").toString(), QStringLiteral("Maintenance"));
    EXPECT_EQ(notice.value("link").toString(), QStringLiteral("https://example.org/status"));
    EXPECT_FALSE(notice.value("agree").toBool());
    const auto [agreed, agreeError] = call(*backend, QStringLiteral("agreeNotice"), QJsonObject{{"noticeId", notice.value("id").toString()}});
    EXPECT_FALSE(agreeError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots.last().isEmpty(); }, 5000));

    // An access token that ran out is renewed on the refusal and the call goes through.
    backend->invalidateAccessToken();
    const auto [report, reportError] = call(*backend, QStringLiteral("submitReport"), QJsonObject{{"title", "Hi"}, {"message", "It works"}});
    ASSERT_FALSE(reportError) << reportError->description.toStdString();
    EXPECT_EQ(report.toObject().value("status").toString(), QStringLiteral("pending"));
    const auto [listed, listError] = call(*backend, QStringLiteral("getUserReports"));
    EXPECT_FALSE(listError);
    EXPECT_EQ(listed.toObject().value("reports").toArray().size(), 1);

    const auto wrong = run([&](auto done) { backend->reauthenticate(email, QStringLiteral("wrong"), nullptr, done); });
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->description, QStringLiteral("The password is incorrect."));
    EXPECT_FALSE(run([&](auto done) { backend->reauthenticate(email, kPassword, nullptr, done); }));
    const auto [gone, deleteError] = call(*backend, QStringLiteral("deleteAccount"));
    EXPECT_FALSE(deleteError);
    EXPECT_FALSE(store.token.has_value()) << "deletion forgets the token at once";
    EXPECT_FALSE(run([&](auto done) { backend->signOut(nullptr, done); }));
    EXPECT_FALSE(backend->currentUser());
    EXPECT_FALSE(states.last().has_value());
    backend->removeNoticesListener(registration);

    const auto refused = run([&](auto done) { backend->signIn(email, kPassword, nullptr, done); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, QStringLiteral("The email or password is incorrect."));
    EXPECT_TRUE(streamErrors.isEmpty()) << streamErrors.join(", ").toStdString();
}

TEST_F(BackendClient, ARestartKeepsTheUserSignedInUntilSignOut)
{
    const QString email = QStringLiteral("grace@example.org");
    {
        auto first = client();
        EXPECT_FALSE(run([&](auto done) { first->createUser(email, kPassword, nullptr, done); }));
    }
    ASSERT_TRUE(store.token.has_value());

    auto second = client();
    std::optional<std::optional<BackendUser>> reported;
    QObject context;
    second->addAuthStateListener(&context, [&](const std::optional<BackendUser>& u) { reported = u; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 5000));
    ASSERT_TRUE(reported->has_value());
    EXPECT_EQ((*reported)->email, email);

    EXPECT_FALSE(run([&](auto done) { second->signOut(nullptr, done); }));
    EXPECT_FALSE(store.token.has_value());
    auto third = client();
    reported.reset();
    third->addAuthStateListener(&context, [&](const std::optional<BackendUser>& u) { reported = u; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 5000));
    EXPECT_FALSE(reported->has_value());
}

TEST_F(BackendClient, ALaunchWithoutTheServerStaysSignedInAndRenewsLater)
{
    const QString email = QStringLiteral("offline@example.org");
    {
        auto first = client();
        EXPECT_FALSE(run([&](auto done) { first->createUser(email, kPassword, nullptr, done); }));
    }
    const quint16 port = static_cast<quint16>(server.url().port());
    server.stop();

    auto second = client();
    QList<std::optional<BackendUser>> reported;
    QList<bool> offlineChanges;
    QObject context;
    second->addAuthStateListener(&context, [&](const std::optional<BackendUser>& u) { reported << u; });
    second->addOfflineListener(&context, [&](bool offline) { offlineChanges << offline; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 10000));
    ASSERT_TRUE(reported.first().has_value()) << "the remembered user was signed out because the server was away";
    EXPECT_EQ(reported.first()->email, email);
    EXPECT_TRUE(second->isOffline());

    // Sign-out needs the server: it says so and keeps the session.
    const auto refused = run([&](auto done) { second->signOut(nullptr, done); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, HttpBackend::offlineSignOutDescription());
    EXPECT_TRUE(second->currentUser());
    EXPECT_TRUE(store.token.has_value());

    // The server returns: the session is renewed without any action and listeners hear of it.
    ASSERT_TRUE(server.start(port)) << server.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->isOffline(); }, 10000));
    EXPECT_EQ(offlineChanges, (QList<bool>{true, false}));
    EXPECT_GE(reported.size(), 2);
    EXPECT_TRUE(reported.last().has_value());
    EXPECT_FALSE(run([&](auto done) { second->reloadUser(nullptr, done); }));
    EXPECT_FALSE(run([&](auto done) { second->signOut(nullptr, done); }));
    EXPECT_FALSE(second->currentUser());
    EXPECT_FALSE(store.token.has_value());
}

TEST_F(BackendClient, ServerMessagesAndAnUnreachableServerReadAsDescriptions)
{
    auto backend = client();
    const auto weak = run([&](auto done) { backend->createUser(QStringLiteral("x@example.org"), QStringLiteral("short"), nullptr, done); });
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak->description, QStringLiteral("Password must be 8+ characters with uppercase, lowercase, numbers, and symbols"));
    const auto malformed = run([&](auto done) { backend->sendPasswordReset(QStringLiteral(" "), nullptr, done); });
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->description, QStringLiteral("The email address is badly formatted."));

    const QUrl url = server.url();
    server.stop();
    HttpBackend offline(url, std::make_unique<MemoryTokenStore>());
    const auto unreachable = run([&](auto done) { offline.signIn(QStringLiteral("x@example.org"), kPassword, nullptr, done); });
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->description, HttpBackend::unreachableDescription());
}

// What the window's sign-in costs on the wire: the sign-in request and one notices stream that
// stays open. A reload would show as a finished GET /v1/auth/user, a stream stopped for a second
// one as a finished /v1/notices/stream.
TEST_F(BackendClient, ASignInIsOneRequestAndOneStream)
{
    const QString email = QStringLiteral("lin@example.org");
    {
        auto setup = client();
        EXPECT_FALSE(run([&](auto done) { setup->createUser(email, kPassword, nullptr, done); }));
        EXPECT_FALSE(run([&](auto done) { setup->sendEmailVerification(nullptr, done); }));
        const QString link = server.latestLink(email, QStringLiteral("verify-email"));
        ASSERT_FALSE(link.isEmpty()) << "no verification mail in " << server.mailbox().toStdString();
        follow(link);
        EXPECT_FALSE(run([&](auto done) { setup->signOut(nullptr, done); }));
    }

    auto backend = client();
    QStringList finished;
    QObject::connect(backend->network(), &QNetworkAccessManager::finished, backend.get(),
                     [&](QNetworkReply* reply) { finished << reply->url().path(); });
    LogInViewModel vm(backend.get(), std::make_unique<FakeNetworkMonitor>(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.isCheckingAuthState(); }, 5000));
    ASSERT_FALSE(vm.isUserLoggedIn());
    finished.clear();

    vm.setEmail(email);
    vm.setPassword(kPassword);
    vm.signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.isEmailVerified() && vm.hasNoticesListener(); }, 5000))
        << vm.errorMessage().toStdString();
    EXPECT_TRUE(vm.isUserLoggedIn());
    // The stream is live: a notice posted now arrives through it.
    ASSERT_EQ(server.admin({"post-notice", "--to", email, "--title", "Welcome", "--message", "Hello"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.pendingNotices().size() == 1; }, 5000));
    EXPECT_EQ(finished.join(QLatin1Char(' ')).toStdString(), "/v1/auth/signin");
    vm.stopListeners();
}
