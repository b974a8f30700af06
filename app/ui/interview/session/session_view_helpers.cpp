/*
 * Turns a growing Markdown answer into HTML and plain text, and keeps a clock text up to date.
 * Each new Markdown text starts a 16 ms single-shot timer unless it is already running, so flush()
 * renders the latest text once for a whole burst. The clock recomputes its text on every input
 * change and each second, and signals only when the text differs.
 */
#include "session_view_helpers.h"

#include "answer_markdown.h"
#include "copilot_session_presenter.h"

#include <QTextDocumentFragment>

AnswerMarkdownRenderer::AnswerMarkdownRenderer(QObject *parent) : QObject(parent)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &AnswerMarkdownRenderer::flush);
}

void AnswerMarkdownRenderer::setMarkdown(const QString &markdown)
{
    // m_rendered lets an empty first text through to flush(), although it equals the initial
    // value.
    if (m_markdown == markdown && m_rendered)
        return;
    m_markdown = markdown;
    emit markdownChanged();
    if (!m_rendered) {
        flush(); // the first text shows at once
        return;
    }
    if (!m_frame.isActive())
        m_frame.start();
}

void AnswerMarkdownRenderer::flush()
{
    m_frame.stop();
    m_rendered = true;
    const QString html = m_markdown.trimmed().isEmpty() ? QString() : answerMarkdownToHtml(m_markdown);
    if (html == m_html)
        return;
    m_html = html;
    // Derived from the HTML, so both change together and share htmlChanged.
    m_plainText = QTextDocumentFragment::fromHtml(html).toPlainText();
    emit htmlChanged();
}

SessionClockText::SessionClockText(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SessionClockText::tick);
}

void SessionClockText::setStartedAt(const QDateTime &at)
{
    if (m_startedAt == at)
        return;
    m_startedAt = at;
    emit inputsChanged();
    tick();
}

void SessionClockText::setEndsAt(const QDateTime &at)
{
    if (m_endsAt == at)
        return;
    m_endsAt = at;
    emit inputsChanged();
    tick();
}

void SessionClockText::tick()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString text;
    // A valid end wins over the start: with both set, the text counts down.
    if (m_endsAt.isValid())
        text = TimeLeftText::format(std::chrono::milliseconds(now.msecsTo(m_endsAt)));
    else if (m_startedAt.isValid())
        text = ElapsedTimeText::format(std::chrono::milliseconds(m_startedAt.msecsTo(now)));
    // The timer runs only while there is a time to count from or to; clearing both stops it and
    // empties the text.
    if (m_endsAt.isValid() || m_startedAt.isValid()) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
}
