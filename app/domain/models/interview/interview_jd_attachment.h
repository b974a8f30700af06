#pragma once

#include "utils/text_form.h"

#include <QHashFunctions>
#include <QString>

// A JD analysis attempt attached to a session or kept as the default JD.
struct InterviewJdAttachment {
    qint64 attemptId = 0;
    QString title;

    bool operator==(const InterviewJdAttachment &) const = default;
    QString toString() const
    {
        return TextForm("InterviewJdAttachment").field("attemptId", attemptId).field("title", title).text();
    }
};

inline size_t qHash(const InterviewJdAttachment &a, size_t seed = 0) noexcept
{
    return qHashMulti(seed, a.attemptId, a.title);
}
