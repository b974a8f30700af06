/*
 * Holds the text and JSON forms of the written-test types and folds a question's answer stream
 * into one displayed text. Each stream message goes through apply, which adds to the process or
 * content text or records an error; applyStreamError does the same for a failure of the stream
 * itself. Error texts are appended to the content, so answer and hasText include them.
 */
#include "written_test_models.h"

#include "utils/text_form.h"
#include "utils/unicode_text.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace {

// Indexed by the enum's integer value, so the order must match WrittenTestAlgoProgrammingLang: cpp
// is 2 and reads "cpp". A new language needs its name at the same position, or the lookup reads a
// wrong entry or past the end.
constexpr const char *kLangNames[] = {"python", "java", "cpp", "javascript", "golang"};

QJsonValue optionalJson(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

} // namespace

QString writtenTestAlgoProgrammingLangName(WrittenTestAlgoProgrammingLang lang)
{
    return QString::fromLatin1(kLangNames[int(lang)]);
}

// The match is exact and case-sensitive: "java" gives java, "Java" gives nullopt.
std::optional<WrittenTestAlgoProgrammingLang> writtenTestAlgoProgrammingLangFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(kLangNames)); ++i) {
        if (name == QLatin1String(kLangNames[i]))
            return WrittenTestAlgoProgrammingLang(i);
    }
    return std::nullopt;
}

QString writtenTestQuestionTypeName(WrittenTestRequestQuestionType type)
{
    return type == WrittenTestRequestQuestionType::algorithm ? QStringLiteral("algorithm") : QStringLiteral("simple");
}

QString SimpleWrittenTestQuestionInstruction::toString() const
{
    return QStringLiteral("SimpleWrittenTestQuestionInstruction(name: ") + name + QStringLiteral(", description: ")
        + description + QLatin1Char(')');
}

size_t qHash(const SimpleWrittenTestQuestionInstruction &instruction, size_t seed) noexcept
{
    return qHashMulti(seed, instruction.name, instruction.description);
}

QJsonObject WrittenQuestionAnswer::toJson() const
{
    return {{QStringLiteral("question_img"), questionImg}, {QStringLiteral("answer"), answer}};
}

QString WrittenQuestionAnswer::toString() const
{
    return QStringLiteral("WrittenQuestionAnswer(questionImg: ") + questionImg + QStringLiteral(", answer: ") + answer
        + QLatin1Char(')');
}

// Every key is written, with null for an absent field, so a reader sees the same set of keys for
// each message.
QJsonObject StreamMessage::toJson() const
{
    return {{QStringLiteral("content"), optionalJson(content)},
            {QStringLiteral("process"), optionalJson(process)},
            {QStringLiteral("reasoning_content"), optionalJson(reasoningContent)},
            {QStringLiteral("finish_reason"), optionalJson(finishReason)},
            {QStringLiteral("refresh"), refresh ? QJsonValue(*refresh) : QJsonValue()},
            {QStringLiteral("function"), optionalJson(function)},
            {QStringLiteral("error"), optionalJson(error)},
            {QStringLiteral("err"), err ? QJsonValue(err->toJson()) : QJsonValue()},
            {QStringLiteral("audio_transcription"), optionalJson(audioTranscription)}};
}

// The checks run in priority order and the first match ends the call: a refresh drops whatever
// else the message carries, and an error drops its process and content.
WrittenTestAnswerFold::Step WrittenTestAnswerFold::apply(const StreamMessage &message)
{
    if (message.refresh.value_or(false))
        return Step::ignored;
    if (message.err) {
        m_errorText = message.err->message
            ? *message.err->message
            : QStringLiteral("Failed to get answer: Error ") + Err{message.err->code, std::nullopt}.toString();
        m_content += QStringLiteral("\n\n") + m_errorText;
        return Step::failed;
    }
    // An empty error string counts as no error, and the message's text is still taken.
    if (message.error && !message.error->isEmpty()) {
        m_errorText = *message.error;
        m_content += QStringLiteral("\n\n") + m_errorText;
        return Step::failed;
    }
    // Only process and content count as growth; a message with just reasoningContent is ignored.
    bool grew = false;
    if (message.process && !message.process->isEmpty()) {
        m_process += *message.process;
        grew = true;
    }
    if (message.content && !message.content->isEmpty()) {
        m_content += *message.content;
        grew = true;
    }
    return grew ? Step::appended : Step::ignored;
}

void WrittenTestAnswerFold::applyStreamError(const QString &errorText)
{
    // Replaces an earlier errorText, while the content keeps both messages.
    m_errorText = QStringLiteral("An Error occured: ") + errorText;
    m_content += QStringLiteral("\n\n") + m_errorText;
}

// Trimming also removes the blank line put before an error when no content came first: empty
// content plus an error "x" gives just "x".
QString WrittenTestAnswerFold::answer() const
{
    QStringList parts;
    for (const QString &text : {unicode_text::trimmed(m_process), unicode_text::trimmed(m_content)}) {
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

bool WrittenTestAnswerFold::hasText() const
{
    return !unicode_text::trimmed(m_process).isEmpty() || !unicode_text::trimmed(m_content).isEmpty();
}
