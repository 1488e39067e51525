#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace velmora {

// One document of the user's notices. A field that is missing or of another type reads as empty
// text (false for `agree`).
struct Notice {
    QString id;
    QString title;
    QString message;
    QString date;
    QString link;
    QString imageId;
    bool agree = false;

    static Notice fromDocument(const QJsonObject& document);
    QVariantMap toVariantMap() const;
    bool operator==(const Notice&) const = default;
};

// The sign-in form's state.
struct LogInModel {
    QString email;
    QString password;
    QString errorMessage;
    bool isEmailVerified = false;
};

} // namespace velmora
