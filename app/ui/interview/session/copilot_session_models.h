#pragma once

#include "copilot_session_presenter.h"
#include "domain/models/interview/interview_message_reducer.h"
#include "ui/core/models/row_list_model.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The session's questions as rows, numbered from 1 in order of first arrival. Rows are read
// from the session's merged messages when asked for; the model keeps none of its own.
class CopilotQuestionListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fed by the session lists")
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
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    CopilotQuestionView at(int row) const;
    // The row of a message id, -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString &id) const;

private:
    friend class CopilotSessionLists;
    const InterviewMessageReducer *m_store = nullptr;
    const CopilotSessionPresenter *m_presenter = nullptr;
    int m_count = 0; // rows announced to views; the store may be ahead inside an insert
};

// What the transcript views read: lines with the roles lineId, text, secondaryText, speaker
// (CopilotSpeaker, -1 for none) and clockTime, and a signature that changes exactly when a
// line is added or a line's text changes length, so a view follows the growing end.
class CopilotTranscriptRows : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A transcript of a session")
    Q_PROPERTY(quint64 signature READ signature NOTIFY signatureChanged FINAL)
public:
    using RowListModel::RowListModel;
    virtual quint64 signature() const = 0;

signals:
    void signatureChanged();
};

// The transcript lines: per message in order of first arrival, its sound line then its
// microphone line (a single-stream session shows sound lines alone).
class CopilotTranscriptListModel : public CopilotTranscriptRows {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fed by the session lists")
    Q_PROPERTY(QString lastText READ lastText NOTIFY lastTextChanged FINAL)
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, SecondaryTextRole, SpeakerRole, ClockTimeRole };
    Q_ENUM(Role)
    using CopilotTranscriptRows::CopilotTranscriptRows;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QString lastText() const { return m_lastText; }
    quint64 signature() const override { return m_signature; }
    CopilotTranscriptLine at(int row) const;
    // The row without its id.
    CopilotTranscriptLine contentAt(int row) const;

signals:
    void lastTextChanged();

private:
    friend class CopilotSessionLists;
    // While the lines switch between single and double stream, rows before `done` are laid
    // out the new way and the rest still the old way, `consumed` old rows further on.
    struct Switch {
        bool oldDoubleStream = true;
        int done = 0;
        int consumed = 0;
    };
    // The store's entry shown at a row: the message and whether it is its microphone line.
    std::pair<const InterviewCopilotMessage *, bool> entryAt(int row) const;
    std::pair<const InterviewCopilotMessage *, bool> entryIn(bool doubleStream, int row) const;

    const InterviewMessageReducer *m_store = nullptr;
    const CopilotSessionPresenter *m_presenter = nullptr;
    int m_count = 0;
    std::optional<Switch> m_switch;
    QString m_lastText;
    quint64 m_signature = 0;
};

// Presents the session's merged messages (the store, held by the copilot view model) as the
// two list models, following the store's row changes one message at a time: a new row is an
// insert, a changed row a dataChanged; only a cleared session resets them. Every message is
// held once, in the store.
class CopilotSessionLists : public QObject {
    Q_OBJECT
public:
    // Rows the store already holds are there from the start. A null store shows nothing.
    explicit CopilotSessionLists(const InterviewMessageReducer *store = nullptr, QObject *parent = nullptr);

    CopilotQuestionListModel *questions() { return &m_questions; }
    const CopilotQuestionListModel *questions() const { return &m_questions; }
    CopilotTranscriptListModel *transcript() { return &m_transcript; }

    // The store has just merged a message with this result.
    void apply(const InterviewMessageReducerResult &merged);
    // A new translation mode, session mode or first-seen source redraws every row in place.
    void setPresenter(CopilotSessionPresenter presenter);
    const CopilotSessionPresenter &presenter() const { return m_presenter; }
    // The store was emptied.
    void clear();
    // Another store (null: none, e.g. its owner is gone); the lists reset to its rows.
    void setStore(const InterviewMessageReducer *store);

    // Model resets since creation: only clear() and setStore() make one.
    int resetCount() const { return m_resets; }

private:
    void applyQuestion(const InterviewMessageReducerResult &merged);
    void applyLine(const InterviewMessageReducerResult &merged, const InterviewMessageRowChange &change,
                   bool microphone);
    void redrawQuestions(const CopilotSessionPresenter &before);
    void redrawTranscript(const CopilotSessionPresenter &before);
    void afterLinesChanged(quint64 signatureBefore);
    void recount();
    // Resets both lists around one change of what they show.
    template <typename Change>
    void resetBoth(Change change);
    static quint64 lineSignature(const std::optional<CopilotTranscriptLine> &line);
    static quint64 textSignature(const QString &text);

    const InterviewMessageReducer *m_store = nullptr;
    CopilotSessionPresenter m_presenter;
    CopilotQuestionListModel m_questions;
    CopilotTranscriptListModel m_transcript;
    int m_resets = 0;
};
