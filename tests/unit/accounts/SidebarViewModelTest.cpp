#include "FakeBackend.h"
#include "accounts/SidebarViewModel.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeBackend;

namespace {
const BackendUser kUser{QStringLiteral("u1"), QStringLiteral("ada@example.org"), true};

struct Sidebar {
    FakeBackend backend;
    std::unique_ptr<SidebarViewModel> vm;
    explicit Sidebar(bool signedIn = true, bool loadProfile = true)
    {
        if (signedIn)
            backend.user = kUser;
        vm = std::make_unique<SidebarViewModel>(&backend);
        if (signedIn && loadProfile)
            backend.finish("call:getUserProfile", QJsonObject{{"email", "ada@example.org"}, {"uid", "u1"}});
    }
};
} // namespace

TEST(SidebarViewModel, OpeningLoadsTheProfileOrSaysNobodyIsSignedIn)
{
    Sidebar signedOut(false);
    EXPECT_TRUE(signedOut.vm->showAlert());
    EXPECT_EQ(signedOut.vm->errorMessageText(), QStringLiteral("No user logged in"));
    EXPECT_TRUE(signedOut.backend.history.isEmpty());

    Sidebar s(true, false);
    EXPECT_TRUE(s.vm->isLoading());
    ASSERT_TRUE(s.backend.finish("call:getUserProfile", QJsonObject{{"email", 7}}));
    EXPECT_FALSE(s.vm->isLoading());
    ASSERT_TRUE(s.vm->userProfile().has_value());
    EXPECT_EQ(s.vm->userEmail(), QStringLiteral("ada@example.org")) << "a non-text email falls back to the user's";
    EXPECT_TRUE(s.vm->userProfile()->createdAt.has_value());
    EXPECT_FALSE(s.vm->showAlert());
}

// Each operation's failure, the message it shows, and the calls made before it failed.
TEST(SidebarViewModel, FailuresShowTheirOwnWordsInTheAlert)
{
    const BackendError e{QStringLiteral("x"), QStringLiteral("Boom.")};
    struct Case {
        const char* name;
        std::function<void(SidebarViewModel&)> start;
        QString failingOp;
        QString expected;
    };
    const QList<Case> cases{
        {"email, wrong password", [](auto& vm) { vm.updateEmail("pw", "new@example.org"); }, "reauthenticate",
         "Current password is incorrect: Boom."},
        {"password, wrong password", [](auto& vm) { vm.updatePassword("pw", "New-pass-1"); }, "reauthenticate",
         "Current password is incorrect: Boom."},
        {"deletion, wrong password", [](auto& vm) { vm.removeAccount("pw"); }, "reauthenticate",
         "Password is incorrect: Boom."},
        {"changeEmail fails", [](auto& vm) { vm.updateEmail("pw", "new@example.org"); }, "call:changeEmail",
         "Failed to change email: Boom."},
        {"update password fails", [](auto& vm) { vm.updatePassword("pw", "New-pass-1"); }, "updatePassword",
         "Failed to change password: Boom."},
        {"deleteAccount fails", [](auto& vm) { vm.removeAccount("pw"); }, "call:deleteAccount",
         "Failed to delete account: Boom."},
        {"submitReport fails", [](auto& vm) { vm.sendReport("t", "m"); }, "call:submitReport", "Boom."},
        {"getUserReports fails", [](auto& vm) { vm.fetchReports(); }, "call:getUserReports", "Boom."},
        {"sign-out fails", [](auto& vm) { vm.signOut(); }, "signOut", "Boom."},
    };
    for (const Case& c : cases) {
        Sidebar s;
        c.start(*s.vm);
        if (c.failingOp != QLatin1String("reauthenticate") && s.backend.hasPending("reauthenticate")) {
            EXPECT_EQ(s.backend.pending.front().args.value("email").toString(), QStringLiteral("ada@example.org"));
            s.backend.finish("reauthenticate");
        }
        ASSERT_TRUE(s.backend.finish(c.failingOp, {}, e)) << c.name;
        EXPECT_EQ(s.vm->errorMessageText(), c.expected) << c.name;
        EXPECT_TRUE(s.vm->showAlert()) << c.name;
        EXPECT_FALSE(s.vm->isLoading()) << c.name;
        EXPECT_EQ(s.backend.count("signOut"), c.failingOp == QLatin1String("signOut") ? 1 : 0) << c.name;
    }
}

TEST(SidebarViewModel, EmailChangeUpdatesTheShownAddressWithoutReloading)
{
    Sidebar s;
    s.vm->updateEmail(QStringLiteral("Old-pass-1"), QStringLiteral("new@example.org"));
    EXPECT_TRUE(s.vm->isLoading());
    EXPECT_EQ(s.backend.pending.front().args.value("password").toString(), QStringLiteral("Old-pass-1"));
    s.backend.finish("reauthenticate");
    ASSERT_TRUE(s.backend.hasPending("call:changeEmail"));
    EXPECT_EQ(s.backend.pending.front().args, (QJsonObject{{"newEmail", "new@example.org"}}));
    s.backend.finish("call:changeEmail", QJsonObject{});
    EXPECT_EQ(s.vm->userEmail(), QStringLiteral("new@example.org"));
    EXPECT_EQ(s.vm->errorMessageText(), QStringLiteral("Email changed successfully"));
    EXPECT_EQ(s.backend.count("call:getUserProfile"), 1);
}

TEST(SidebarViewModel, MismatchedPasswordsNeverReachTheBackend)
{
    Sidebar s;
    const int before = s.backend.history.size();
    EXPECT_FALSE(s.vm->changePassword(QStringLiteral("cur"), QStringLiteral("New-pass-1"), QStringLiteral("New-pass-2")));
    EXPECT_EQ(s.vm->errorMessageText(), QStringLiteral("New passwords don't match"));
    EXPECT_TRUE(s.vm->showAlert());
    EXPECT_EQ(s.backend.history.size(), before);

    s.vm->setShowAlert(false);
    EXPECT_TRUE(s.vm->changePassword(QStringLiteral("cur"), QStringLiteral("New-pass-1"), QStringLiteral("New-pass-1")));
    s.backend.finish("reauthenticate");
    ASSERT_TRUE(s.backend.hasPending("updatePassword"));
    EXPECT_EQ(s.backend.pending.front().args.value("password").toString(), QStringLiteral("New-pass-1"));
    s.backend.finish("updatePassword");
    EXPECT_EQ(s.vm->errorMessageText(), QStringLiteral("Password changed successfully"));
}

TEST(SidebarViewModel, DeletionSignsOutWithoutAnAlertEvenIfTheSidebarClosed)
{
    Sidebar s;
    s.vm->removeAccount(QStringLiteral("pw"));
    s.backend.finish("reauthenticate");
    ASSERT_TRUE(s.backend.hasPending("call:deleteAccount"));
    EXPECT_FALSE(s.backend.pending.front().hasPayload);
    s.vm.reset(); // the sidebar closed while the deletion was on its way
    s.backend.finish("call:deleteAccount", QJsonObject{});
    EXPECT_EQ(s.backend.count("signOut"), 1);

    Sidebar open;
    open.vm->removeAccount(QStringLiteral("pw"));
    open.backend.finish("reauthenticate");
    open.backend.finish("call:deleteAccount", QJsonObject{});
    open.backend.finish("signOut", {}, FakeBackend::error("ignored"));
    EXPECT_FALSE(open.vm->showAlert());
}

TEST(SidebarViewModel, SubmittedReportsGoFirstWithDefaultsForMissingAnswers)
{
    Sidebar s;
    s.vm->sendReport(QStringLiteral("First"), QStringLiteral("One"));
    EXPECT_EQ(s.backend.pending.front().args, (QJsonObject{{"title", "First"}, {"message", "One"}}));
    s.backend.finish("call:submitReport",
                     QJsonObject{{"reportId", "r1"}, {"title", "First"}, {"message", "One"}, {"date", "d1"}, {"status", "pending"}});
    s.vm->sendReport(QStringLiteral("Second"), QStringLiteral("Two"));
    s.backend.finish("call:submitReport", QJsonObject{{"reportId", "r2"}});
    EXPECT_EQ(s.vm->errorMessageText(), QStringLiteral("Report submitted successfully"));
    ASSERT_EQ(s.vm->reports().size(), 2);
    const auto& newest = s.vm->reports()[0];
    EXPECT_EQ(newest.id, QStringLiteral("r2"));
    EXPECT_EQ(newest.userId, QStringLiteral("u1"));
    EXPECT_EQ(newest.title, QStringLiteral("Second")) << "keeps the title that was sent";
    EXPECT_EQ(newest.message, QStringLiteral("Two"));
    EXPECT_EQ(newest.status, QStringLiteral("pending"));
    EXPECT_FALSE(newest.date.has_value());
    EXPECT_EQ(s.vm->reports()[1].id, QStringLiteral("r1"));
}

TEST(SidebarViewModel, ListedReportsSkipIncompleteEntriesAndKeepOrder)
{
    Sidebar s;
    auto entry = [](const char* id, const char* status) {
        QJsonObject o{{"id", id}, {"userId", "u1"}, {"title", "T"}, {"message", "M"}};
        if (status)
            o.insert("status", status);
        return o;
    };
    QJsonObject dated = entry("a", "resolved");
    dated.insert("date", "2026-12-13T18:50:02Z");
    s.vm->fetchReports();
    s.backend.finish("call:getUserReports",
                     QJsonObject{{"reports", QJsonArray{dated, entry("b", nullptr), entry("c", "pending")}}});
    ASSERT_EQ(s.vm->reports().size(), 2);
    EXPECT_EQ(s.vm->reports()[0].id, QStringLiteral("a"));
    EXPECT_EQ(s.vm->reports()[0].date, QStringLiteral("2026-12-13T18:50:02Z"));
    EXPECT_EQ(s.vm->reports()[1].id, QStringLiteral("c"));
    EXPECT_FALSE(s.vm->reports()[1].date.has_value());
    EXPECT_FALSE(s.vm->showAlert());

    s.vm->fetchReports();
    s.backend.finish("call:getUserReports", QJsonObject{{"reports", "none"}});
    EXPECT_EQ(s.vm->reports().size(), 2) << "an answer without a list keeps the reports";
}

TEST(SidebarViewModel, OneLoadingFlagClearedByTheFirstCompletion)
{
    Sidebar s;
    s.vm->fetchReports();
    s.vm->sendReport(QStringLiteral("t"), QStringLiteral("m"));
    EXPECT_TRUE(s.vm->isLoading());
    s.backend.finish("call:getUserReports", QJsonObject{{"reports", QJsonArray{}}});
    EXPECT_FALSE(s.vm->isLoading());
}

TEST(SidebarViewModel, TheOfflineMarkFollowsTheSessionAndTheProfileLoadsOnReturn)
{
    FakeBackend backend;
    backend.user = kUser;
    backend.offline = true;
    SidebarViewModel vm(&backend);
    EXPECT_TRUE(vm.isOffline());
    ASSERT_TRUE(backend.finish("call:getUserProfile", {}, BackendError{QStringLiteral("network"), QStringLiteral("unreachable")}));
    EXPECT_FALSE(vm.hasUserProfile());
    int changes = 0;
    QObject::connect(&vm, &SidebarViewModel::isOfflineChanged, [&] { ++changes; });
    backend.setOffline(false);
    EXPECT_FALSE(vm.isOffline());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(backend.finish("call:getUserProfile", QJsonObject{{"email", "ada@example.org"}}))
        << "the profile is fetched again once the server answers";
    EXPECT_TRUE(vm.hasUserProfile());
}
