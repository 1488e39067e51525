/*
 * Tests KeychainTokenStore against the desktop keyring, both with and without one, and tests how
 * HttpBackend uses it across a simulated restart. Each store is keyed by an account string. A load
 * answers through a callback, so loadFrom turns that callback into a wait of up to ten seconds.
 * Saves and removals finish later, so each is followed by a fixed 500 ms wait before a fresh store
 * reads the keyring. The NoKeyring and NoDefaultKeyring cases assume a session whose keyring is
 * missing. They expect the process-wide KeyringStatus to record that and to say so once.
 */
#include "ConsoleCapture.h"
#include "ServerProcess.h"
#include "accounts/HttpBackend.h"
#include "accounts/KeychainTokenStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ConsoleCapture;
using velmora::testing::ServerProcess;

namespace {
// Waits up to 10 s for the store's load callback. On timeout the EXPECT fails and a
// default-constructed Loaded is returned, so the caller's own checks still run and fail readably
// instead of the test stopping on an empty optional.
TokenStore::Loaded loadFrom(KeychainTokenStore& store)
{
    std::optional<TokenStore::Loaded> loaded;
    store.load([&](const TokenStore::Loaded& l) { loaded = l; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 10000));
    return loaded.value_or(TokenStore::Loaded{});
}
} // namespace

TEST(Keyring, TokenIsKeptPerBackendAndRemoved)
{
    // The string is only a key here. The store built below with a different string must not see
    // this entry.
    const QString account = QStringLiteral("http://127.0.0.1:1/keyring-test");
    {
        KeychainTokenStore store(account);
        store.save(QStringLiteral("rt_first"));
        // Ending the scope destroys the first store, so the later load has to come from the
        // keyring and not from this object. The wait gives the write time to finish first.
        QTest::qWait(500);
    }
    KeychainTokenStore again(account);
    const auto loaded = loadFrom(again);
    EXPECT_TRUE(loaded.available);
    EXPECT_EQ(loaded.token, QStringLiteral("rt_first"));

    // Same form of key, different port: the token saved for the first account must not show up
    // here.
    KeychainTokenStore other(QStringLiteral("http://127.0.0.1:2/other"));
    EXPECT_FALSE(loadFrom(other).token.has_value());

    // remove() also finishes later, so a new store is built after the wait to read what the
    // keyring now holds.
    again.remove();
    QTest::qWait(500);
    KeychainTokenStore afterRemoval(account);
    EXPECT_FALSE(loadFrom(afterRemoval).token.has_value());
}

TEST(Keyring, ARestartOfTheAppKeepsTheUserSignedIn)
{
    if (!ServerProcess::available())
        GTEST_SKIP() << "velmora-server is not built in this tree";
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const QString account = server.url().toString();
    {
        // The first backend signs up a user and stores its token through its own store. Leaving
        // the scope destroys it the way closing the app would.
        HttpBackend first(server.url(), std::make_unique<KeychainTokenStore>(account));
        first.start();
        bool done = false;
        first.createUser(QStringLiteral("kay@example.org"), QStringLiteral("Correct-Horse-9"), nullptr,
                         [&](const std::optional<BackendError>& e) { done = true; EXPECT_FALSE(e); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        QTest::qWait(500); // the keyring write is asynchronous
    }
    HttpBackend second(server.url(), std::make_unique<KeychainTokenStore>(account));
    // The outer optional tells "listener not yet called" apart from "called with no user", which
    // is what a failed restore would report.
    std::optional<std::optional<BackendUser>> reported;
    QObject context;
    // The second backend gets no credentials, only a store for the same account. A reported user
    // with the right address proves the session was restored from the stored token.
    second.addAuthStateListener(&context, [&](const std::optional<BackendUser>& u) { reported = u; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 10000));
    ASSERT_TRUE(reported->has_value());
    EXPECT_EQ((*reported)->email, QStringLiteral("kay@example.org"));
}

TEST(NoKeyring, SessionStaysInMemoryAndTheReasonIsSaidOnce)
{
    ConsoleCapture console;
    KeychainTokenStore store(QStringLiteral("http://127.0.0.1:1/no-keyring"));
    const auto loaded = loadFrom(store);
    EXPECT_FALSE(loaded.available);
    EXPECT_FALSE(loaded.token.has_value());
    store.save(QStringLiteral("rt_x"));
    loadFrom(store);
    // One line across a load, a save and a second load: the reason is said once, however often the
    // missing keyring is touched.
    ASSERT_EQ(console.lines.size(), 1) << console.lines.join("\n").toStdString();
    EXPECT_TRUE(console.lines.first().startsWith(QStringLiteral("No keyring is available")));
    EXPECT_TRUE(console.lines.first().contains(QStringLiteral("sign in again at the next launch")));
    EXPECT_TRUE(KeyringStatus::instance().missing());
}

namespace {
QString defaultKeyringPath()
{
    // Asks the Secret Service which collection the "default" alias points to. The reply "/" means
    // no collection has that alias. A failed call returns "error: " plus its message, so the
    // equality checks below show the cause.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value().path() : QStringLiteral("error: ") + reply.error().message();
}
} // namespace

// The keyring service answers but holds no keyring: writing would make the desktop prompt for a
// new keyring's password at every sign-in. The store writes nothing and the window is told once.
TEST(NoDefaultKeyring, NothingIsWrittenAndTheWindowIsToldInPlainWords)
{
    ASSERT_EQ(defaultKeyringPath(), QStringLiteral("/")) << "the daemon was expected to start without a keyring";
    ConsoleCapture console;
    int notified = 0;
    // Counts every change notice, to prove the window is told only once although two stores find
    // no keyring.
    QObject::connect(&KeyringStatus::instance(), &KeyringStatus::missingChanged, [&] { ++notified; });
    KeychainTokenStore store(QStringLiteral("http://127.0.0.1:1/no-default"));
    const auto loaded = loadFrom(store);
    EXPECT_FALSE(loaded.available);
    store.save(QStringLiteral("rt_x"));
    QTest::qWait(500);
    // Checked again after a save: had the store written anything, a default keyring would now
    // exist and the path would no longer be "/".
    EXPECT_EQ(defaultKeyringPath(), QStringLiteral("/")) << "a write created a keyring";
    KeychainTokenStore second(QStringLiteral("http://127.0.0.1:1/no-default"));
    EXPECT_FALSE(loadFrom(second).available);
    EXPECT_TRUE(KeyringStatus::instance().missing());
    EXPECT_EQ(notified, 1);
    const QString notice = KeyringStatus::notice();
    // The notice is meant for the window, so none of these technical words may appear in it, in
    // any letter case.
    for (const char* jargon : {"D-Bus", "org.freedesktop", "Secret Service", "error"})
        EXPECT_FALSE(notice.contains(QLatin1String(jargon), Qt::CaseInsensitive)) << jargon;
}
