#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class Completion;
class DataChanges;
class InterviewRepository;

// The stored question text of a new item: trimmed, then cut to 200 code points without
// splitting a grapheme cluster.
QString knowledgeBaseQuestionText(const QString &text);

// Answers from memory whether the user has saved an answer for a question. The home screen
// makes one, refreshes it when it opens, marks questions saved through write-my-answer and
// redraws its list on changed().
class KnowledgeBaseQuestionIndex : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageGroupSize = 4;
    static constexpr int kQuestionMaxCodePoints = 200;

    explicit KnowledgeBaseQuestionIndex(InterviewRepository *repository, QObject *parent = nullptr);
    ~KnowledgeBaseQuestionIndex() override;

    // Reloads the whole set; every call while one reload runs waits for that same reload.
    // A failed read leaves the previous set in place and still completes normally.
    QCoro::Task<> refresh();
    bool isRefreshing() const { return m_refreshing != nullptr; }
    // Reloads after every knowledge-base write, on any screen; a write during a reload
    // reloads once more after it.
    void followChanges(DataChanges *changes);

    Q_INVOKABLE bool contains(const QString &question) const;
    Q_INVOKABLE void markSaved(const QString &question);

    // No notification after this.
    void dispose();

signals:
    void changed();

private:
    static QCoro::Task<> _run(QPointer<KnowledgeBaseQuestionIndex> self, InterviewRepository *repository,
                              std::shared_ptr<Completion> refreshing);
    static QCoro::Task<> _load(QPointer<KnowledgeBaseQuestionIndex> self, InterviewRepository *repository);
    static QString _keyFor(const QString &question);
    void _notify();

    InterviewRepository *m_repository;
    QSet<QString> m_savedQuestions;
    std::shared_ptr<Completion> m_refreshing;
    bool m_refreshAgain = false;
    bool m_disposed = false;
};
