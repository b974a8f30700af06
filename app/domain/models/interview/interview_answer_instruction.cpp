/*
 * Holds the rules for a custom answer instruction: how it gets its id, how its texts are trimmed
 * and which check it fails first. Copies and normalized forms all pass through the constructor, so
 * the id rule applies to them too. Validation reports a failure as a value and leaves throwing to
 * the caller.
 */
#include "interview_answer_instruction.h"

#include "utils/text_form.h"

#include <QStringView>
#include <QUuid>

namespace {

const char *failureName(InterviewAnswerInstructionValidationFailure f)
{
    switch (f) {
    case InterviewAnswerInstructionValidationFailure::emptyName: return "emptyName";
    case InterviewAnswerInstructionValidationFailure::nameTooLong: return "nameTooLong";
    case InterviewAnswerInstructionValidationFailure::emptyDescription: return "emptyDescription";
    case InterviewAnswerInstructionValidationFailure::descriptionTooLong: return "descriptionTooLong";
    case InterviewAnswerInstructionValidationFailure::duplicateId: return "duplicateId";
    }
    return "";
}

// Counts a surrogate pair as one character, so a letter followed by an emoji outside the basic
// plane has size 3 but counts as 2. A lone surrogate counts as one.
qsizetype codePoints(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

QString toString(InterviewAnswerInstructionValidationFailure failure)
{
    return QStringLiteral("InterviewAnswerInstructionValidationFailure.") + QLatin1String(failureName(failure));
}

QString InterviewAnswerInstructionValidationException::toString() const
{
    return QStringLiteral("InterviewAnswerInstructionValidationException(") + QLatin1String(failureName(failure))
        + QLatin1Char(')');
}

InterviewAnswerInstruction::InterviewAnswerInstruction(QString name, QString description, std::optional<QString> id)
    : m_name(std::move(name)), m_description(std::move(description))
{
    // A missing id and one of only spaces both end up empty here and get a new UUID.
    const QString trimmed = id ? id->trimmed() : QString();
    m_id = trimmed.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : trimmed;
}

// Keeps the id, because m_id is already trimmed and not empty. The original stays unchanged.
InterviewAnswerInstruction InterviewAnswerInstruction::normalized() const
{
    return InterviewAnswerInstruction(m_name.trimmed(), m_description.trimmed(), m_id);
}

InterviewAnswerInstruction InterviewAnswerInstruction::copyWith(std::optional<QString> id, std::optional<QString> name,
                                                                std::optional<QString> description) const
{
    // Passing a blank id does not clear it: the constructor then creates a fresh one. Name and
    // description are taken as given, without trimming.
    return InterviewAnswerInstruction(name.value_or(m_name), description.value_or(m_description), id.value_or(m_id));
}

std::optional<InterviewAnswerInstructionValidationFailure>
InterviewAnswerInstruction::validationFailure(bool adding, const QStringList &existingIds) const
{
    using F = InterviewAnswerInstructionValidationFailure;
    // Lengths are measured after trimming, so outer spaces never count towards the 32 and 500
    // limits.
    const InterviewAnswerInstruction n = normalized();
    if (n.m_name.isEmpty())
        return F::emptyName;
    if (codePoints(n.m_name) > kMaxNameCodePoints)
        return F::nameTooLong;
    if (n.m_description.isEmpty())
        return F::emptyDescription;
    if (codePoints(n.m_description) > kMaxDescriptionCodePoints)
        return F::descriptionTooLong;
    // When editing, the instruction's own id may be among the existing ones, so the test is
    // limited to adding.
    if (adding && existingIds.contains(n.m_id))
        return F::duplicateId;
    return std::nullopt;
}

QString InterviewAnswerInstruction::toString() const
{
    return TextForm("InterviewAnswerInstruction")
        .field("id", m_id).field("name", m_name).field("description", m_description).text();
}
