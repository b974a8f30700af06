#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One transcript, question and answer item of a live interview; updates merge by id.
// An empty text means the service has sent nothing for that field yet.
struct InterviewCopilotMessage {
    QString id;
    QString question;
    QString answer;
    QString sound;
    QString microphone;
    QString soundTranslation;
    QString questionTranslation;

    // All seven members are required and must be texts; throws FormatException otherwise.
    static InterviewCopilotMessage fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Members in wire order, compact UTF-8.
    QByteArray toJsonText() const;
    QString toString() const;

    struct Changes {
        std::optional<QString> id, question, answer, sound, microphone, soundTranslation,
            questionTranslation;
    };
    InterviewCopilotMessage copyWith(const Changes &changes) const;

    bool operator==(const InterviewCopilotMessage &) const = default;
};

size_t qHash(const InterviewCopilotMessage &message, size_t seed = 0) noexcept;
