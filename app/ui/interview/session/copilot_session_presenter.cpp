/*
 * Turns merged interview messages into the values the views show, and statuses and durations into
 * text. displayText() picks between original and translation for questions and sound lines;
 * lineContentOf() decides whether a line exists at all, and lineOf() adds its id. The methods are
 * const and store no results, so a caller can run an old and a new presenter on the same message
 * and compare the output.
 */
#include "copilot_session_presenter.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace {
// Pads to at least two digits: 7 gives "07", while 123 stays whole.
QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
} // namespace

CopilotAnswerStatus CopilotQuestionView::answerStatus() const
{
    // An explicit status wins over whatever the answer's text suggests.
    if (statusOverride)
        return *statusOverride;
    // What trimmed().isEmpty() tells, without copying an answer that grows with every piece.
    const bool blank = std::all_of(answer.cbegin(), answer.cend(), [](QChar c) { return c.isSpace(); });
    // An empty answer also counts as blank, because all_of is true for an empty range. The first
    // visible character turns the status to written, even if more pieces follow.
    return blank ? CopilotAnswerStatus::writing : CopilotAnswerStatus::written;
}

// Returns the main text and an optional second one. The original stands alone until a translation
// arrives, so a translation-only view does not show a blank line meanwhile.
std::pair<QString, std::optional<QString>> CopilotSessionPresenter::displayText(const QString &original,
                                                                                const QString &translation) const
{
    if (translation.isEmpty() || !translationMode)
        return {original, std::nullopt};
    switch (*translationMode) {
    case CopilotTranslationMode::onlyOriginal:
        return {original, std::nullopt};
    case CopilotTranslationMode::onlyTranslation:
        return {translation, std::nullopt};
    case CopilotTranslationMode::both:
        // The translation leads and the original becomes the secondary text.
        return {translation, original};
    }
    // Reached only by a value outside the enum.
    return {original, std::nullopt};
}

QList<CopilotTranscriptLine> CopilotSessionPresenter::linesOf(const InterviewCopilotMessage &message) const
{
    QList<CopilotTranscriptLine> lines;
    // The order matters: false first puts the sound line above the microphone line. A message
    // gives none, one or both.
    for (bool microphone : {false, true}) {
        if (auto line = lineOf(message, microphone))
            lines.append(std::move(*line));
    }
    return lines;
}

// Adds the id to the content. The two are separate so that frequent reads and comparisons of a row
// can skip the string joining.
std::optional<CopilotTranscriptLine> CopilotSessionPresenter::lineOf(const InterviewCopilotMessage &message,
                                                                     bool microphone) const
{
    std::optional<CopilotTranscriptLine> line = lineContentOf(message, microphone);
    if (line)
        line->id = lineId(message, microphone);
    return line;
}

// One message can give two lines, so the stream is part of the id: "m1" becomes "m1/sound" and
// "m1/microphone".
QString CopilotSessionPresenter::lineId(const InterviewCopilotMessage &message, bool microphone)
{
    return message.id + (microphone ? QStringLiteral("/microphone") : QStringLiteral("/sound"));
}

std::optional<CopilotTranscriptLine> CopilotSessionPresenter::lineContentOf(const InterviewCopilotMessage &message,
                                                                            bool microphone) const
{
    if (!microphone) {
        // Without sound text there is no line, even if a translation is present.
        if (message.sound.isEmpty())
            return std::nullopt;
        auto [text, secondary] = displayText(message.sound, message.soundTranslation);
        // The id stays empty for lineOf() to fill. The speaker is named only in double stream,
        // where there are two to tell apart; the time is absent when no lookup is set.
        return CopilotTranscriptLine{{}, text, secondary,
                                     doubleStream ? std::optional(CopilotSpeaker::interviewer) : std::nullopt,
                                     firstSeenLookup ? firstSeenLookup(message.id) : std::nullopt};
    }
    // Single-stream sessions never show microphone text; it is never translated.
    if (!doubleStream || message.microphone.isEmpty())
        return std::nullopt;
    return CopilotTranscriptLine{{}, message.microphone, std::nullopt, CopilotSpeaker::you,
                                 firstSeenLookup ? firstSeenLookup(message.id) : std::nullopt};
}

// The index counts from 0 and the shown number from 1, so row 0 is question 1. The number is part
// of the view, so compare two views of a message at the same index.
CopilotQuestionView CopilotSessionPresenter::questionOf(const InterviewCopilotMessage &message, int index) const
{
    auto [question, secondary] = displayText(message.question, message.questionTranslation);
    return {message.id, index + 1, question, secondary, message.answer,
            firstSeenLookup ? firstSeenLookup(message.id) : std::nullopt, std::nullopt};
}

QList<CopilotTranscriptLine> CopilotSessionPresenter::transcript(const QList<InterviewCopilotMessage> &messages) const
{
    QList<CopilotTranscriptLine> lines;
    QSet<QString> handled;
    for (const InterviewCopilotMessage &message : messages) {
        // The first message with an id wins; later ones with that id are skipped, even if the
        // first gave no lines.
        if (handled.contains(message.id))
            continue;
        handled.insert(message.id);
        lines.append(linesOf(message));
    }
    return lines;
}

QList<CopilotQuestionView> CopilotSessionPresenter::questions(const QList<InterviewCopilotMessage> &pairs) const
{
    QList<CopilotQuestionView> views;
    views.reserve(pairs.size());
    // Numbers follow the position in the list, and duplicates are not filtered here: three pairs
    // give 1, 2 and 3.
    for (int i = 0; i < pairs.size(); ++i)
        views.append(questionOf(pairs.at(i), i));
    return views;
}

QString interviewTranscriptionStatusText(InterviewTranscriptionStatus status)
{
    // There is no default case, so compilers that check enum switches can point out a status added
    // without a text. The literals and their context are the lookup keys for translations;
    // changing either loses the existing translation.
    switch (status) {
    case InterviewTranscriptionStatus::none:
        return {};
    case InterviewTranscriptionStatus::paused:
        return QCoreApplication::translate("CopilotSession", "Live transcription is paused. Interview billing continues.");
    case InterviewTranscriptionStatus::interrupted:
        return QCoreApplication::translate("CopilotSession", "Audio capture was interrupted. Checking the audio source\u2026");
    case InterviewTranscriptionStatus::recovering:
        return QCoreApplication::translate("CopilotSession", "Restoring live transcription\u2026");
    case InterviewTranscriptionStatus::restored:
        return QCoreApplication::translate("CopilotSession", "Live transcription restored.");
    case InterviewTranscriptionStatus::disconnected:
        return QCoreApplication::translate("CopilotSession", "Connection lost. Please start a new interview.");
    case InterviewTranscriptionStatus::pauseExpired:
        return QCoreApplication::translate("CopilotSession", "The pause limit was reached. Please start a new interview.");
    case InterviewTranscriptionStatus::audioUnavailable:
        return QCoreApplication::translate("CopilotSession", "Audio could not be restored. Check the audio source and try again.");
    case InterviewTranscriptionStatus::providerTimeout:
        return QCoreApplication::translate("CopilotSession", "Speech recognition timed out. Please start a new interview.");
    case InterviewTranscriptionStatus::providerFailed:
        return QCoreApplication::translate("CopilotSession", "Speech recognition is unavailable. Please try again later.");
    case InterviewTranscriptionStatus::recoveryFailed:
        return QCoreApplication::translate("CopilotSession", "Transcription could not be restored. Please start a new interview.");
    case InterviewTranscriptionStatus::authorizationExpired:
        return QCoreApplication::translate("CopilotSession", "This interview connection has expired. Please start a new interview.");
    }
    return {};
}

QString ElapsedTimeText::format(std::chrono::milliseconds elapsed)
{
    // Parts of a second are dropped and negative times become zero: 59,999 ms shows "00:59" and
    // -1,500 ms shows "00:00".
    const qint64 s = std::max<qint64>(0, elapsed.count() / 1000);
    const qint64 h = s / 3600;
    // For 3,725 s the hour is 1 and the remainder 125 s gives "02:05", so the result is "1:02:05".
    // Below an hour the hour part is left out.
    const QString minutesSeconds = twoDigits((s % 3600) / 60) + QLatin1Char(':') + twoDigits(s % 60);
    return h == 0 ? minutesSeconds : QString::number(h) + QLatin1Char(':') + minutesSeconds;
}

QString TimeLeftText::format(std::chrono::milliseconds left)
{
    const qint64 r = std::max<qint64>(0, left.count() / 1000);
    const qint64 totalMinutes = r / 60;
    // Under an hour the seconds count too: 725 s gives "12:05 left" and 5 s gives "0:05 left". At
    // exactly 3,600 s the form changes to "1 h 0 min left".
    if (totalMinutes < 60)
        return QCoreApplication::translate("CopilotSession", "%1 left").arg(QString::number(totalMinutes) + QLatin1Char(':') + twoDigits(r % 60));
    const qint64 hours = r / 3600;
    // For 7,500 s there are 125 minutes and 2 hours, leaving 125 - 120 = 5: "2 h 5 min left".
    return QCoreApplication::translate("CopilotSession", "%1 h %2 min left").arg(hours).arg(totalMinutes - 60 * hours);
}

QString formatClockTime(const QDateTime &time)
{
    // Converted to the device's time zone first, so a UTC time of 12:30 shows as "14:30" at UTC+2.
    // The format is 24-hour in every language.
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}
