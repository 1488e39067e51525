#include "assistant/ChatCompletions.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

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
                       const std::vector<std::shared_ptr<const Tool>>& tools, bool stream)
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
    body += stream ? ",\"stream\":true}" : ",\"stream\":false}";
    return body;
}

Completion parseCompletion(const QByteArray& body, const QString& callIdPrefix, bool textualToolCalls)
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
    const QJsonObject choice = choices.first().toObject();
    return completionFromMessage(choice.value(QLatin1String("message")).toObject(),
                                 choice.value(QLatin1String("finish_reason")).toString(), callIdPrefix,
                                 textualToolCalls);
}

Completion completionFromMessage(const QJsonObject& message, const QString& finishReason,
                                 const QString& callIdPrefix, bool textualToolCalls)
{
    Completion out;
    const QJsonValue content = message.value(QLatin1String("content"));
    const QString rawContent = content.isString() ? content.toString() : QString();
    QString visible = withoutReasoning(rawContent);
    out.cutShort = finishReason == QLatin1String("length");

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
        out.toolCalls << toolCall;
    }
    if (out.toolCalls.isEmpty() && textualToolCalls) {
        QString rest;
        QList<ToolCall> written = extractTextualToolCalls(visible, &rest);
        if (!written.isEmpty()) {
            for (qsizetype i = 0; i < written.size(); ++i)
                written[i].id = callIdPrefix + QString::number(i);
            out.toolCalls = written;
            visible = rest;
        }
    }
    out.content = visible.trimmed();

    QJsonArray keptCalls;
    for (const ToolCall& toolCall : out.toolCalls) {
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
    }

    // Reasoning stays out of the transcript: the model does not need its old thoughts, and some
    // servers reject the field on the way back.
    QJsonObject kept{{QStringLiteral("role"), QStringLiteral("assistant")},
                     {QStringLiteral("content"), out.content}};
    if (!keptCalls.isEmpty())
        kept.insert(QStringLiteral("tool_calls"), keptCalls);
    out.assistantMessage = kept;

    if (out.toolCalls.isEmpty() && out.content.isEmpty()) {
        QString reasoning = message.value(QLatin1String("reasoning_content")).toString();
        if (reasoning.isEmpty())
            reasoning = message.value(QLatin1String("reasoning")).toString();
        const bool thought = !reasoning.trimmed().isEmpty() || rawContent.contains(QLatin1String("<think>"))
                             || rawContent.contains(QLatin1String("</think>"));
        if (thought && out.cutShort)
            out.error = QStringLiteral("The model reached its length limit while still thinking, before it wrote an "
                                       "answer. Ask again, perhaps more narrowly.");
        else if (thought)
            out.error = QStringLiteral("The model only thought about the question and wrote no answer. Ask again.");
        else
            out.error = QStringLiteral("The model returned an empty answer.");
    }
    return out;
}

QString withoutReasoning(const QString& text)
{
    static const QString open = QStringLiteral("<think>");
    static const QString close = QStringLiteral("</think>");
    QString out;
    qsizetype pos = 0;
    const qsizetype firstOpen = text.indexOf(open);
    const qsizetype firstClose = text.indexOf(close);
    // Some templates open the thinking block in the prompt, so only its end reaches the answer.
    if (firstClose >= 0 && (firstOpen < 0 || firstClose < firstOpen))
        pos = firstClose + close.size();
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(open, pos);
        if (start < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, start - pos);
        const qsizetype end = text.indexOf(close, start + open.size());
        if (end < 0)
            break; // still thinking (or cut off while thinking)
        pos = end + close.size();
    }
    return out;
}

namespace {

// {"name":…,"arguments"|"parameters":…} or {"type":"function","function":{…}}. A bare object
// must carry its arguments to count; inside <tool_call> the name is enough.
std::optional<ToolCall> callFromObject(const QJsonObject& object, bool argumentsRequired)
{
    QJsonObject function = object;
    if (object.value(QLatin1String("function")).isObject())
        function = object.value(QLatin1String("function")).toObject();
    const QJsonValue name = function.value(QLatin1String("name"));
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return std::nullopt;
    QJsonValue arguments = function.value(QLatin1String("arguments"));
    if (arguments.isUndefined())
        arguments = function.value(QLatin1String("parameters"));
    if (arguments.isUndefined()) {
        if (argumentsRequired)
            return std::nullopt;
        arguments = QJsonObject();
    }
    if (!arguments.isObject() && !arguments.isString())
        return std::nullopt;
    if (function.size() > 4)
        return std::nullopt; // an object with many fields is data, not a call
    ToolCall call;
    call.name = name.toString().trimmed();
    call.arguments = arguments;
    return call;
}

// The text inside a ```json fence, or the text itself.
QString unfenced(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("```"))) {
        const qsizetype lineEnd = t.indexOf(QLatin1Char('\n'));
        if (lineEnd < 0 || !t.endsWith(QLatin1String("```")))
            return t;
        t = t.mid(lineEnd + 1, t.size() - lineEnd - 1 - 3).trimmed();
    }
    return t;
}

QList<ToolCall> callsFromJsonText(const QString& text, bool argumentsRequired)
{
    QList<ToolCall> calls;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (doc.isObject()) {
        if (auto call = callFromObject(doc.object(), argumentsRequired))
            calls << *call;
        return calls;
    }
    for (const QJsonValue& entry : doc.array()) {
        auto call = callFromObject(entry.toObject(), argumentsRequired);
        if (!call)
            return {};
        calls << *call;
    }
    return calls;
}

} // namespace

QList<ToolCall> extractTextualToolCalls(const QString& text, QString* rest)
{
    static const QString open = QStringLiteral("<tool_call>");
    static const QString close = QStringLiteral("</tool_call>");
    static const QString mistral = QStringLiteral("[TOOL_CALLS]");
    QList<ToolCall> calls;
    QString remaining;

    if (text.contains(open)) {
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype start = text.indexOf(open, pos);
            if (start < 0) {
                remaining += text.mid(pos);
                break;
            }
            remaining += text.mid(pos, start - pos);
            const qsizetype end = text.indexOf(close, start + open.size());
            const QString inner =
                unfenced(text.mid(start + open.size(), (end < 0 ? text.size() : end) - start - open.size()));
            QList<ToolCall> found = callsFromJsonText(inner, false);
            if (found.isEmpty()) {
                // Meant as a call but not readable: the session answers it with an error the model
                // can correct.
                ToolCall broken;
                broken.arguments = inner;
                found << broken;
            }
            calls << found;
            pos = end < 0 ? text.size() : end + close.size();
        }
    } else {
        QString candidate = text.trimmed();
        const bool tagged = candidate.startsWith(mistral);
        if (tagged)
            candidate = candidate.mid(mistral.size());
        candidate = unfenced(candidate);
        if (candidate.startsWith(QLatin1Char('{')) || candidate.startsWith(QLatin1Char('[')))
            calls = callsFromJsonText(candidate, !tagged);
    }
    if (rest)
        *rest = calls.isEmpty() ? text : remaining.trimmed();
    return calls;
}

namespace {
// Whether `text` ends with the beginning of `tag` (so the tag may be completed by the next piece).
bool endsWithPrefixOf(const QString& text, const QString& tag)
{
    for (qsizetype n = std::min(text.size(), tag.size() - 1); n > 0; --n) {
        if (text.endsWith(QStringView(tag).left(n)))
            return true;
    }
    return false;
}
} // namespace

bool StreamAssembler::feed(const QByteArray& bytes)
{
    if (!m_sawEvents)
        m_raw += bytes;
    m_pending += bytes;
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith("data:"))
            continue;
        const QByteArray data = line.mid(5).trimmed();
        if (!m_sawEvents) {
            m_sawEvents = true;
            m_raw.clear();
        }
        if (data == "[DONE]") {
            m_sawDone = true;
            continue;
        }
        if (data.isEmpty())
            continue;
        handleEvent(data);
    }
    return m_error.isEmpty();
}

void StreamAssembler::handleEvent(const QByteArray& data)
{
    const QJsonObject event = QJsonDocument::fromJson(data).object();
    if (event.contains(QLatin1String("error"))) {
        m_error = QStringLiteral("The model server reported an error: %1").arg(serverErrorMessage(data));
        return;
    }
    const QJsonObject choice = event.value(QLatin1String("choices")).toArray().at(0).toObject();
    const QJsonObject delta = choice.value(QLatin1String("delta")).toObject();
    m_content += delta.value(QLatin1String("content")).toString();
    m_reasoning += delta.value(QLatin1String("reasoning_content")).toString();
    m_reasoning += delta.value(QLatin1String("reasoning")).toString();
    const QJsonArray calls = delta.value(QLatin1String("tool_calls")).toArray();
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QJsonObject piece = calls.at(i).toObject();
        const int index = piece.contains(QLatin1String("index")) ? piece.value(QLatin1String("index")).toInt()
                                                                  : static_cast<int>(i);
        PartialCall& call = m_calls[index];
        const QString id = piece.value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            call.id = id;
        const QJsonObject function = piece.value(QLatin1String("function")).toObject();
        const QString name = function.value(QLatin1String("name")).toString();
        if (!name.isEmpty() && call.name.isEmpty())
            call.name = name;
        const QJsonValue arguments = function.value(QLatin1String("arguments"));
        if (arguments.isString())
            call.arguments += arguments.toString();
        else if (arguments.isObject())
            call.arguments = compactJson(arguments);
    }
    const QJsonValue finish = choice.value(QLatin1String("finish_reason"));
    if (finish.isString() && !finish.toString().isEmpty())
        m_finishReason = finish.toString();
}

QString StreamAssembler::visibleText(bool textualToolCalls) const
{
    QString text = withoutReasoning(m_content);
    for (const QString& tag : {QStringLiteral("<think>"), QStringLiteral("<tool_call>"), QStringLiteral("[TOOL_CALLS]")}) {
        if (endsWithPrefixOf(text, tag)) {
            const qsizetype cut = text.lastIndexOf(tag.at(0));
            text.truncate(cut);
        }
    }
    if (textualToolCalls) {
        for (const QString& tag : {QStringLiteral("<tool_call>"), QStringLiteral("[TOOL_CALLS]")}) {
            const qsizetype at = text.indexOf(tag);
            if (at >= 0)
                text.truncate(at);
        }
        const QString start = text.trimmed();
        const QString fence = QStringLiteral("```json");
        if (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('['))
            || start.startsWith(fence) || (!start.isEmpty() && fence.startsWith(start)))
            return {};
    }
    return text.trimmed();
}

Completion StreamAssembler::finish(const QString& callIdPrefix, bool textualToolCalls) const
{
    if (!m_sawEvents)
        return parseCompletion(m_raw, callIdPrefix, textualToolCalls);
    if (!m_error.isEmpty()) {
        Completion out;
        out.error = m_error;
        return out;
    }
    QJsonArray calls;
    for (const auto& [index, call] : m_calls) {
        calls.append(QJsonObject{
            {QStringLiteral("id"), call.id},
            {QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("function"),
             QJsonObject{{QStringLiteral("name"), call.name}, {QStringLiteral("arguments"), call.arguments}}},
        });
    }
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                        {QStringLiteral("content"), m_content},
                        {QStringLiteral("reasoning_content"), m_reasoning}};
    if (!calls.isEmpty())
        message.insert(QStringLiteral("tool_calls"), calls);
    if (!complete()) {
        // Whatever arrived is kept for the user, but it is not an answer to act on: a tool call
        // may be half sent, and the text may stop mid-sentence.
        Completion out;
        out.brokenOff = true;
        out.content = visibleText(true);
        out.error = QStringLiteral("The model server stopped sending the answer before it was finished.");
        return out;
    }
    return completionFromMessage(message, m_finishReason, callIdPrefix, textualToolCalls);
}

bool refusesTools(const QString& serverMessage)
{
    const QString m = serverMessage.toLower();
    return m.contains(QLatin1String("does not support tool")) || m.contains(QLatin1String("requires --jinja"))
           || m.contains(QLatin1String("unsupported param: tools"))
           || m.contains(QLatin1String("enable-auto-tool-choice"))
           || m.contains(QLatin1String("tools are not supported"));
}

bool refusesStreaming(const QString& serverMessage)
{
    const QString m = serverMessage.toLower();
    return m.contains(QLatin1String("stream"))
           && (m.contains(QLatin1String("cannot")) || m.contains(QLatin1String("not support"))
               || m.contains(QLatin1String("unsupported")) || m.contains(QLatin1String("not allowed")));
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
            out.missingProperty = true;
            return out;
        }
        values.insert(p.name, textOf(value));
    }
    out.arguments = ToolArguments(std::move(values));
    return out;
}

std::optional<QList<ModelEntry>> parseModelListing(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue data = root.value(QLatin1String("data"));
    QList<ModelEntry> models;
    // Ollama with nothing pulled answers {"object":"list","data":null}.
    if (data.isNull() && root.value(QLatin1String("object")).toString() == QLatin1String("list"))
        return models;
    if (!data.isArray())
        return std::nullopt;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject o = entry.toObject();
        const QString id = o.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return std::nullopt;
        const QJsonValue status = o.value(QLatin1String("status"));
        models << ModelEntry{id, o.value(QLatin1String("owned_by")).toString(),
                             status.isObject() ? status.toObject().value(QLatin1String("value")).toString()
                                               : QString()};
    }
    return models;
}

bool looksLikeNonChatModel(const QString& modelId)
{
    if (looksLikeEmbeddingModel(modelId))
        return true;
    const QString name = modelId.toLower().section(QLatin1Char('/'), -1).section(QLatin1Char(':'), 0, 0);
    static const char* const speechOrImage[] = {"whisper", "stablediffusion", "stable-diffusion", "sdxl", "dall-e",
                                               "flux.", "flux-", "piper", "bark", "kokoro"};
    for (const char* marker : speechOrImage) {
        if (name.contains(QLatin1String(marker)))
            return true;
    }
    // tts-1, tts-1-hd, parler-tts, voice-en-us-amy-low-tts
    return name == QLatin1String("tts") || name.startsWith(QLatin1String("tts-")) || name.contains(QLatin1String("-tts"));
}

bool isModelDescription(const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (root.contains(QLatin1String("error")))
        return false;
    return root.contains(QLatin1String("capabilities")) || root.contains(QLatin1String("details"))
           || root.contains(QLatin1String("model_info")) || root.contains(QLatin1String("modelfile"));
}

std::optional<QHash<QString, LmStudioModel>> parseLmStudioModels(const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!data.isArray())
        return std::nullopt;
    QHash<QString, LmStudioModel> models;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject o = entry.toObject();
        const QString id = o.value(QLatin1String("id")).toString();
        // Only LM Studio's own listing tells a model's state.
        if (id.isEmpty() || !o.value(QLatin1String("state")).isString())
            return std::nullopt;
        LmStudioModel model;
        model.type = o.value(QLatin1String("type")).toString();
        model.loaded = o.value(QLatin1String("state")).toString() == QLatin1String("loaded");
        for (const QJsonValue& c : o.value(QLatin1String("capabilities")).toArray())
            model.toolUse |= c.toString() == QLatin1String("tool_use");
        models.insert(id, model);
    }
    return models;
}

std::optional<QStringList> parseRunningModels(const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonValue models = root.value(QLatin1String("models"));
    if (!models.isArray() && !models.isNull())
        return std::nullopt;
    if (models.isNull() && !root.contains(QLatin1String("models")))
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& entry : models.toArray()) {
        const QJsonObject o = entry.toObject();
        QString name = o.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = o.value(QLatin1String("model")).toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool isLoadingAnswer(int status, const QByteArray& body)
{
    return status == 503 && serverErrorMessage(body).contains(QLatin1String("loading"), Qt::CaseInsensitive);
}

bool looksLikeEmbeddingModel(const QString& modelId)
{
    // The model's own name: without the namespace ("library/", "hf.co/owner/") and the tag.
    QString name = modelId.toLower();
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char(':'), 0, 0);
    if (name.contains(QLatin1String("embed")) || name.contains(QLatin1String("minilm"))
        || name.contains(QLatin1String("rerank")) || name.startsWith(QLatin1String("paraphrase-")))
        return true;
    return name == QLatin1String("bge") || name.startsWith(QLatin1String("bge-")) || name.startsWith(QLatin1String("e5-"))
           || name.contains(QLatin1String("-e5-")) || name.startsWith(QLatin1String("gte-"));
}

QStringList parseCapabilities(const QByteArray& body)
{
    QStringList capabilities;
    for (const QJsonValue& c : QJsonDocument::fromJson(body).object().value(QLatin1String("capabilities")).toArray())
        capabilities << c.toString();
    return capabilities;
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
