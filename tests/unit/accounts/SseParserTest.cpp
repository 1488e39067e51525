#include "accounts/SseParser.h"

#include <gtest/gtest.h>

using velmora::SseEvent;
using velmora::SseParser;

TEST(SseParser, ReadsEventsAcrossChunkBoundariesAndLineEndings)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<SseEvent> expected;
    };
    const QList<Case> cases{
        {"one named event", {"event: notices\ndata: {\"notices\":[]}\n\n"}, {{"notices", "{\"notices\":[]}"}}},
        {"split mid-line", {"event: noti", "ces\ndata: {\"a\"", ":1}\n", "\n"}, {{"notices", "{\"a\":1}"}}},
        {"CRLF split between CR and LF", {"event: x\r", "\ndata: y\r\n\r", "\n"}, {{"x", "y"}}},
        {"heartbeat comment only", {": heartbeat\n\n"}, {}},
        {"unnamed event, two data lines", {"data: a\ndata:b\n\n"}, {{"message", "a\nb"}}},
        {"unfinished event is held back", {"event: x\ndata: y\n"}, {}},
        {"two events in one chunk",
         {"event: notices\ndata: 1\n\nevent: revoked\ndata: {\"message\":\"bye\"}\n\n"},
         {{"notices", "1"}, {"revoked", "{\"message\":\"bye\"}"}}},
    };
    for (const Case& c : cases) {
        SseParser parser;
        QList<SseEvent> got;
        for (const QByteArray& chunk : c.chunks)
            got += parser.feed(chunk);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(SseParser, RemembersTheRetryDelayAndIgnoresABadOne)
{
    SseParser parser;
    EXPECT_FALSE(parser.retryMs().has_value());
    parser.feed("retry: 3000\n\n");
    EXPECT_EQ(parser.retryMs(), 3000);
    parser.feed("retry: soon\n\n");
    EXPECT_EQ(parser.retryMs(), 3000);
}
