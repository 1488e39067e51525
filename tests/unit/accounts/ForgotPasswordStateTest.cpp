#include "FakeBackend.h"
#include "accounts/ForgotPasswordState.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeBackend;

TEST(ForgotPassword, EmptyAddressIsRefusedAtOnceButSpacesAreSent)
{
    FakeBackend backend;
    ForgotPasswordState state(&backend);
    state.sendResetLink();
    EXPECT_EQ(state.message(), QStringLiteral("Please enter your email address"));
    EXPECT_FALSE(state.isSuccess());
    EXPECT_FALSE(state.isLoading());
    EXPECT_TRUE(backend.history.isEmpty());

    state.setResetEmail(QStringLiteral(" "));
    state.sendResetLink();
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.message().isEmpty());
    ASSERT_EQ(backend.pending.front().args.value("email").toString(), QStringLiteral(" "));
    backend.finish("sendPasswordReset", {}, FakeBackend::error("The email address is badly formatted."));
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.isSuccess());
    EXPECT_EQ(state.message(), QStringLiteral("The email address is badly formatted."));
}

TEST(ForgotPassword, SuccessShowsTheMessageAndDismissesAfterThreeSeconds)
{
    FakeBackend backend;
    ForgotPasswordState state(&backend);
    QSignalSpy dismissed(&state, &ForgotPasswordState::dismissRequested);
    state.setResetEmail(QStringLiteral("ada@example.org"));
    state.sendResetLink();
    backend.finish("sendPasswordReset");
    EXPECT_TRUE(state.isSuccess());
    EXPECT_EQ(state.message(), QStringLiteral("Password reset email sent. Check your inbox."));
    QTest::qWait(2500);
    EXPECT_EQ(dismissed.count(), 0) << "not before 3.0 s";
    EXPECT_TRUE(dismissed.wait(2000));
}

TEST(ForgotPassword, LateCompletionAfterCancelChangesNothing)
{
    FakeBackend backend;
    ForgotPasswordState state(&backend);
    QSignalSpy dismissed(&state, &ForgotPasswordState::dismissRequested);
    state.setResetEmail(QStringLiteral("ada@example.org"));
    state.sendResetLink();
    state.cancel();
    backend.finish("sendPasswordReset");
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.message().isEmpty());
    EXPECT_FALSE(dismissed.wait(3500));
}
