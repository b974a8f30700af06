#include "interview_copilot_message.h"

#include "utils/app_exception.h"
#include "utils/ordered_json.h"

#include <QHashFunctions>

namespace {

QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        throw FormatException(QStringLiteral("InterviewCopilotMessage.") + key + QStringLiteral(" must be a text"));
    return value.toString();
}

} // namespace

InterviewCopilotMessage InterviewCopilotMessage::fromJson(const QJsonObject &json)
{
    InterviewCopilotMessage m;
    m.id = requiredText(json, QStringLiteral("id"));
    m.question = requiredText(json, QStringLiteral("question"));
    m.answer = requiredText(json, QStringLiteral("answer"));
    m.sound = requiredText(json, QStringLiteral("sound"));
    m.microphone = requiredText(json, QStringLiteral("microphone"));
    m.soundTranslation = requiredText(json, QStringLiteral("sound_translation"));
    m.questionTranslation = requiredText(json, QStringLiteral("question_translation"));
    return m;
}

QByteArray InterviewCopilotMessage::toJsonText() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("question"), question)
        .insert(QStringLiteral("answer"), answer)
        .insert(QStringLiteral("sound"), sound)
        .insert(QStringLiteral("microphone"), microphone)
        .insert(QStringLiteral("sound_translation"), soundTranslation)
        .insert(QStringLiteral("question_translation"), questionTranslation);
    return o.toJson();
}

QJsonObject InterviewCopilotMessage::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("question"), question},
            {QStringLiteral("answer"), answer},
            {QStringLiteral("sound"), sound},
            {QStringLiteral("microphone"), microphone},
            {QStringLiteral("sound_translation"), soundTranslation},
            {QStringLiteral("question_translation"), questionTranslation}};
}

QString InterviewCopilotMessage::toString() const
{
    return QStringLiteral("InterviewCopilotMessage(id: ") + id + QStringLiteral(", question: ") + question
        + QStringLiteral(", answer: ") + answer + QStringLiteral(", sound: ") + sound
        + QStringLiteral(", microphone: ") + microphone + QStringLiteral(", soundTranslation: ")
        + soundTranslation + QStringLiteral(", questionTranslation: ") + questionTranslation
        + QLatin1Char(')');
}

InterviewCopilotMessage InterviewCopilotMessage::copyWith(const Changes &c) const
{
    InterviewCopilotMessage m = *this;
    if (c.id) m.id = *c.id;
    if (c.question) m.question = *c.question;
    if (c.answer) m.answer = *c.answer;
    if (c.sound) m.sound = *c.sound;
    if (c.microphone) m.microphone = *c.microphone;
    if (c.soundTranslation) m.soundTranslation = *c.soundTranslation;
    if (c.questionTranslation) m.questionTranslation = *c.questionTranslation;
    return m;
}

size_t qHash(const InterviewCopilotMessage &m, size_t seed) noexcept
{
    return qHashMulti(seed, m.id, m.question, m.answer, m.sound, m.microphone, m.soundTranslation,
                      m.questionTranslation);
}
