#pragma once

#include "copilot_session_presenter.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The session's questions as rows, numbered from 1 in order of first arrival.
class CopilotQuestionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fed by the session lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        NumberTextRole, // two digits
        QuestionRole,
        SecondaryTextRole,
        AnswerRole,
        ClockTimeRole,
        WritingRole,
        AnswerStatusRole,
    };
    Q_ENUM(Role)
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const CopilotQuestionView &at(int row) const { return m_rows.at(row); }
    // The row of a message id, -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString &id) const;

signals:
    void countChanged();

private:
    friend class CopilotSessionLists;
    std::vector<qsizetype> m_keys; // message arrival positions, ascending
    QList<CopilotQuestionView> m_rows;
};

// The transcript lines: per message in order of first arrival, its sound line then its
// microphone line.
class CopilotTranscriptListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fed by the session lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(QString lastText READ lastText NOTIFY lastTextChanged FINAL)
    // Changes exactly when a line is added or a line's text changes length; a change of a
    // translation alone leaves it.
    Q_PROPERTY(quint64 signature READ signature NOTIFY signatureChanged FINAL)
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, SecondaryTextRole, SpeakerRole, ClockTimeRole };
    Q_ENUM(Role)
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    QString lastText() const { return m_rows.isEmpty() ? QString() : m_rows.constLast().text; }
    quint64 signature() const { return m_signature; }
    const CopilotTranscriptLine &at(int row) const { return m_rows.at(row); }

signals:
    void countChanged();
    void lastTextChanged();
    void signatureChanged();

private:
    friend class CopilotSessionLists;
    std::vector<qsizetype> m_keys; // arrival position * 2, + 1 for a microphone line
    QList<CopilotTranscriptLine> m_rows;
    quint64 m_signature = 0;
};

// Keeps both list models in step with the merged messages, one message at a time: a new
// row is an insert, a changed row a dataChanged; only a cleared session resets them.
class CopilotSessionLists : public QObject {
    Q_OBJECT
public:
    explicit CopilotSessionLists(QObject *parent = nullptr);

    CopilotQuestionListModel *questions() { return &m_questions; }
    const CopilotQuestionListModel *questions() const { return &m_questions; }
    CopilotTranscriptListModel *transcript() { return &m_transcript; }

    // A message as merged (all its texts so far).
    void apply(const InterviewCopilotMessage &merged);
    // Catches up with whole lists (rows already listed and unchanged cost a comparison).
    void resync(const QList<InterviewCopilotMessage> &speechToTextMessages,
                const QList<InterviewCopilotMessage> &questionAnswerPairs);
    // A new translation mode, session mode or first-seen source redraws every row in place.
    void setPresenter(CopilotSessionPresenter presenter);
    const CopilotSessionPresenter &presenter() const { return m_presenter; }
    // The session was cleared.
    void clear();

    // Model resets since creation: only clear() makes one.
    int resetCount() const { return m_resets; }

private:
    qsizetype positionOf(const QString &id);
    void applyQuestion(const InterviewCopilotMessage &merged, qsizetype position);
    void applyLines(const InterviewCopilotMessage &merged, qsizetype position);
    void setLine(qsizetype key, const std::optional<CopilotTranscriptLine> &line);
    static quint64 lineSignature(const CopilotTranscriptLine &line);

    CopilotSessionPresenter m_presenter;
    CopilotQuestionListModel m_questions;
    CopilotTranscriptListModel m_transcript;
    QHash<QString, qsizetype> m_positions;
    QHash<QString, InterviewCopilotMessage> m_messages; // for redraws
    int m_resets = 0;
};
