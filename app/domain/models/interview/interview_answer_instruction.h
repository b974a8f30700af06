#pragma once

#include "utils/app_exception.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class InterviewAnswerInstructionValidationFailure {
    emptyName,
    nameTooLong,
    emptyDescription,
    descriptionTooLong,
    duplicateId,
};
QString toString(InterviewAnswerInstructionValidationFailure failure);

// A custom instruction that tells the service how to write answers.
class InterviewAnswerInstruction {
public:
    static constexpr int kMaxNameCodePoints = 32;
    static constexpr int kMaxDescriptionCodePoints = 500;

    // A given id is trimmed and kept when not empty; otherwise a fresh UUID v4 is the id.
    InterviewAnswerInstruction(QString name, QString description, std::optional<QString> id = std::nullopt);

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }

    InterviewAnswerInstruction normalized() const;
    InterviewAnswerInstruction copyWith(std::optional<QString> id = std::nullopt,
                                        std::optional<QString> name = std::nullopt,
                                        std::optional<QString> description = std::nullopt) const;

    // The rules, in order, on the normalized instruction. existingIds: the ids already held,
    // checked only when adding.
    std::optional<InterviewAnswerInstructionValidationFailure>
    validationFailure(bool adding = false, const QStringList &existingIds = {}) const;

    QString toString() const;
    bool operator==(const InterviewAnswerInstruction &) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_description;
};

class InterviewAnswerInstructionValidationException : public AppException {
public:
    explicit InterviewAnswerInstructionValidationException(InterviewAnswerInstructionValidationFailure failure)
        : failure(failure)
    {
    }
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(InterviewAnswerInstructionValidationException)
    InterviewAnswerInstructionValidationFailure failure;
};
