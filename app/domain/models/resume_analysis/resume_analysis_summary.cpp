/*
 * Boils a list of attempts down to one status plus the newest active, successful and failed
 * attempt. The attempts are sorted newest first, so the first one met in each group is its newest,
 * and the status then follows from which groups are filled. An empty list gives Status::none.
 */
#include "resume_analysis_summary.h"

#include <algorithm>

bool resumeAnalysisNewestFirst(const ResumeAnalysisAttemptSummary &a, const ResumeAnalysisAttemptSummary &b)
{
    // Equal times fall back to the higher id; equal pairs give false both ways, as
    // std::stable_sort requires.
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    return a.attemptId > b.attemptId;
}

ResumeAnalysisResumeSummary summarizeResumeAnalysis(const QList<ResumeAnalysisAttemptSummary> &attempts)
{
    QList<ResumeAnalysisAttemptSummary> sorted = attempts;
    std::stable_sort(sorted.begin(), sorted.end(), &resumeAnalysisNewestFirst);

    ResumeAnalysisResumeSummary s;
    for (const auto &attempt : std::as_const(sorted)) {
        switch (attempt.status) {
        case ResumeAnalysisAttemptStatus::queued:
        case ResumeAnalysisAttemptStatus::running:
            if (!s.activeAttempt)
                s.activeAttempt = attempt;
            break;
        case ResumeAnalysisAttemptStatus::succeeded:
            if (!s.latestSuccessfulAttempt)
                s.latestSuccessfulAttempt = attempt;
            break;
        case ResumeAnalysisAttemptStatus::failed:
        case ResumeAnalysisAttemptStatus::abandoned:
            if (!s.latestFailedAttempt)
                s.latestFailedAttempt = attempt;
            break;
        }
    }
    using Status = ResumeAnalysisResumeStatus;
    // An active attempt outranks any failure. Without one, a success at 100 and a failure at 200
    // give readyUpdateFailed; with the times swapped the result is ready.
    if (s.activeAttempt)
        s.status = s.latestSuccessfulAttempt ? Status::updating : Status::running;
    else if (s.latestSuccessfulAttempt)
        s.status = s.latestFailedAttempt && resumeAnalysisNewestFirst(*s.latestFailedAttempt, *s.latestSuccessfulAttempt)
                       ? Status::readyUpdateFailed
                       : Status::ready;
    else
        s.status = s.latestFailedAttempt ? Status::failed : Status::none;
    return s;
}
