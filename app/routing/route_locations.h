#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The locations that screens go to with parts of their own (a mode, an id), built in C++ so
// QML never puts a location together.
class RouteLocations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The JD analysis page in a mode: "dashboard", "create" or "detail".
    Q_INVOKABLE static QString jdAnalysis(const QString &mode);
};
