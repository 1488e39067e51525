#include "accounts/Notice.h"

#include <gtest/gtest.h>

using velmora::Notice;

TEST(Notice, LearnMoreIsOfferedOnlyForALinkThatFormsAnAddress)
{
    const QList<std::pair<QString, bool>> cases{
        {"https://example.org/news", true},
        {"", false},
        {"not a link", false},
        {"http://", false},
        {"example.org", false},
    };
    for (const auto& [link, offered] : cases) {
        Notice n = Notice::fromDocument(QJsonObject{{"id", "n"}, {"link", link}});
        EXPECT_EQ(n.toVariantMap().value("linkIsValid").toBool(), offered) << link.toStdString();
    }
}
