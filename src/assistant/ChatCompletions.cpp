#include "assistant/ChatCompletions.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora::chat_completions {

namespace {

QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString compactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers as plain decimal (a size in bytes must not turn into 1.2e+06).
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    default:
        return compactJson(value);
    }
}

QString shortened(const QByteArray& raw)
{
    QString text = QString::fromUtf8(raw).simplified();
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("…");
    return text;
}

} // namespace

QByteArray toolSchema(const Tool& tool)
{
    QByteArray properties;
    QByteArray required;
    for (const ToolArgumentProperty& p : tool.argumentProperties()) {
        if (!properties.isEmpty()) {
            properties += ',';
            required += ',';
        }
        properties += jsonString(p.name) + ":{\"type\":\"string\",\"description\":" + jsonString(p.description) + '}';
        required += jsonString(p.name);
    }
    return "{\"type\":\"function\",\"function\":{\"name\":" + jsonString(tool.name())
           + ",\"description\":" + jsonString(tool.description())
           + ",\"parameters\":{\"type\":\"object\",\"properties\":{" + properties + "},\"required\":[" + required
           + "]}}}";
}

QByteArray requestBody(const QString& model, const QJsonArray& messages,
                       const std::vector<std::shared_ptr<const Tool>>& tools)
{
    QByteArray body = "{\"model\":" + jsonString(model)
                      + ",\"messages\":" + QJsonDocument(messages).toJson(QJsonDocument::Compact);
    if (!tools.empty()) {
        body += ",\"tools\":[";
        bool first = true;
        for (const auto& tool : tools) {
            if (!first)
                body += ',';
            first = false;
            body += toolSchema(*tool);
        }
        body += ']';
    }
    body += ",\"stream\":false}";
    return body;
}

Completion parseCompletion(const QByteArray& body, const QString& callIdPrefix)
{
    Completion out;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = QStringLiteral("The model server sent an answer that is not JSON: %1").arg(shortened(body));
        return out;
    }
    const QJsonObject root = doc.object();
    if (root.contains(QLatin1String("error"))) {
        out.error = QStringLiteral("The model server reported an error: %1").arg(serverErrorMessage(body));
        return out;
    }
    const QJsonArray choices = root.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty() || !choices.first().toObject().value(QLatin1String("message")).isObject()) {
        out.error = QStringLiteral("The model server sent an answer without a message.");
        return out;
    }
    const QJsonObject message = choices.first().toObject().value(QLatin1String("message")).toObject();
    const QJsonValue content = message.value(QLatin1String("content"));
    out.content = content.isString() ? content.toString() : QString();

    QJsonArray keptCalls;
    const QJsonArray calls = message.value(QLatin1String("tool_calls")).toArray();
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QJsonObject call = calls.at(i).toObject();
        const QJsonObject function = call.value(QLatin1String("function")).toObject();
        ToolCall toolCall;
        toolCall.id = call.value(QLatin1String("id")).toString();
        if (toolCall.id.isEmpty())
            toolCall.id = callIdPrefix + QString::number(i);
        toolCall.name = function.value(QLatin1String("name")).toString();
        toolCall.arguments = function.value(QLatin1String("arguments"));
        if (toolCall.name.isEmpty()) {
            out.error = QStringLiteral("The model server sent a tool call without a tool name.");
            return out;
        }
        // Servers differ in whether arguments travel as text or as an object; send them back as
        // text, which every server accepts.
        const QString argumentsText =
            toolCall.arguments.isString() ? toolCall.arguments.toString() : compactJson(toolCall.arguments);
        keptCalls.append(QJsonObject{
            {QStringLiteral("id"), toolCall.id},
            {QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("function"),
             QJsonObject{{QStringLiteral("name"), toolCall.name}, {QStringLiteral("arguments"), argumentsText}}},
        });
        out.toolCalls << toolCall;
    }

    QJsonObject kept{{QStringLiteral("role"), QStringLiteral("assistant")},
                     {QStringLiteral("content"), out.content}};
    if (!keptCalls.isEmpty())
        kept.insert(QStringLiteral("tool_calls"), keptCalls);
    out.assistantMessage = kept;

    if (out.toolCalls.isEmpty() && out.content.trimmed().isEmpty())
        out.error = QStringLiteral("The model returned an empty answer.");
    return out;
}

DecodedArguments decodeArguments(const Tool& tool, const QJsonValue& raw)
{
    DecodedArguments out;
    QJsonObject object;
    if (raw.isObject()) {
        object = raw.toObject();
    } else if (raw.isString()) {
        const QString text = raw.toString();
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            out.error = QStringLiteral("The model called the tool \"%1\" with arguments that are not a JSON object: %2")
                            .arg(tool.name(), shortened(text.toUtf8()));
            return out;
        }
        object = doc.object();
    } else if (raw.isUndefined() || raw.isNull()) {
        object = QJsonObject();
    } else {
        out.error = QStringLiteral("The model called the tool \"%1\" with arguments that are not a JSON object.")
                        .arg(tool.name());
        return out;
    }

    QHash<QString, QString> values;
    for (const ToolArgumentProperty& p : tool.argumentProperties()) {
        const QJsonValue value = object.value(p.name);
        if (value.isUndefined() || value.isNull()) {
            out.error = QStringLiteral("The model called the tool \"%1\" without the argument \"%2\".")
                            .arg(tool.name(), p.name);
            return out;
        }
        values.insert(p.name, textOf(value));
    }
    out.arguments = ToolArguments(std::move(values));
    return out;
}

QStringList parseModelList(const QByteArray& body)
{
    QStringList ids;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    for (const QJsonValue& entry : root.value(QLatin1String("data")).toArray()) {
        const QString id = entry.toObject().value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids << id;
    }
    if (ids.isEmpty()) {
        for (const QJsonValue& entry : root.value(QLatin1String("models")).toArray()) {
            const QJsonObject o = entry.toObject();
            QString id = o.value(QLatin1String("model")).toString();
            if (id.isEmpty())
                id = o.value(QLatin1String("name")).toString();
            if (!id.isEmpty())
                ids << id;
        }
    }
    return ids;
}

QString serverErrorMessage(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject root = doc.object();
        const QJsonValue error = root.value(QLatin1String("error"));
        if (error.isObject()) {
            const QString message = error.toObject().value(QLatin1String("message")).toString();
            if (!message.isEmpty())
                return message;
        }
        if (error.isString() && !error.toString().isEmpty())
            return error.toString();
        const QString message = root.value(QLatin1String("message")).toString();
        if (!message.isEmpty())
            return message;
    }
    return shortened(body);
}

} // namespace velmora::chat_completions
