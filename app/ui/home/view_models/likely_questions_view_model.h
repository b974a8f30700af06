#pragma once

#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "ui/core/models/row_list_model.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DataChanges;
class JdAnalysisRepository;
class ResumeAnalysisRepository;

// What the likely questions read of resume analysis: the attempts of one resume and the
// topics of one attempt's current report. Resume analysis provides the real one.
class ResumeAnalysisQuestionsSource {
public:
    using Status = ResumeAnalysisAttemptStatus;
    struct Attempt {
        qint64 attemptId = 0;
        Status status = Status::queued;
        qint64 createdAt = 0; // epoch milliseconds
        bool operator==(const Attempt &) const = default;
    };
    struct Topic {
        QString title;
        QStringList questions;
        bool operator==(const Topic &) const = default;
    };

    virtual ~ResumeAnalysisQuestionsSource() = default;
    // One page (from 1) of the resume's attempts.
    virtual QCoro::Task<Result<QList<Attempt>>> listAttempts(int page, qint64 resumeId) = 0;
    // The topics of the attempt's current-version report; none for an older report.
    virtual QCoro::Task<Result<std::optional<QList<Topic>>>> attemptTopics(qint64 attemptId) = 0;
};

// The source over the resume analysis repository: the attempts as listed, and the topics of
// an attempt's report when it is of the current version.
class RepositoryResumeAnalysisQuestionsSource : public ResumeAnalysisQuestionsSource {
public:
    explicit RepositoryResumeAnalysisQuestionsSource(ResumeAnalysisRepository *repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<Attempt>>> listAttempts(int page, qint64 resumeId) override;
    QCoro::Task<Result<std::optional<QList<Topic>>>> attemptTopics(qint64 attemptId) override;

private:
    ResumeAnalysisRepository *m_repository;
};

struct LikelyQuestion {
    int topicIndex = 0;
    QString topicTitle;
    QString text;
    bool operator==(const LikelyQuestion &) const = default;
};

// The questions an interviewer will most likely ask, from the analysis of the attached job
// description, else of the selected resume. Polls while the analysis is being produced.
class LikelyQuestionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    Q_PROPERTY(int status READ statusValue NOTIFY changed FINAL)
    Q_PROPERTY(int source READ sourceValue NOTIFY changed FINAL)
    // Rows topicIndex, topicTitle, text.
    Q_PROPERTY(RowListModel *questions READ questions CONSTANT FINAL)
    Q_PROPERTY(int total READ total NOTIFY changed FINAL)
    Q_PROPERTY(bool jobRunning READ jobRunning NOTIFY changed FINAL)

public:
    enum Status { Loading, NoMaterials, ResumeNotAnalyzed, Analyzing, AnalysisFailed, LoadFailed, JobOldReport, Ready };
    Q_ENUM(Status)
    enum Source { Job, Resume };
    Q_ENUM(Source)

    struct State {
        Status status = Loading;
        Source source = Job;
        QList<LikelyQuestion> questions; // at most 3
        int total = 0;
        bool operator==(const State &) const = default;
    };

    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kShownQuestions = 3;

    LikelyQuestionsViewModel(JdAnalysisRepository *jobs, ResumeAnalysisQuestionsSource *resumes,
                             Clock *clock = nullptr, QObject *parent = nullptr);
    // Keeps the resume source for its own life.
    LikelyQuestionsViewModel(JdAnalysisRepository *jobs, std::unique_ptr<ResumeAnalysisQuestionsSource> resumes,
                             Clock *clock = nullptr, QObject *parent = nullptr);
    ~LikelyQuestionsViewModel() override;

    const State &state() const { return m_state; }
    bool jobRunning() const { return m_jobRunning; }
    int total() const { return m_state.total; }

    void update(std::optional<qint64> jdAttemptId, std::optional<QString> resumeId);
    // Reads the resume's analyses again whenever one is made, on any screen (none: only
    // when the inputs change or the poll runs).
    void followResumeAnalysisChanges(DataChanges *changes);
    QCoro::Task<> reload(bool showLoading = false);
    Q_INVOKABLE void retry();
    void dispose();
    RowList<LikelyQuestion> *questions() const { return m_questions; }

    // The ready state from report topics (title and question texts, in order).
    static State ready(Source source, const QList<ResumeAnalysisQuestionsSource::Topic> &topics);

signals:
    void changed();

private:
    struct Outcome {
        State state;
        std::optional<bool> jobRunning;
    };
    void setState(State state);
    int statusValue() const { return m_state.status; }
    int sourceValue() const { return m_state.source; }
    QCoro::Task<Outcome> loadJob(qint64 attemptId);
    QCoro::Task<State> loadResume(QString resumeId);

    JdAnalysisRepository *m_jobs;
    std::unique_ptr<ResumeAnalysisQuestionsSource> m_ownedResumes;
    ResumeAnalysisQuestionsSource *m_resumes;
    ClockTimer *m_pollTimer;
    RowList<LikelyQuestion> *m_questions;
    State m_state;
    bool m_inputsGiven = false;
    std::optional<qint64> m_jdAttemptId;
    std::optional<QString> m_resumeId;
    bool m_jobRunning = false;
    quint64 m_generation = 0;
    bool m_disposed = false;
};
