#pragma once

#include <QHashFunctions>
#include <QString>

// A JD analysis attempt attached to a session or kept as the default JD.
struct InterviewJdAttachment {
    qint64 attemptId = 0;
    QString title;

    bool operator==(const InterviewJdAttachment &) const = default;
    QString toString() const
    {
        return QStringLiteral("InterviewJdAttachment(attemptId: ") + QString::number(attemptId)
            + QStringLiteral(", title: ") + title + QLatin1Char(')');
    }
};

inline size_t qHash(const InterviewJdAttachment &a, size_t seed = 0) noexcept
{
    return qHashMulti(seed, a.attemptId, a.title);
}
