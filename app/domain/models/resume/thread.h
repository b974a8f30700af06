#pragma once

#include <QJsonObject>
#include <QString>

// The service record that carries one resume. The live interview reads only its id.
struct Thread {
    QString id;

    bool operator==(const Thread &) const = default;
    QString toString() const { return QStringLiteral("Thread(id: ") + id + QLatin1Char(')'); }
};
