/*
 * Tests the cleaning assistant: the file chat and the general-scan chat build model instructions
 * and a greeting from cleanable items, and the analyze_file_safety tool reports on a path on disk.
 * Instruction texts are compared either whole or line by line, with sizes shown in decimal units
 * (30,000 bytes reads as 30 KB, 120,000,000 as 120 MB). The last test makes a full tool round trip
 * through the scripted server: a queued tool call, then an answer that quotes the tool's result.
 * It also inspects the tool schema carried by the first completion request.
 */
#include "ScriptedModelServer.h"
#include "cleaning/FileAnalysisTool.h"
#include "cleaning/FileChatViewModel.h"
#include "cleaning/GeneralScanChatViewModel.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;

namespace {

// Converts the Qt path string through std::filesystem::path; the duplicate flag is false unless
// asked for.
CleanableItem item(const QString& path, std::int64_t size, CleanCategory category, bool duplicate = false)
{
    CleanableItem i;
    i.path = std::filesystem::path(path.toStdString());
    i.size = size;
    i.category = category;
    i.isDuplicate = duplicate;
    return i;
}

// Splits on '\n' so a test can look for whole lines anywhere in the text; an empty text gives one
// empty string.
QStringList lines(const QString& text)
{
    return text.split('\n');
}

} // namespace

TEST(FileChat, InstructionsAndGreetingCarryTheItemsFacts)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    FileChatViewModel chat;
    // The expected text takes the name from the last path component and the extension from
    // "cache.db"; 1,234,567 bytes is shown as "1.2 MB".
    chat.setUpChat(item("/home/ann/Library/Caches/com.example.app/cache.db", 1'234'567, CleanCategory::systemCache));

    ASSERT_NE(chat.session(), nullptr);
    EXPECT_EQ(chat.session()->instructions().toStdString(),
              "You are an expert Linux system cleaner assistant discussing a specific file with the user.\n"
              "\n"
              "Current file being discussed:\n"
              "- Name: cache.db\n"
              "- Path: /home/ann/Library/Caches/com.example.app/cache.db\n"
              "- Category: System Cache\n"
              "- Size: 1.2 MB\n"
              "- Extension: db\n"
              "\n"
              "You can use the analyze_file_safety tool if you need additional file system information.\n"
              "Help the user understand this file, answer their questions, and advise on whether it's safe to delete.\n"
              "Be conversational, helpful, and thorough in your explanations.");
    ASSERT_EQ(chat.messages().size(), 1);
    EXPECT_EQ(chat.messages()[0].role, QString("Assistant"));
    EXPECT_EQ(chat.messages()[0].content.toStdString(),
              "Hi! I'm analyzing **cache.db**. What would you like to know about this system cache item? I can "
              "explain what it does, whether it's safe to delete, or answer any other questions you have.");
    // The file chat attaches exactly one tool, the one the instructions mention by name.
    ASSERT_EQ(chat.session()->tools().size(), 1u);
    EXPECT_EQ(chat.session()->tools()[0]->name(), QString("analyze_file_safety"));
}

// The extension is the part after the last dot, so "archive.tar.gz" gives gz; a name with no dot,
// or only a leading dot as in ".hidden", gives none. The greeting shows the category name in lower
// case, for example "user cache".
TEST(FileChat, ExtensionLineAndCategoryNameInTheGreeting)
{
    const struct {
        const char* path;
        CleanCategory category;
        const char* extensionLine;
        const char* greetingPart;
    } cases[] = {
        {"/home/ann/Downloads/archive.tar.gz", CleanCategory::downloads, "- Extension: gz", "this downloads item?"},
        {"/home/ann/Library/Logs/README", CleanCategory::logs, "- Extension: none", "this logs item?"},
        {"/home/ann/.Trash/.hidden", CleanCategory::trash, "- Extension: none", "this trash item?"},
        {"/home/ann/Library/Developer/Xcode/DerivedData/App-abc", CleanCategory::xcode, "- Extension: none",
         "this xcode item?"},
        {"/home/ann/Library/Application Support/Old.app", CleanCategory::userCache, "- Extension: app",
         "this user cache item?"},
    };
    for (const auto& c : cases) {
        FileChatViewModel chat;
        // Only setup runs here, with no model environment, because just the instructions and the
        // greeting are checked.
        chat.setUpChat(item(c.path, 5000, c.category));
        EXPECT_TRUE(lines(chat.session()->instructions()).contains(c.extensionLine)) << c.path;
        EXPECT_TRUE(chat.messages()[0].content.contains(c.greetingPart)) << c.path;
    }
}

TEST(GeneralScanChat, InstructionsCarryTotalsBreakdownAndLargestItems)
{
    // Per category, counts and sizes are summed: the two system caches give 120,000,000 + 30,000
    // bytes, shown as "120 MB". The duplicate count is the number of items with isDuplicate set,
    // which is 2 here.
    GeneralScanChatViewModel chat;
    const std::vector<CleanableItem> items{
        item("/h/Downloads/movie.mp4", 2'500'000'000, CleanCategory::downloads),
        item("/h/Library/Caches/big.cache", 120'000'000, CleanCategory::systemCache, true),
        item("/h/Library/Caches/small.cache", 30'000, CleanCategory::systemCache, true),
    };
    // The total passed in, 2,620,030,000 bytes, equals the sum of the three sizes and reads "2.62
    // GB"; the largest-items list runs from the biggest item down.
    chat.setUpChat(ScanType::quickClean, items, 2'620'030'000);
    EXPECT_EQ(chat.session()->instructions().toStdString(),
              "You are an expert Linux system cleaner assistant. The user has just run a \"Quick Clean\" scan and you "
              "are here to discuss ALL of the results with them.\n"
              "\n"
              "Scan type: Quick Clean\n"
              "Scan description: Caches, logs, and trash - safe to delete\n"
              "Total items found: 3\n"
              "Total reclaimable space: 2.62 GB\n"
              "Duplicate items found: 2\n"
              "\n"
              "Category breakdown:\n"
              "  • Downloads: 1 items, 2.5 GB\n"
              "  • System Cache: 2 items, 120 MB\n"
              "\n"
              "Top 3 largest items:\n"
              "  - movie.mp4 [Downloads] 2.5 GB — /h/Downloads/movie.mp4\n"
              "  - big.cache [System Cache] 120 MB — /h/Library/Caches/big.cache\n"
              "  - small.cache [System Cache] 30 KB — /h/Library/Caches/small.cache\n"
              "\n"
              "Your role:\n"
              "- Help the user understand what was found in this scan overall.\n"
              "- Advise on which categories or items are safe to delete.\n"
              "- Answer questions about specific files or categories they mention.\n"
              "- Give general cleanup recommendations based on the scan results.\n"
              "- You can use the analyze_file_safety tool for deeper analysis of specific files the user asks about.\n"
              "Be conversational, thorough, and practical.");
    ASSERT_EQ(chat.messages().size(), 1);
    EXPECT_EQ(chat.messages()[0].content.toStdString(),
              "Hi! I've reviewed the **Quick Clean** scan results. Found **3 items** totalling **2.62 GB** of "
              "reclaimable space across 2 categories. What would you like to know? I can walk you through what's "
              "safe to delete, explain specific categories, or help you prioritise what to clean first.");
}

TEST(GeneralScanChat, LargestItemsStopAtTwentyAndAnEmptyResultStillReads)
{
    std::vector<CleanableItem> many;
    // Sizes fall from 100,000 for log0 to 99,976 for log24, so log0 through log19 are the twenty
    // largest. Their sum is 2,500,000 − 300 = 2,499,700 bytes, shown as "2.5 MB".
    for (int i = 0; i < 25; ++i)
        many.push_back(item(QStringLiteral("/h/Library/Logs/log%1.txt").arg(i), 100'000 - i, CleanCategory::logs));
    GeneralScanChatViewModel chat;
    chat.setUpChat(ScanType::all, many, 2'499'700);
    const QStringList text = lines(chat.session()->instructions());
    EXPECT_TRUE(text.contains("Top 20 largest items:"));
    EXPECT_EQ(text.filter(QRegularExpression("^  - log\\d+\\.txt \\[Logs\\]")).size(), 20);
    // log19 holds 99,981 bytes, which rounds to "100 KB".
    EXPECT_TRUE(text.contains("  - log19.txt [Logs] 100 KB — /h/Library/Logs/log19.txt"));
    EXPECT_TRUE(text.filter("log20.txt").isEmpty());
    EXPECT_TRUE(text.contains("  • Logs: 25 items, 2.5 MB"));

    // Setting up again on the same object replaces the instructions and the messages. With no
    // items, the breakdown and the list are left as blank lines, and sizes read "0 bytes".
    chat.setUpChat(ScanType::duplicates, {}, 0);
    const QString empty = chat.session()->instructions();
    EXPECT_TRUE(empty.contains("Total items found: 0\nTotal reclaimable space: 0 bytes\nDuplicate items found: 0\n"
                               "\nCategory breakdown:\n\n\nTop 0 largest items:\n\n\nYour role:"))
        << empty.toStdString();
    ASSERT_EQ(chat.messages().size(), 1);
    EXPECT_TRUE(chat.messages()[0].content.startsWith(
        "Hi! I've reviewed the **Duplicate Files** scan results. Found **0 items** totalling **0 bytes** of "
        "reclaimable space across 0 categories."))
        << chat.messages()[0].content.toStdString();
}

// The report must hold exactly the expected lines; both lists are sorted first, so the line order
// is free. exists and isDirectory come from disk, while size echoes the sizeBytes argument rather
// than the real file size. Category facts are added only for an exact, case-sensitive category
// name.
TEST(FileAnalysisTool, ReportsWhatIsOnDiskAndTheCategoryFactsWhenTheCategoryMatches)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir("Caches"));
    // A one-byte file, so the path exists but is not a directory.
    QFile file(home.filePath("app.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    const struct {
        const char* label;
        QString path;
        const char* category;
        QStringList expected;
    } cases[] = {
        {"folder, known category", home.filePath("Caches"), "System Cache",
         {"exists: true", "isDirectory: true", "category: System Cache", "size: 1234",
          "typicalContent: Application cache files, temporary data", "regeneration: Automatically recreated by apps",
          "safety: Generally safe to delete"}},
        {"file", home.filePath("app.log"), "Logs",
         {"exists: true", "isDirectory: false", "category: Logs", "size: 1234",
          "typicalContent: Log files and log folders of applications in your home folder",
          "regeneration: New logs created automatically",
          "safety: Safe to delete"}},
        {"missing path keeps the facts", home.filePath("gone"), "Xcode",
         {"exists: false", "isDirectory: false", "category: Xcode", "size: 1234",
          "typicalContent: Build artifacts, device support, archives",
          "regeneration: DerivedData rebuilds automatically, Archives do not",
          "safety: DerivedData safe, Archives keep if distributing apps"}},
        {"unknown category text", home.filePath("Caches"), "system cache",
         {"exists: true", "isDirectory: true", "category: system cache", "size: 1234"}},
    };
    FileAnalysisTool tool;
    for (const auto& c : cases) {
        // fileName and fileExtension are passed as "n" and "e", and no expected line contains
        // them.
        const QString report = tool.call(ToolArguments({{"fileName", "n"},
                                                         {"filePath", c.path},
                                                         {"category", c.category},
                                                         {"sizeBytes", "1234"},
                                                         {"fileExtension", "e"}}));
        QStringList got = lines(report);
        QStringList want = c.expected;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.label << "\n" << report.toStdString();
    }
}

TEST(FileAnalysisTool, ModelCallsTheToolAndGetsItsReport)
{
    QTemporaryDir home;
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    FileChatViewModel chat;
    // The chat's own item path is never created; the tool call below names the temporary directory
    // itself, so the report says it exists and is a directory.
    chat.setUpChat(item(home.path() + "/Library/Logs/app.log", 42, CleanCategory::logs));
    // Both replies are queued before send: the first makes the model call the tool, the second
    // answers with the given prefix followed by the tool's result.
    server.enqueue(ScriptedModelServer::toolCall(
        "analyze_file_safety",
        QJsonObject{{"fileName", "app.log"}, {"filePath", home.path()}, {"category", "Logs"}, {"sizeBytes", 42},
                    {"fileExtension", "log"}}));
    server.enqueue(ScriptedModelServer::answerQuotingToolResult("Here is what I found:\n"));
    // sizeBytes travels as a JSON number 42 and comes back as the line "size: 42".
    chat.setUserInput("Is it safe?");
    chat.send();
    // The tool exchange adds no rows: the visible list is the greeting, the user's question and
    // the final answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.messages().size() == 3; }, 10000));
    const QString answer = chat.messages()[2].content;
    EXPECT_TRUE(answer.startsWith("Here is what I found:\n")) << answer.toStdString();
    for (const char* line : {"exists: true", "isDirectory: true", "size: 42", "safety: Safe to delete"})
        EXPECT_TRUE(lines(answer).contains(line)) << line << "\n" << answer.toStdString();

    // The tool as the model sees it: the five properties in order, all required.
    const QJsonObject function =
        server.completionRequests()[0].body.value("tools").toArray()[0].toObject().value("function").toObject();
    EXPECT_EQ(function.value("description").toString(),
              QString("Analyze a file or directory to determine if it's safe to delete, providing detailed "
                      "explanation and safety rating."));
    EXPECT_EQ(function.value("parameters").toObject().value("required").toArray(),
              (QJsonArray{"fileName", "filePath", "category", "sizeBytes", "fileExtension"}));
    EXPECT_EQ(function.value("parameters").toObject().value("properties").toObject().value("category").toObject()
                  .value("description").toString(),
              QString("The category of the file (System Cache, User Cache, Logs, Trash, Downloads, or Xcode)"));
}
