#pragma once

#include <QObject>

// The change owner of something the service holds that several screens show: every write to
// it through its repository calls markChanged(), which advances revision() and emits
// changed(); every screen that shows it reads it again on changed(), so a write on one screen
// reaches the others without a restart. One subclass per kind of data, so the container holds
// one of each.
class DataChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    quint64 revision() const { return m_revision; }
    void markChanged()
    {
        ++m_revision;
        emit changed();
    }
    void dispose() {}

signals:
    void changed();

private:
    quint64 m_revision = 0;
};
