#pragma once

#include "domain/models/interview/interview_jd_attachment.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class JdAnalysisRepository;

// Every page of the user's JD analysis attempts, one after another. A failing page fails
// the whole load (the pages read before are dropped). The service's page count is followed
// up to maxPages; the load ends early, with what it read, when keepGoing says so.
QCoro::Task<Result<JdAnalysisAttemptList>> loadAllJdAnalysisAttempts(JdAnalysisRepository *repository, int maxPages,
                                                                     std::function<bool()> keepGoing);

// One row of the JD selector; missingCurrent: the attached JD, not among the completed ones.
struct InterviewJdSelectorRow {
    qint64 attemptId = 0;
    QString title;
    QString subtitle;
    bool selected = false;
    bool missingCurrent = false;
    bool operator==(const InterviewJdSelectorRow &) const = default;
};

// The JD selector dialog's state: the completed analyses to attach to an interview.
// The caller makes one per opening with the attached JD (attemptId 0: none) and reads the
// dialog's choice from its signals.
class InterviewJdSelectorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the JD selector")
    // Reads every page; a retry after a failure reads them all again.
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    // "loading" (also before the first load), "failed" or "loaded", after the load.
    Q_PROPERTY(QString state READ state NOTIFY changed FINAL)
    // Rows attemptId, title, subtitle, selected, missingCurrent; empty until loaded.
    Q_PROPERTY(RowListModel *rows READ rows CONSTANT FINAL)

public:
    // A service that says it has more pages than this is read only this far.
    static constexpr int kMaxPages = 50;

    InterviewJdSelectorViewModel(JdAnalysisRepository *repository, std::optional<InterviewJdAttachment> current,
                                 QObject *parent = nullptr);

    QString state() const;
    Command0<QList<JdAnalysisAttemptSummary>> *loadCommand() const { return m_load; }
    RowList<InterviewJdSelectorRow> *rows() const { return m_rows; }

    // The dialog closed: a running load reads no further page.
    Q_INVOKABLE void stop();

signals:
    void changed();

private:
    QCoro::Task<Result<QList<JdAnalysisAttemptSummary>>> _load();
    QList<InterviewJdSelectorRow> makeRows() const;

    JdAnalysisRepository *m_repository;
    std::optional<InterviewJdAttachment> m_current;
    RowList<InterviewJdSelectorRow> *m_rows;
    Command0<QList<JdAnalysisAttemptSummary>> *m_load;
    quint64 m_generation = 0;
};
