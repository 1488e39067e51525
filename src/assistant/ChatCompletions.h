#pragma once

// The OpenAI-compatible chat-completions wire format, as pure functions: the request body with
// the tools' schemas, the answer's message or tool calls, the decoding of tool arguments, the
// model list and the servers' error texts. The session does the talking; this does the reading
// and writing, so each piece can be checked on its own.

#include "assistant/Tool.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::chat_completions {

// {"type":"function","function":{"name":…,"description":…,"parameters":{…}}} with the properties
// in the tool's declared order (a JSON object writer would sort them by name).
QByteArray toolSchema(const Tool& tool);

// The body of POST /v1/chat/completions. No generation options are set; "tools" is left out when
// there are none.
QByteArray requestBody(const QString& model, const QJsonArray& messages,
                       const std::vector<std::shared_ptr<const Tool>>& tools);

struct ToolCall {
    QString id;          // never empty: a missing id is replaced by a made-up one
    QString name;
    QJsonValue arguments; // a JSON text or an object, as the server sent it
};

struct Completion {
    QString error;                // set when the answer cannot be used
    QString content;              // the answer's text when there are no tool calls
    QList<ToolCall> toolCalls;
    QJsonObject assistantMessage; // the message to keep in the transcript (with the ids used)
};

// Reads the first choice of a chat-completions answer. `callIdPrefix` makes ids for calls that
// arrive without one, so their results can still be matched.
Completion parseCompletion(const QByteArray& body, const QString& callIdPrefix);

struct DecodedArguments {
    QString error;
    ToolArguments arguments;
};

// Decodes a call's arguments by the tool's property names. Accepts a JSON text or an object;
// numbers and booleans become their text, nested values their compact JSON. A property that is
// missing or null is an error.
DecodedArguments decodeArguments(const Tool& tool, const QJsonValue& raw);

// The model ids of GET /v1/models ({"data":[{"id":…}]}; also {"models":[{"name"|"model":…}]}).
QStringList parseModelList(const QByteArray& body);

// The message of an error answer ({"error":{"message":…}}, {"error":"…"}, {"message":…}), or a
// short piece of the raw text.
QString serverErrorMessage(const QByteArray& body);

} // namespace velmora::chat_completions
