#pragma once

#include "ui/core/models/row_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The question an answer view shows, made by the view over the session's question rows:
// the selected row's fields, and the selection itself, which moves to the newest question
// whenever the number of questions grows (also away from one the user picked).
class MockSelectedQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowListModel *questions READ questions WRITE setQuestions NOTIFY questionsChanged FINAL)
    // -1 for none.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY changed FINAL)
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY changed FINAL)
    Q_PROPERTY(bool newest READ newest NOTIFY changed FINAL)
    Q_PROPERTY(QString questionId READ questionId NOTIFY changed FINAL)
    Q_PROPERTY(int number READ number NOTIFY changed FINAL)
    Q_PROPERTY(QString question READ question NOTIFY changed FINAL)
    Q_PROPERTY(QString answer READ answer NOTIFY changed FINAL)
    Q_PROPERTY(bool writing READ writing NOTIFY changed FINAL)
    Q_PROPERTY(int answerStatus READ answerStatus NOTIFY changed FINAL)
    Q_PROPERTY(int tag READ tag NOTIFY changed FINAL)
public:
    explicit MockSelectedQuestion(QObject *parent = nullptr) : QObject(parent) {}

    RowListModel *questions() const { return m_questions; }
    void setQuestions(RowListModel *questions);
    int index() const { return m_index; }
    void setIndex(int index);

    bool hasQuestion() const { return m_questions && m_index >= 0 && m_index < m_questions->count(); }
    bool newest() const { return hasQuestion() && m_index == m_questions->count() - 1; }
    QString questionId() const { return value("questionId").toString(); }
    int number() const { return value("number").toInt(); }
    QString question() const { return value("question").toString(); }
    QString answer() const { return value("answer").toString(); }
    bool writing() const { return value("writing").toBool(); }
    int answerStatus() const { return value("answerStatus").toInt(); }
    int tag() const { return value("questionTag").toInt(); }

signals:
    void questionsChanged();
    void changed();

private:
    QVariant value(const QByteArray &role) const;
    void followGrowth();

    QPointer<RowListModel> m_questions;
    int m_index = -1;
    int m_seen = 0;
};
