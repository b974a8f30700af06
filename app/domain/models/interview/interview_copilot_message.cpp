/*
 * Converts a live interview item between JSON and its struct, and copies, prints and hashes it.
 * fromJson and both JSON writers share the same seven snake_case keys, so a key changed in one
 * must change in the others. toString is separate and uses the member names instead.
 */
#include "interview_copilot_message.h"

#include "utils/json_read.h"
#include "utils/ordered_json.h"
#include "utils/text_form.h"

#include <QHashFunctions>

InterviewCopilotMessage InterviewCopilotMessage::fromJson(const QJsonObject &json)
{
    // The message is filled locally, so a member that fails to read leaves the caller with an
    // exception and no half-filled item.
    const json_read::Reader r(json, QStringLiteral("InterviewCopilotMessage"));
    InterviewCopilotMessage m;
    m.id = r.string("id");
    m.question = r.string("question");
    m.answer = r.string("answer");
    m.sound = r.string("sound");
    m.microphone = r.string("microphone");
    m.soundTranslation = r.string("sound_translation");
    m.questionTranslation = r.string("question_translation");
    return m;
}

QByteArray InterviewCopilotMessage::toJsonText() const
{
    // The insertion order is the order of the written text, so moving a line here changes the
    // output.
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
    // QJsonObject keeps its keys sorted, so the order of this list has no effect; use toJsonText
    // where the member order matters.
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
    return TextForm("InterviewCopilotMessage")
        .field("id", id).field("question", question).field("answer", answer).field("sound", sound)
        .field("microphone", microphone).field("soundTranslation", soundTranslation)
        .field("questionTranslation", questionTranslation).text();
}

InterviewCopilotMessage InterviewCopilotMessage::copyWith(const Changes &c) const
{
    // Only set changes are applied. A set but empty text overwrites the old one, so an update that
    // should keep a field must leave it unset.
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
    // Covers the same seven fields as the equality test, so equal messages hash alike, while two
    // versions of one id with different answers normally do not.
    return qHashMulti(seed, m.id, m.question, m.answer, m.sound, m.microphone, m.soundTranslation,
                      m.questionTranslation);
}
