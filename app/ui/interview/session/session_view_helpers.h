#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// An answer's Markdown as rich text. A growing answer is drawn again at most once per
// frame, however many pieces of it arrive meanwhile.
class AnswerMarkdownRenderer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged FINAL)
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged FINAL)
    // The rendered answer as plain text, for assistive technology.
    Q_PROPERTY(QString plainText READ plainText NOTIFY htmlChanged FINAL)
public:
    static constexpr int kFrameMs = 16;
    explicit AnswerMarkdownRenderer(QObject *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    QString html() const { return m_html; }
    QString plainText() const { return m_plainText; }
    // Renders now what is pending (tests, and the first text of a new question).
    Q_INVOKABLE void flush();

signals:
    void markdownChanged();
    void htmlChanged();

private:
    QString m_markdown;
    QString m_html;
    QString m_plainText;
    QTimer m_frame;
    bool m_rendered = false;
};

// The session clock of the status pills: the time since the start, or the time left
// before an end, recomputed every second.
class SessionClockText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QDateTime endsAt READ endsAt WRITE setEndsAt NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
public:
    explicit SessionClockText(QObject *parent = nullptr);

    QDateTime startedAt() const { return m_startedAt; }
    void setStartedAt(const QDateTime &at);
    QDateTime endsAt() const { return m_endsAt; }
    void setEndsAt(const QDateTime &at);
    QString text() const { return m_text; }

signals:
    void inputsChanged();
    void textChanged();

private:
    void tick();

    QDateTime m_startedAt;
    QDateTime m_endsAt;
    QString m_text;
    QTimer m_timer;
};
