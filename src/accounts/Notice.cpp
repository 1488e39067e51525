/*
 * Reads a notice from a JSON document field by field and turns it back into a map for QML, adding
 * whether its link is usable.
 */
#include "accounts/Notice.h"

#include <QUrl>

namespace velmora {

namespace {
QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A number or null under a key reads as empty text, not as its printed value.
    return v.isString() ? v.toString() : QString();
}
} // namespace

Notice Notice::fromDocument(const QJsonObject& d)
{
    Notice n;
    n.id = text(d, "id");
    n.title = text(d, "title");
    n.message = text(d, "message");
    n.date = text(d, "date");
    n.link = text(d, "link");
    n.imageId = text(d, "imageId");
    const QJsonValue agree = d.value(QLatin1String("agree"));
    // Only a JSON true counts: the string "true" or the number 1 gives false.
    n.agree = agree.isBool() && agree.toBool();
    return n;
}

QVariantMap Notice::toVariantMap() const
{
    // "Learn More" is offered only for a link that forms a valid address.
    const QUrl url(link, QUrl::StrictMode);
    // Needs both a scheme and a host: a bare path, or a link with a scheme but no host, gives
    // false.
    const bool linkIsValid = !link.isEmpty() && url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
    return {{QStringLiteral("id"), id},           {QStringLiteral("title"), title},
            {QStringLiteral("message"), message}, {QStringLiteral("date"), date},
            {QStringLiteral("link"), link},       {QStringLiteral("imageId"), imageId},
            {QStringLiteral("agree"), agree},     {QStringLiteral("linkIsValid"), linkIsValid}};
}

} // namespace velmora
