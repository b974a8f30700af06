#pragma once

#include "domain/models/interview/interview_jd_attachment.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class JdAnalysisRepository;

// Every page of the user's JD analysis attempts, one after another. A failing page fails
// the whole load (the pages read before are dropped). The service's page count is followed
// up to maxPages; the load ends early, with what it read, when keepGoing says so.
QCoro::Task<Result<JdAnalysisAttemptList>> loadAllJdAnalysisAttempts(JdAnalysisRepository *repository, int maxPages,
                                                                     std::function<bool()> keepGoing);

// The JD selector dialog's state: the completed analyses to attach to an interview.
// The caller makes one per opening with the attached JD (attemptId 0: none) and reads the
// dialog's choice from its signals.
class InterviewJdSelectorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the JD selector")
    // "loading", "failed" or "loaded".
    Q_PROPERTY(QString state READ state NOTIFY changed FINAL)
    // {attemptId, title, subtitle, selected, missingCurrent}
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)

public:
    // A service that says it has more pages than this is read only this far.
    static constexpr int kMaxPages = 50;

    InterviewJdSelectorViewModel(JdAnalysisRepository *repository, std::optional<InterviewJdAttachment> current,
                                 QObject *parent = nullptr);

    QString state() const { return m_state; }
    QVariantList rows() const;

    // Starts a load; a newer one (retry) drops the older one's result.
    Q_INVOKABLE void load();
    // The dialog closed: a running load reads no further page.
    Q_INVOKABLE void stop();

signals:
    void changed();

private:
    QCoro::Task<> _load(quint64 generation);

    JdAnalysisRepository *m_repository;
    std::optional<InterviewJdAttachment> m_current;
    QString m_state = QStringLiteral("loading");
    QList<JdAnalysisAttemptSummary> m_attempts;
    quint64 m_generation = 0;
};
