#pragma once

#include "resume_analysis_models.h"

#include <optional>

// The analysis state of one resume, reduced from all its attempts.
enum class ResumeAnalysisResumeStatus {
    none,              // no attempt
    running,           // an attempt is active and none has succeeded
    updating,          // an attempt is active and an earlier one succeeded
    ready,             // nothing active, the newest outcome is a success
    readyUpdateFailed, // nothing active, a failure is newer than the newest success
    failed,            // nothing active, nothing succeeded
    unavailable,       // the list cannot tell (not loaded, or not a resume id)
};

struct ResumeAnalysisResumeSummary {
    ResumeAnalysisResumeStatus status = ResumeAnalysisResumeStatus::none;
    std::optional<ResumeAnalysisAttemptSummary> activeAttempt;
    std::optional<ResumeAnalysisAttemptSummary> latestSuccessfulAttempt;
    std::optional<ResumeAnalysisAttemptSummary> latestFailedAttempt;
    bool operator==(const ResumeAnalysisResumeSummary &) const = default;
};

// Newest first: later createdAt, then the larger attempt id.
bool resumeAnalysisNewestFirst(const ResumeAnalysisAttemptSummary &a, const ResumeAnalysisAttemptSummary &b);

// Pure; the input is not reordered.
ResumeAnalysisResumeSummary summarizeResumeAnalysis(const QList<ResumeAnalysisAttemptSummary> &attempts);
