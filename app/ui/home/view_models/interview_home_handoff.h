#pragma once

#include "domain/models/interview/interview_jd_attachment.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// App-wide mailbox through which other screens ask the home to preselect a resume or a job
// description for the next interview. The home interview controller empties it.
class InterviewHomeHandoff : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct Pending {
        std::optional<InterviewJdAttachment> jdAttachment;
        std::optional<QString> resumeId;
    };

    // Stores what is given (an absent value keeps the pending one) and notifies; nothing
    // at all when neither is given.
    void hand(std::optional<InterviewJdAttachment> jdAttachment, std::optional<QString> resumeId);
    // Returns and clears the pending pair without notifying.
    Pending take() { return std::exchange(m_pending, {}); }

    bool isEmpty() const { return !m_pending.jdAttachment && !m_pending.resumeId; }
    const Pending &pending() const { return m_pending; }

signals:
    void changed();

private:
    Pending m_pending;
};
