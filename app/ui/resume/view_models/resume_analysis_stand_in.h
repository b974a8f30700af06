#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Until resume analysis arrives: the per-resume analysis view model that the resume detail
// hosts, with the calls the detail makes. It has no attempts; once loaded, its status is
// "not analysed".
class ResumeAnalysisTabStandIn : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resume detail")
    Q_PROPERTY(bool attemptsLoaded READ attemptsLoaded NOTIFY changed FINAL)
    Q_PROPERTY(int attemptCount READ attemptCount NOTIFY changed FINAL)
    Q_PROPERTY(bool pollingPaused READ pollingPaused NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeId READ resumeId CONSTANT FINAL)
public:
    explicit ResumeAnalysisTabStandIn(QString resumeId, QObject *parent = nullptr);

    QString resumeId() const { return m_resumeId; }
    bool attemptsLoaded() const { return m_loaded; }
    int attemptCount() const { return 0; }
    bool pollingPaused() const { return m_paused; }
    bool disposed() const { return m_disposed; }
    std::optional<qint64> selectedAttemptId() const { return std::nullopt; }
    // The analysis tab's status label, once the attempts have loaded.
    QString statusLabel() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void pausePolling();
    Q_INVOKABLE void resumePolling();
    void dispose();
    Q_INVOKABLE void trackHistoryOpened() {}
    void trackStartInterview(std::optional<qint64>) {}

signals:
    void changed();

private:
    QString m_resumeId;
    bool m_loaded = false;
    bool m_paused = false;
    bool m_disposed = false;
};
