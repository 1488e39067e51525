#include "ConsoleCapture.h"
#include "FakeBackend.h"
#include "accounts/RegisterViewModel.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ConsoleCapture;
using velmora::testing::FakeBackend;

namespace {
const QString kCreated = QStringLiteral("User created successfully. Please verify your email.");
const QString kSent = QStringLiteral("Verification email sent. Check your inbox.");
const QString kPolicy = QStringLiteral("Password must be 8+ characters with uppercase, lowercase, numbers, and symbols");

struct Registration {
    FakeBackend backend;
    RegisterViewModel vm{&backend, QUrl(QStringLiteral("http://127.0.0.1:8787/terms"))};
    Registration()
    {
        vm.setEmail(QStringLiteral("new@example.org"));
        vm.setPassword(QStringLiteral("Correct-Horse-9"));
    }
    // Accepts the terms and lets the backend create the (now current) user.
    void created()
    {
        vm.setAcceptedTerms(true);
        vm.createAccount();
        backend.user = BackendUser{QStringLiteral("u_new"), QStringLiteral("new@example.org"), false};
        ASSERT_TRUE(backend.finish("createUser"));
    }
};
} // namespace

TEST(RegisterViewModel, UntickedTermsNeverCallTheBackendAndTickingTwiceClears)
{
    Registration r;
    r.vm.createAccount();
    EXPECT_EQ(r.vm.errorMessage(), QStringLiteral("You must agree to the Terms of Service to create an account"));
    EXPECT_TRUE(r.backend.history.isEmpty());
    r.vm.toggleAcceptedTerms();
    r.vm.toggleAcceptedTerms();
    EXPECT_FALSE(r.vm.acceptedTerms());
}

TEST(RegisterViewModel, AnyCreationFailureShowsThePasswordRuleAndLogsTheDescription)
{
    for (const char* description : {"The email address is already in use by another account.",
                                     "The email address is badly formatted.",
                                     "Password must be 8+ characters with uppercase, lowercase, numbers, and symbols"}) {
        Registration r;
        ConsoleCapture console;
        r.vm.setAcceptedTerms(true);
        r.vm.createAccount();
        ASSERT_EQ(r.backend.pending.front().args.value("email").toString(), QStringLiteral("new@example.org"));
        r.backend.finish("createUser", {}, FakeBackend::error(QString::fromUtf8(description)));
        EXPECT_EQ(r.vm.errorMessage(), kPolicy) << description;
        EXPECT_FALSE(r.vm.messageIsSuccess()) << description;
        EXPECT_FALSE(r.vm.accountCreated()) << description;
        EXPECT_EQ(RegisterViewModel::passwordRules(), kPolicy) << "the rules shown before the first try";
        EXPECT_EQ(console.lines, QStringList{QStringLiteral("❌ Registration error: ") + QString::fromUtf8(description)});
        EXPECT_EQ(r.backend.count("sendEmailVerification"), 0);
        EXPECT_EQ(r.backend.count("call:saveUserData"), 0);
    }
}

TEST(RegisterViewModel, SuccessSendsVerificationAndRecordAndTheLastCompletionWins)
{
    struct Case {
        const char* name;
        bool verificationFirst;
        std::optional<BackendError> verificationError;
        std::optional<BackendError> recordError;
        QString expected;
        bool success; // the message reports a step that worked (drawn green)
    };
    const BackendError throttled{QStringLiteral("too-many-requests"), QStringLiteral("Too many requests. Try again later.")};
    const BackendError denied{QStringLiteral("permission-denied"), QStringLiteral("Not allowed.")};
    const QList<Case> cases{
        {"record then mail", false, std::nullopt, std::nullopt, kSent, true},
        {"mail then record", true, std::nullopt, std::nullopt, kSent, true},
        {"mail fails last", false, throttled, std::nullopt, throttled.description, false},
        {"record fails last", true, std::nullopt, denied, QStringLiteral("Failed to save user data: Not allowed."), false},
        {"record fails first, mail sent last", false, std::nullopt, denied, kSent, true},
    };
    for (const Case& c : cases) {
        Registration r;
        r.created();
        EXPECT_EQ(r.vm.errorMessage(), kCreated) << c.name;
        EXPECT_TRUE(r.vm.messageIsSuccess()) << c.name;
        EXPECT_TRUE(r.vm.accountCreated()) << c.name;
        ASSERT_TRUE(r.backend.hasPending("sendEmailVerification")) << c.name;
        ASSERT_TRUE(r.backend.hasPending("call:saveUserData")) << c.name;
        auto mail = [&] { r.backend.finish("sendEmailVerification", {}, c.verificationError); };
        auto record = [&] {
            r.backend.finish("call:saveUserData", QJsonObject{{"success", true}}, c.recordError);
        };
        if (c.verificationFirst) {
            mail();
            record();
        } else {
            record();
            mail();
        }
        EXPECT_EQ(r.vm.errorMessage(), c.expected) << c.name;
        EXPECT_EQ(r.vm.messageIsSuccess(), c.success) << c.name;
    }
}

TEST(RegisterViewModel, SavingTheRecordSendsTheUserAndLogsEachStep)
{
    Registration r;
    ConsoleCapture console;
    r.vm.saveUserRecord();
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("❌ No current user - Auth registration may have failed")});
    EXPECT_TRUE(r.backend.history.isEmpty());

    console.lines.clear();
    r.backend.user = BackendUser{QStringLiteral("u9"), std::nullopt, false};
    r.vm.saveUserRecord();
    ASSERT_EQ(r.backend.pending.size(), 1u);
    EXPECT_EQ(r.backend.pending.front().args, (QJsonObject{{"userId", "u9"}, {"email", ""}}));
    r.backend.finish("call:saveUserData", QJsonObject{{"success", true}, {"userId", "u9"}});
    EXPECT_EQ(console.lines,
              (QStringList{QStringLiteral("🔄 Sending data to function for authenticated user: {\"email\":\"\",\"userId\":\"u9\"}"),
                           QStringLiteral("✅ User data saved successfully to Accounts collection"),
                           QStringLiteral("✅ Function response: {\"success\":true,\"userId\":\"u9\"}")}));

    console.lines.clear();
    r.vm.saveUserRecord();
    r.backend.finish("call:saveUserData", {}, FakeBackend::error("Server down."));
    EXPECT_EQ(console.lines.last(), QStringLiteral("❌ Error saving user data: Server down."));
    EXPECT_EQ(r.vm.errorMessage(), QStringLiteral("Failed to save user data: Server down."));
}

TEST(RegisterViewModel, TermsSheetOpensTheTermsSiteAtItsLicenceSection)
{
    Registration r;
    EXPECT_FALSE(r.vm.showLegalSheet());
    r.vm.openTerms();
    EXPECT_TRUE(r.vm.showLegalSheet());
    EXPECT_EQ(r.vm.legalSheetTitle(), QStringLiteral("Terms of Service"));
    EXPECT_EQ(r.vm.legalSheetUrl(), QUrl(QStringLiteral("http://127.0.0.1:8787/terms#eula")));
    r.vm.closeTerms();
    EXPECT_FALSE(r.vm.showLegalSheet());
}
