#pragma once

// The desktop's appearance preference as the freedesktop settings portal publishes it
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light),
// followed while the app runs. VELMORA_COLOR_SCHEME=dark|light overrides it.

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class DesktopAppearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "dark" or "light": what the window draws.
    Q_PROPERTY(QString colorScheme READ colorScheme WRITE setColorScheme NOTIFY colorSchemeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY colorSchemeChanged)
    // The desktop's interface font: its family and its size in points (the desktop's text
    // scaling shows in the points and in the font resolution Qt applies to them).
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontChanged)
    Q_PROPERTY(qreal fontPointSize READ fontPointSize NOTIFY fontChanged)
public:
    explicit DesktopAppearance(QObject* parent = nullptr);

    QString colorScheme() const { return m_scheme; }
    bool dark() const { return m_scheme != QLatin1String("light"); }
    void setColorScheme(const QString& scheme);

    QString fontFamily() const;
    qreal fontPointSize() const;

    // The portal's number to our scheme; "no preference" keeps the app's own dark look.
    static QString schemeForPortalValue(int value);

signals:
    void colorSchemeChanged();
    void fontChanged();

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QString m_scheme = QStringLiteral("dark");
};

} // namespace velmora
