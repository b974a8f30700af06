#pragma once

#include <QString>

enum class InterviewCopilotSessionMode {
    singleStream, // one audio stream: the microphone
    doubleStream, // the computer's sound and the microphone, framed
};

inline QString toString(InterviewCopilotSessionMode mode)
{
    return mode == InterviewCopilotSessionMode::singleStream
        ? QStringLiteral("InterviewCopilotSessionMode.singleStream")
        : QStringLiteral("InterviewCopilotSessionMode.doubleStream");
}
