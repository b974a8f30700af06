#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

// The interface language and font scale. Reports "zh" and 1.0 until initialize() has
// loaded the stored settings.
class AppSettingsProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
public:
    using QObject::QObject;

    QString locale() const { return m_locale; }
    double fontScale() const { return m_fontScale; }

    virtual QCoro::Task<> initialize();
    virtual void dispose() {}

signals:
    void changed();

protected:
    QString m_locale = QStringLiteral("zh");
    double m_fontScale = 1.0;
};
