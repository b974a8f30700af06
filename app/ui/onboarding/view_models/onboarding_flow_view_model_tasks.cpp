// The onboarding's server tasks (resume analysis, JD analysis, interviewer preparation), their
// poll, and the trial mock interview.
#include "onboarding_flow_view_model.h"

#include "application/server_work/server_job.h"
#include "clock.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/services/api/api_client.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "utils/app_exception.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"

#include <memory>

namespace {

// "free" while the free quota lasts, else "general"; the first listed when the preferred one
// is not offered; none for an empty list or a failed configuration.
template <typename Config>
std::optional<QString> chooseTier(const Result<Config> &config)
{
    // No tier is an ordinary answer here: the two analysis creates pass it on as it is, while
    // ensurePrepOnTier stops on it.
    if (config.isError() || config.value().tiers.isEmpty())
        return std::nullopt;
    const QString preferred = config.value().freeQuotaUsed ? QStringLiteral("general") : QStringLiteral("free");
    for (const auto &tier : config.value().tiers) {
        if (tier.id == preferred)
            return preferred;
    }
    // With the free quota used and the tiers "pro" and "free" on offer, the preferred "general" is
    // not found, so "pro" is returned. first() needs a non-empty list, which the check at the top
    // ensures.
    return config.value().tiers.first().id;
}

// Gives a plain save the Result type that a slot's store callback returns. The result is ok once
// the task has finished, so it says that the save ran, not that the record was written.
QCoro::Task<Result<void>> okOnceDone(QCoro::Task<> task)
{
    // A failed progress write leaves the memory ahead of the stored record, as every save does.
    co_await std::move(task);
    co_return Result<void>::ok();
}

// A task that is already complete, for a slot callback that must return one but has no
// asynchronous work.
QCoro::Task<> nothingToAwait()
{
    co_return;
}

// Each create asks for the configuration's tier first, under the request id already kept.
QCoro::Task<Result<ResumeAnalysisCreateResult>> createResumeAnalysisOnTier(ResumeAnalysisRepository *repository,
                                                                           qint64 resumeId, QString requestId)
{
    const auto config = co_await repository->getConfig();
    const std::optional<QString> tier = chooseTier(config);
    // A failed configuration read does not stop the create; it is sent without a tier.
    co_return co_await repository->createAnalysis(resumeId, requestId, tier);
}

// The text, id and keys are taken by value because the coroutine's frame must own them: the
// caller's copies may be gone by the time the configuration arrives.
QCoro::Task<Result<JdAnalysisCreateResult>> createJdAnalysisOnTier(JdAnalysisRepository *repository, QString text,
                                                                   QString requestId, QStringList keys)
{
    const auto config = co_await repository->getConfig();
    const std::optional<QString> tier = chooseTier(config);
    co_return co_await repository->createAnalysis(text, requestId, tier, keys);
}

// Without a tier on offer nothing is sent and noTier says so.
QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrepOnTier(MockInterviewRepository *repository,
                                                                    qint64 jdAttemptId, qint64 resumeAttemptId,
                                                                    QString requestId, std::shared_ptr<bool> noTier)
{
    const auto config = co_await repository->getPrepConfig();
    const std::optional<QString> tier = chooseTier(config);
    if (!tier) {
        *noTier = true;
        // The flag is shared with startPrep, which could not otherwise tell this local error from
        // a failed call.
        co_return Result<MockInterviewPrepEnsureResult>::error(
            FormatException(QStringLiteral("No interviewer preparation tier offered")));
    }
    co_return co_await repository->ensurePrep(jdAttemptId, requestId, resumeAttemptId, *tier);
}

// Serves as the isTerminal test of the three creates. Only a success passes; a refusal by the
// service counts the same as a lost connection.
template <typename T>
bool answeredOk(const Result<T> &answer)
{
    return answer.isOk();
}

// True only for an ApiError with a non-zero business code. An ApiError with code 0, or another
// kind of error, is treated as a connection problem by createJdAnalysis.
bool isServiceRefusal(const result_detail::ErrorHolder &result)
{
    const auto *error = result.errorAs<ApiError>();
    return error && error->businessCode != 0;
}

} // namespace

// Resets the in-memory side only. The fit attempt and request ids in the progress record are the
// caller's to clear, and startPrep does nothing while a fit attempt id is still recorded.
void OnboardingFlowViewModel::resetPrep()
{
    m_prepStatus = OnboardingTaskStatus::idle;
    m_prepStartedAt.reset();
    m_protocolStatus.reset();
}

// Rebuilds the task states from the attempt ids in the record. A recorded attempt is taken as
// running even if it ended long ago; the first poll then reads its real status and fills in the
// result the pages need.
QCoro::Task<> OnboardingFlowViewModel::restoreTasks()
{
    if (!m_progress)
        co_return;
    if (m_progress->resumeId)
        detach(loadResumeSummary(*m_progress->resumeId), this, "onboarding resume summary");
    // A resume without an attempt id means the create never got as far as being recorded, so it is
    // sent now. It is detached, so restoring does not wait for the network.
    if (m_progress->resumeAnalysisAttemptId)
        m_resumeAnalysisStatus = OnboardingTaskStatus::running;
    else if (m_progress->resumeId)
        detach(createResumeAnalysis(), this, "onboarding resume analysis");
    if (m_progress->jdAttemptId)
        m_jdAnalysisStatus = OnboardingTaskStatus::running;
    // Without a fit attempt the preparation stays idle, and poll() starts it through startPrep
    // once both analyses have been read as succeeded.
    if (m_progress->fitAttemptId)
        m_prepStatus = OnboardingTaskStatus::running;
    notify();
    schedulePoll();
}

// ---- resume analysis

QCoro::Task<> OnboardingFlowViewModel::createResumeAnalysis()
{
    // The running status is set below before the first suspension, so a second call made while the
    // create is waiting returns here and sends nothing.
    if (!m_progress || !m_progress->resumeId || m_progress->resumeAnalysisAttemptId
        || m_resumeAnalysisStatus == OnboardingTaskStatus::running)
        co_return;
    // The object can be destroyed or disposed during any co_await. The QPointer turns null on
    // destruction, and gone() must be asked after each wait before a member is touched.
    QPointer<OnboardingFlowViewModel> self = this;
    const qint64 resumeId = *m_progress->resumeId;
    m_resumeAnalysisStatus = OnboardingTaskStatus::running;
    m_resumeAnalysisStartedAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
    notify();

    ResumeAnalysisRepository *repository = m_services.resumeAnalysis;
    PendingCreate<QString>::Create<ResumeAnalysisCreateResult> create{
        .make = [this]() { return newUuid(); },
        .call = [repository, resumeId](QString requestId) {
            return createResumeAnalysisOnTier(repository, resumeId, requestId);
        },
        .isTerminal = &answeredOk<ResumeAnalysisCreateResult>,
        .current = [this, resumeId]() { return !m_disposed && m_progress && m_progress->resumeId == resumeId; }};
    // The request id comes from the slot over resumeAnalysisRequestId, so an id already kept in
    // the record can serve again instead of a new one.
    auto sending = m_resumeAnalysisCreate.send<ResumeAnalysisCreateResult>(std::move(create));
    const auto sent = co_await std::move(sending);
    // The record may have moved to another resume during the wait. If the create was sent for
    // resume 7 and the record now holds 9, the answer is dropped rather than stored as the attempt
    // of 9.
    if (gone(self) || !sent || !m_progress || m_progress->resumeId != resumeId)
        co_return;
    const Result<ResumeAnalysisCreateResult> &created = sent->answer;
    if (created.isOk()) {
        m_progress->resumeAnalysisAttemptId = created.value().attemptId;
        co_await save();
        if (gone(self))
            co_return;
        // The status is still running at this point, which is what pollResumeAnalysis needs to
        // read the new attempt.
        schedulePoll();
    } else {
        m_resumeAnalysisStatus = OnboardingTaskStatus::failed;
        report(QStringLiteral("analysis"), QStringLiteral("resume_analysis_failed"));
    }
    notify();
}

// Starts a new attempt in place of the recorded one. createResumeAnalysis returns at once while an
// attempt id is recorded or the status is running, so both are cleared before it is called.
QCoro::Task<> OnboardingFlowViewModel::retryResumeAnalysis()
{
    if (!m_progress)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    // A fresh id makes this a new request; the old id would repeat the one that already ended.
    m_progress->resumeAnalysisRequestId = newUuid();
    m_progress->resumeAnalysisAttemptId.reset();
    m_resumeAnalysisStatus = OnboardingTaskStatus::idle;
    m_resumeAnalysis.reset();
    // Saved before the call, so that the stored record holds the new id if the app stops while the
    // request is under way.
    co_await save();
    if (gone(self))
        co_return;
    co_await createResumeAnalysis();
}

// ---- JD analysis

QCoro::Task<bool> OnboardingFlowViewModel::createJdAnalysis(QStringList keys, std::optional<QString> presetLabel,
                                                            std::optional<OnboardingJdSource> source, QString text)
{
    if (!m_progress)
        co_return false;
    QPointer<OnboardingFlowViewModel> self = this;
    m_submittingJd = true;
    m_jdError.reset();
    notify();

    // The same input sent again repeats the same request, so a lost answer is not paid twice;
    // another input is another request.
    const bool sameInput = m_progress->jdText.value_or(QString()) == text && m_progress->jdImageKeys == keys;
    // After a failed send of text "A" with image k1, sending the same again keeps the pending id.
    // Adding image k2 or editing the text clears it, and the create makes a new one.
    if (!sameInput)
        m_progress->jdPendingRequestId.reset();
    // An empty text is stored as none. The comparison above reads none back as an empty string, so
    // a JD made of images only still matches itself on a second try.
    m_progress->jdText = text.isEmpty() ? std::nullopt : std::optional(text);
    m_progress->jdImageKeys = keys;
    JdAnalysisRepository *repository = m_services.jdAnalysis;
    PendingCreate<QString>::Create<JdAnalysisCreateResult> create{
        .make = [this]() { return newUuid(); },
        .call = [repository, text, keys](QString requestId) {
            return createJdAnalysisOnTier(repository, text, requestId, keys);
        },
        .isTerminal = &answeredOk<JdAnalysisCreateResult>,
        .current = [this]() { return !m_disposed && m_progress; }};
    auto sending = m_jdCreate.send<JdAnalysisCreateResult>(std::move(create));
    const auto sent = co_await std::move(sending);
    // A false return tells retryJdAnalysis that no new attempt was recorded.
    if (gone(self) || !sent || !m_progress)
        co_return false;
    const Result<JdAnalysisCreateResult> &created = sent->answer;
    // Copied out because the slot clears jdPendingRequestId once the create is settled; the id
    // lives on in the record as jdRequestId.
    const QString requestId = *sent->record;
    m_submittingJd = false;
    if (created.isError()) {
        // Only a refusal by the service points the user to the JD itself. Other errors ask for
        // another try, which repeats the same request as long as the input is unchanged.
        m_jdError = isServiceRefusal(created)
            ? LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The job analysis couldn't start. Check the JD and try again."))
            : LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The network is unstable. Please try again."));
        notify();
        co_return false;
    }

    m_submittedJdText = text;
    m_submittedJdImageKeys = keys;
    // From here on the former job's results are replaced. Nothing above this point touches them,
    // so a failed create leaves the earlier analysis and preparation in place.
    m_jdAnalysis.reset();
    m_jdAnalysisStatus = OnboardingTaskStatus::running;
    m_jdAnalysisStartedAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
    // The preparation was built on the former JD attempt. Back at idle, it can be started by
    // poll() once the new analysis succeeds.
    resetPrep();
    OnboardingProgress &p = *m_progress;
    p.step = OnboardingStep::analysis;
    p.jdRequestId = requestId;
    p.jdAttemptId = created.value().attemptId;
    p.jdSource = source;
    p.jdPresetLabel = presetLabel;
    p.forgetPlanAndTrial();
    // The step, the attempt and its source are all set before this one save, so the stored record
    // does not pair the new attempt with the old step.
    co_await save();
    if (gone(self))
        co_return false;
    reportPageView();
    AnalyticsProperties extra;
    // The source is optional and its property is left out when unknown, while the image count is
    // sent even when it is 0.
    if (source)
        extra.append({QStringLiteral("jd_source"), onboardingJdSourceName(*source)});
    extra.append({QStringLiteral("image_count"), int(keys.size())});
    report(QStringLiteral("target_job"), QStringLiteral("jd_submitted"), extra);
    schedulePoll();
    notify();
    co_return true;
}

// Sends the stored input again, with its preset label and source, so the page's current draft
// plays no part.
QCoro::Task<> OnboardingFlowViewModel::retryJdAnalysis()
{
    if (!m_progress || m_submittingJd)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    // Shown as running before the answer is there. The record still names the old attempt
    // meanwhile, and m_submittingJd, set as createJdAnalysis begins, keeps pollJdAnalysis from
    // reading that attempt's failure back into the status.
    m_jdAnalysisStatus = OnboardingTaskStatus::running;
    notify();
    // A copy, because createJdAnalysis rewrites these same fields of the record while it works.
    const OnboardingProgress p = *m_progress;
    const QString text = p.jdText.value_or(QString());
    const bool created = co_await createJdAnalysis(p.jdImageKeys, p.jdPresetLabel, p.jdSource, text);
    // Takes back the running status set above; without this the poll would go on asking for the
    // old attempt.
    if (!created && !gone(self)) {
        m_jdAnalysisStatus = OnboardingTaskStatus::failed;
        notify();
    }
}

// ---- the poll

void OnboardingFlowViewModel::schedulePoll()
{
    // The read is asked for with no delay, so a task that was just created or restored is looked
    // at right away.
    if (!m_disposed)
        m_poll->readAfter(0);
}

// One round of the poll: reads the three tasks, starts the preparation if it has become possible,
// and tells the job whether another round is needed.
QCoro::Task<ServerJobNext> OnboardingFlowViewModel::poll()
{
    // Only one round runs at a time. A call that meets a round in progress answers done, and the
    // round already running gives its own answer when it ends.
    if (m_disposed || m_polling)
        co_return ServerJobNext::done;
    QPointer<OnboardingFlowViewModel> self = this;
    m_polling = true;
    // The three reads run side by side; the preparation starts only after all of them.
    auto resume = pollResumeAnalysis();
    // A QCoro task starts running when it is called, so all three requests are already out before
    // the first co_await below.
    auto jd = pollJdAnalysis();
    auto prep = pollPrep();
    co_await resume;
    co_await jd;
    co_await prep;
    if (gone(self))
        co_return ServerJobNext::done;
    co_await startPrep();
    // Only destruction is checked here, not disposal, so that a disposed but living object still
    // has its polling flag cleared.
    if (!self)
        co_return ServerJobNext::done;
    m_polling = false;
    // Worked out after startPrep, so a preparation started in this very round keeps the poll
    // going. With the resume analysis succeeded and the JD analysis still running the answer is
    // again; once all three are idle, succeeded or failed it is done.
    const bool running = m_resumeAnalysisStatus == OnboardingTaskStatus::running
        || m_jdAnalysisStatus == OnboardingTaskStatus::running || m_prepStatus == OnboardingTaskStatus::running;
    co_return running && !m_disposed ? ServerJobNext::again : ServerJobNext::done;
}

QCoro::Task<> OnboardingFlowViewModel::pollResumeAnalysis()
{
    if (!m_progress || !m_progress->resumeAnalysisAttemptId || m_resumeAnalysisStatus != OnboardingTaskStatus::running)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    const qint64 attemptId = *m_progress->resumeAnalysisAttemptId;
    const auto attempt = co_await m_services.resumeAnalysis->getAttempt(attemptId);
    // A failed read changes nothing: the status stays running and the next round asks again. An
    // answer for an attempt that was replaced during the wait is dropped.
    if (gone(self) || !m_progress || m_progress->resumeAnalysisAttemptId != attemptId || attempt.isError())
        co_return;
    switch (attempt.value().status) {
    case ResumeAnalysisAttemptStatus::succeeded:
        m_resumeAnalysis = attempt.value();
        m_resumeAnalysisStatus = OnboardingTaskStatus::succeeded;
        // An attempt restored from the record is read as succeeded again on a later start.
        // reportOutcome is keyed by the attempt, so the event is not sent a second time.
        reportOutcome(QStringLiteral("resume_analysis_ready"), attemptId, elapsedSince(m_resumeAnalysisStartedAt));
        break;
    case ResumeAnalysisAttemptStatus::failed:
    case ResumeAnalysisAttemptStatus::abandoned:
        m_resumeAnalysisStatus = OnboardingTaskStatus::failed;
        reportOutcome(QStringLiteral("resume_analysis_failed"), attemptId);
        break;
    default:
        m_resumeAnalysisStatus = OnboardingTaskStatus::running;
    }
    notify();
}

QCoro::Task<> OnboardingFlowViewModel::pollJdAnalysis()
{
    // While a new JD is being submitted, jdAttemptId still names the former attempt, so nothing is
    // read until the submission ends.
    if (!m_progress || !m_progress->jdAttemptId || m_submittingJd || m_jdAnalysisStatus != OnboardingTaskStatus::running)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    const qint64 attemptId = *m_progress->jdAttemptId;
    const auto attempt = co_await m_services.jdAnalysis->getAttempt(attemptId);
    if (gone(self) || !m_progress || m_progress->jdAttemptId != attemptId || attempt.isError())
        co_return;
    switch (attempt.value().status) {
    case JdAnalysisAttemptStatus::succeeded:
        m_jdAnalysis = attempt.value();
        m_jdAnalysisStatus = OnboardingTaskStatus::succeeded;
        reportOutcome(QStringLiteral("jd_analysis_ready"), attemptId, elapsedSince(m_jdAnalysisStartedAt));
        break;
    case JdAnalysisAttemptStatus::failed:
    case JdAnalysisAttemptStatus::abandoned:
        m_jdAnalysisStatus = OnboardingTaskStatus::failed;
        reportOutcome(QStringLiteral("jd_analysis_failed"), attemptId);
        break;
    default:
        m_jdAnalysisStatus = OnboardingTaskStatus::running;
    }
    notify();
}

// The preparation has two stages: the fit attempt must succeed first, then the protocol made from
// it. Only when both have succeeded does the status become succeeded.
QCoro::Task<> OnboardingFlowViewModel::pollPrep()
{
    if (!m_progress || !m_progress->fitAttemptId || m_prepStatus != OnboardingTaskStatus::running)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    const qint64 fitId = *m_progress->fitAttemptId;
    const auto fit = co_await m_services.mockInterviews->getFitStatus(fitId);
    if (gone(self) || !m_progress || m_progress->fitAttemptId != fitId || fit.isError())
        co_return;
    // Still at work, or waiting: the status remains running, which makes poll() ask again.
    if (!isTerminal(fit.value().status))
        co_return;
    if (fit.value().status != MockInterviewPrepStatus::succeeded) {
        m_prepStatus = OnboardingTaskStatus::failed;
        reportOutcome(QStringLiteral("prep_failed"), fitId);
        notify();
        co_return;
    }
    // If the fit has succeeded but the protocol is still being made, the status stays running and
    // the next round reads both again from the start.
    const auto plan = co_await m_services.mockInterviews->getProtocolStatusByFit(fitId);
    if (gone(self) || !m_progress || m_progress->fitAttemptId != fitId || plan.isError())
        co_return;
    switch (plan.value().status) {
    case MockInterviewPrepStatus::succeeded:
        // Kept because prepareMock needs its attempt id, and openInterviewer refuses to move on
        // without it.
        m_protocolStatus = plan.value();
        m_prepStatus = OnboardingTaskStatus::succeeded;
        reportOutcome(QStringLiteral("interviewer_ready"), fitId, elapsedSince(m_prepStartedAt));
        break;
    case MockInterviewPrepStatus::failed:
    case MockInterviewPrepStatus::abandoned:
        m_prepStatus = OnboardingTaskStatus::failed;
        reportOutcome(QStringLiteral("prep_failed"), fitId);
        break;
    default:
        break; // asked again next time
    }
    notify();
}

// ---- interviewer preparation

QCoro::Task<> OnboardingFlowViewModel::startPrep()
{
    // Called at the end of each poll round, so it must do nothing unless there is something to
    // start: both analyses succeeded, no fit attempt recorded and no create under way.
    if (!m_progress || !m_progress->resumeAnalysisAttemptId || !m_progress->jdAttemptId
        || m_resumeAnalysisStatus != OnboardingTaskStatus::succeeded
        || m_jdAnalysisStatus != OnboardingTaskStatus::succeeded || m_progress->fitAttemptId
        || m_prepStatus == OnboardingTaskStatus::running)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    const qint64 jdAttemptId = *m_progress->jdAttemptId;
    const qint64 resumeAttemptId = *m_progress->resumeAnalysisAttemptId;
    // Set before the first suspension, so a call that arrives while the create is waiting is
    // turned away by the check above.
    m_prepStatus = OnboardingTaskStatus::running;
    m_prepStartedAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
    notify();

    MockInterviewRepository *repository = m_services.mockInterviews;
    const auto noTier = std::make_shared<bool>(false);
    PendingCreate<QString>::Create<MockInterviewPrepEnsureResult> create{
        .make = [this]() { return newUuid(); },
        .call = [repository, jdAttemptId, resumeAttemptId, noTier](QString requestId) {
            return ensurePrepOnTier(repository, jdAttemptId, resumeAttemptId, requestId, noTier);
        },
        .isTerminal = &answeredOk<MockInterviewPrepEnsureResult>,
        .current = [this, jdAttemptId]() {
            return !m_disposed && m_progress && m_progress->jdAttemptId == jdAttemptId;
        }};
    auto sending = m_prepCreate.send<MockInterviewPrepEnsureResult>(std::move(create));
    const auto sent = co_await std::move(sending);
    // The preparation belongs to one JD attempt. If another JD was submitted during the wait, this
    // answer is for the old job and must not be recorded as the new job's fit attempt.
    if (gone(self) || !sent || !m_progress || m_progress->jdAttemptId != jdAttemptId)
        co_return;
    // Tested before the answer, which is an error in this case too. The task fails on the page,
    // but no prep_failed event is sent since no request was made.
    if (*noTier) {
        m_prepStatus = OnboardingTaskStatus::failed;
        notify();
        co_return;
    }
    const Result<MockInterviewPrepEnsureResult> &ensured = sent->answer;
    if (ensured.isOk()) {
        m_progress->fitAttemptId = ensured.value().attemptId;
        co_await save();
        if (gone(self))
            co_return;
        report(QStringLiteral("analysis"), QStringLiteral("prep_started"));
        schedulePoll();
    } else {
        m_prepStatus = OnboardingTaskStatus::failed;
        report(QStringLiteral("analysis"), QStringLiteral("prep_failed"));
    }
    notify();
}

QCoro::Task<> OnboardingFlowViewModel::retryPrep()
{
    if (!m_progress)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    // Both ids go: the request id so that the next create is a new request, and the fit attempt id
    // because startPrep returns while one is recorded. The two analyses are kept and used again.
    m_progress->prepRequestId.reset();
    m_progress->fitAttemptId.reset();
    resetPrep();
    co_await save();
    if (gone(self))
        co_return;
    co_await startPrep();
}

QCoro::Task<> OnboardingFlowViewModel::openInterviewer()
{
    if (m_prepStatus == OnboardingTaskStatus::succeeded && m_protocolStatus)
        co_await goTo(OnboardingStep::ready);
}

std::optional<QString> OnboardingFlowViewModel::jobTitle() const
{
    if (!m_progress)
        return std::nullopt;
    // The analysed title wins. Without an analysis or its V2 report, or when the title is only
    // white space, the preset's label is used, and that can be none.
    if (m_jdAnalysis && m_jdAnalysis->reportV2) {
        const QString title = unicode_text::trimmed(m_jdAnalysis->reportV2->displayTitle());
        if (!title.isEmpty())
            return title;
    }
    return m_progress->jdPresetLabel;
}

QCoro::Task<> OnboardingFlowViewModel::markResumeInsightSeen()
{
    if (!m_resumeAnalysis || m_insightSeenSent)
        co_return;
    // Set before the call, so showing the insight again while the request is under way does not
    // send it twice. The answer is not looked at.
    m_insightSeenSent = true;
    const QString kind = m_resumeAnalysis->reportV5 ? QStringLiteral("topic") : QStringLiteral("probe_map");
    co_await m_services.onboarding->markValueSeen(kind, m_resumeAnalysis->attemptId);
}

// ---- the trial

QCoro::Task<std::optional<OnboardingMockLaunch>> OnboardingFlowViewModel::prepareMock()
{
    using Launch = std::optional<OnboardingMockLaunch>;
    // An empty launch tells the page to open nothing. The reason, if there is one to show, is in
    // mockError().
    if (!m_progress || !m_protocolStatus || m_preparingMock)
        co_return Launch();
    QPointer<OnboardingFlowViewModel> self = this;
    // An earlier trial whose end could not be settled comes first. This press only settles it and
    // opens nothing; a new trial takes another press.
    if (m_pendingMockEnd) {
        // Copied because settleEnd clears m_pendingMockEnd while the reason is still in use.
        const std::optional<QString> reason = m_pendingMockEnd->endReason;
        co_await onMockClosed(reason);
        co_return Launch();
    }
    m_preparingMock = true;
    m_mockError.reset();
    notify();

    // The id is stored before the call. If the answer is lost, the next press sends the same id
    // again instead of asking for a second session.
    if (!m_progress->mockRequestId) {
        m_progress->mockRequestId = newUuid();
        co_await save();
        if (gone(self) || !m_progress)
            co_return Launch();
    }
    const QString requestId = *m_progress->mockRequestId;
    const auto prepared = co_await m_services.mockInterviews->prepare(m_protocolStatus->attemptId, true, requestId);
    if (gone(self) || !m_progress)
        co_return Launch();
    m_preparingMock = false;
    if (prepared.isError()) {
        m_mockError = prepared.errorAs<ApiError>()
            ? LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The interviewer isn't ready yet. Please try again later."))
            : LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The network is unstable. Please try again later."));
        report(QStringLiteral("ready"), QStringLiteral("mock_prepare_failed"));
        notify();
        co_return Launch();
    }
    const MockInterviewPrepareResult result = prepared.value();
    // Recorded before the live screen opens, because loadSessionDetail finds the session by this
    // id when the screen closes without a reason.
    m_progress->mockSessionId = result.sessionId;
    co_await save();
    if (gone(self))
        co_return Launch();
    // A repeated request id can bring back an earlier session, and that one may already be over.
    // It is then settled here instead of being opened.
    if (result.reused) {
        const bool settled = co_await settleIfReusedSessionEnded();
        if (gone(self) || settled)
            co_return Launch();
    }
    report(QStringLiteral("ready"), QStringLiteral("mock_started"), {{QStringLiteral("onboarding_trial"), result.onboardingTrial}});
    notify();
    co_return OnboardingMockLaunch{result.sessionId, result.wsUrl, result.onboardingTrial};
}

// True when an ended session was handed to settleEnd, whatever came of it. False when no session
// detail is held or the session is still active, and prepareMock then goes on to launch it.
QCoro::Task<bool> OnboardingFlowViewModel::settleIfReusedSessionEnded()
{
    QPointer<OnboardingFlowViewModel> self = this;
    co_await loadSessionDetail();
    if (gone(self) || !m_mockSession || m_mockSession->isActive())
        co_return false;
    // A copy, since settleEnd may reset m_mockSession while the detail is still needed for the
    // analytics.
    const MockInterviewSessionDetail detail = *m_mockSession;
    const std::function<QCoro::Task<>()> settle = [this, detail]() { return settleEnd(detail.endReason, detail); };
    co_await withClosingGuard(settle);
    co_return true;
}

QCoro::Task<> OnboardingFlowViewModel::loadSessionDetail()
{
    if (!m_progress || !m_progress->mockSessionId)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    const auto detail = co_await m_services.mockInterviews->getSessionDetail(*m_progress->mockSessionId);
    // On an error m_mockSession keeps the value it had, so callers must still test it for none.
    if (gone(self) || detail.isError())
        co_return;
    m_mockSession = detail.value();
    notify();
}

// Keeps closingMock() true for as long as the end is being settled, and takes it back on every way
// out, an exception included.
QCoro::Task<> OnboardingFlowViewModel::withClosingGuard(std::function<QCoro::Task<>()> settle)
{
    QPointer<OnboardingFlowViewModel> self = this;
    m_closingMock = true;
    notify();
    try {
        // settle is a by-value parameter, so it lives in this coroutine's frame until the awaited
        // task ends. That matters for the lambda in onMockClosed, which is a coroutine itself and
        // reads its captures from this object after each wait.
        co_await settle();
    } catch (...) {
        if (self) {
            m_closingMock = false;
            notify();
        }
        throw;
    }
    if (!self)
        co_return;
    m_closingMock = false;
    notify();
}

QCoro::Task<> OnboardingFlowViewModel::onMockClosed(std::optional<QString> endReason)
{
    QPointer<OnboardingFlowViewModel> self = this;
    // A reported reason is proof enough that the trial ended, so it is settled without reading the
    // session; the finish event then carries no duration or points.
    if (endReason) {
        const std::function<QCoro::Task<>()> settle = [this, endReason]() { return settleEnd(endReason, std::nullopt); };
        co_await withClosingGuard(settle);
        co_return;
    }
    // Without a reason the screen may have closed over a live trial, so the session itself is
    // asked whether it ended and why.
    const std::function<QCoro::Task<>()> settle = [this, self]() -> QCoro::Task<> {
        co_await loadSessionDetail();
        if (gone(self) || !m_mockSession || m_mockSession->isActive())
            co_return; // still running: the ready page offers to go back to it
        const MockInterviewSessionDetail detail = *m_mockSession;
        co_await settleEnd(detail.endReason, detail);
    };
    co_await withClosingGuard(settle);
}

// Lets the service's onboarding state decide what the trial's end means: finished, to be started
// anew, or not known yet and kept for later.
QCoro::Task<> OnboardingFlowViewModel::settleEnd(std::optional<QString> endReason,
                                                 std::optional<MockInterviewSessionDetail> detail)
{
    QPointer<OnboardingFlowViewModel> self = this;
    Result<OnboardingState> state = co_await m_services.onboarding->getState();
    // With kStateAttempts at 3 there is one read and at most two more, each after a 3,000 ms
    // sleep: attempts 1 and 2 retry, and at 3 the loop ends with the last error in state.
    for (int attempt = 1; attempt < kStateAttempts && state.isError(); ++attempt) {
        if (gone(self))
            co_return;
        co_await m_clock->sleep(kPollIntervalMs);
        if (gone(self))
            co_return;
        state = co_await m_services.onboarding->getState();
    }
    if (gone(self) || !m_progress)
        co_return;
    if (state.isError()) {
        // The reason is kept so that the next press of start settles this end first. The session
        // and request ids stay in the record, as an end without a reason needs the session id to
        // read the detail again.
        m_pendingMockEnd = PendingMockEnd{endReason};
        m_mockSession.reset();
        m_mockError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The network is unstable. Press start again."));
        notify();
        co_return;
    }
    m_pendingMockEnd.reset();
    if (!state.value().showOnboarding) {
        // The service counted the trial and closed the onboarding.
        AnalyticsProperties extra;
        if (endReason)
            extra.append({QStringLiteral("end_reason"), *endReason});
        if (detail) {
            // Whole seconds, with the remainder dropped: a count of 90,500 is reported as 90.
            if (const auto duration = detail->duration())
                extra.append({QStringLiteral("duration_seconds"), qint64(duration->count() / 1000)});
            extra.append({QStringLiteral("charged_points"), detail->chargedPoints});
        }
        report(QStringLiteral("mock"), QStringLiteral("mock_finished"), extra);
        co_await goTo(OnboardingStep::finished);
        co_return;
    }
    // The trial did not count (the interviewer never connected): the next start prepares anew.
    m_progress->mockRequestId.reset();
    // Cleared together with the request id, or a later close would look up the trial that did not
    // count.
    m_progress->mockSessionId.reset();
    m_mockSession.reset();
    m_mockError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The interviewer couldn't connect. Press start again."));
    co_await save();
    if (gone(self))
        co_return;
    report(QStringLiteral("ready"), QStringLiteral("mock_not_started"));
    notify();
}

// Ties a PendingCreate to one id field of the progress record. The member initialisers call this
// during construction, which works because the callbacks capture only this and the field and look
// at m_progress when they run.
PendingCreate<QString>::Slot OnboardingFlowViewModel::progressSlot(std::optional<QString> OnboardingProgress::*field)
{
    return {
        [this, field]() { return m_progress ? (*m_progress).*field : std::nullopt; },
        [this, field](QString requestId) {
            if (m_progress)
                (*m_progress).*field = requestId;
            return okOnceDone(save());
        },
        {},
        [this, field](QString) {
            // The answer's own fields replace it; the save that records them drops it too.
            if (m_progress)
                ((*m_progress).*field).reset();
            // Nothing is saved here. The id leaves the stored record with the save that each
            // create makes after recording its attempt.
            return nothingToAwait();
        },
    };
}
