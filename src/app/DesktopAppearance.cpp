#include "DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFont>
#include <QGuiApplication>

namespace velmora {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
int unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : 0;
}
} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::fontChanged, this, &DesktopAppearance::fontChanged);
    const QString forced = qEnvironmentVariable("VELMORA_COLOR_SCHEME").trimmed().toLower();
    if (forced == QLatin1String("dark") || forced == QLatin1String("light")) {
        m_scheme = forced;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings, QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // A short wait: with no portal the bus answers at once that the name has no owner.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_scheme = schemeForPortalValue(unwrap(reply.arguments().constFirst()));
    bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

QString DesktopAppearance::fontFamily() const
{
    return QGuiApplication::font().family();
}

qreal DesktopAppearance::fontPointSize() const
{
    const qreal size = QGuiApplication::font().pointSizeF();
    return size > 0 ? size : 10;
}

QString DesktopAppearance::schemeForPortalValue(int value)
{
    return value == 2 ? QStringLiteral("light") : QStringLiteral("dark");
}

void DesktopAppearance::setColorScheme(const QString& scheme)
{
    const QString s = scheme == QLatin1String("light") ? scheme : QStringLiteral("dark");
    if (s == m_scheme)
        return;
    m_scheme = s;
    emit colorSchemeChanged();
}

void DesktopAppearance::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == kAppearance && key == kColorScheme)
        setColorScheme(schemeForPortalValue(unwrap(value.variant())));
}

} // namespace velmora
