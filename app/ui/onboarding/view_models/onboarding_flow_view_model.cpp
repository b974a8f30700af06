/*
 * Carries a user through onboarding: it restores or creates the account's progress record, imports
 * a resume, collects the JD as text or screenshots, and ends by skipping or completing. start
 * fills m_progress, and the step, import and submit operations do nothing before that. They change
 * the record in memory, write it to the store, then report analytics and emit changed. Import
 * progress arrives through the coordinator's signal in checkImport, which records the resume id
 * and starts the analysis. Since the object can go away during an await, coroutines that continue
 * afterwards hold a QPointer and test it before they touch members again.
 */
#include "onboarding_flow_view_model.h"

#include "application/server_work/server_job.h"
#include "clock.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "utils/detach.h"
#include "utils/language_change.h"
#include "utils/unicode_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

Q_LOGGING_CATEGORY(lcOnboarding, "kestrova.onboarding")

namespace {

// report puts this before each screen name, so "import_resume" is sent as
// "onboarding_import_resume".
const QString kScreenPrefix = QStringLiteral("onboarding_");

QString screenOf(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::importResume:
        return QStringLiteral("import_resume");
    case OnboardingStep::targetJob:
        return QStringLiteral("target_job");
    case OnboardingStep::analysis:
        return QStringLiteral("analysis");
    case OnboardingStep::ready:
        return QStringLiteral("ready");
    case OnboardingStep::finished:
        return QStringLiteral("finished");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return QString();
}

} // namespace

// An absent list counts as 0, just like an empty one. The first experience is the first in list
// order and is taken only from a non-empty list, as first() requires.
OnboardingResumeSummary OnboardingResumeSummary::fromResume(const Resume &resume)
{
    OnboardingResumeSummary s;
    s.name = unicode_text::trimmed(resume.personalInfo.name);
    s.experienceCount = int(resume.professionalExperience.value_or(QList<ResumeExperienceItem>()).size());
    s.projectCount = int(resume.projects ? resume.projects->size() : 0);
    s.educationCount = int(resume.education ? resume.education->size() : 0);
    if (resume.professionalExperience && !resume.professionalExperience->isEmpty())
        s.firstExperience = resume.professionalExperience->first();
    return s;
}

const QList<OnboardingJdPreset> &onboardingJdPresets()
{
    // The lambda runs once, on the first call, and later calls share its list. That holds for an
    // empty list too: a file that could not be opened isn't tried again.
    static const QList<OnboardingJdPreset> presets = [] {
        QList<OnboardingJdPreset> out;
        QFile file(QStringLiteral(":/Kestrova/ui/onboarding/view_models/onboarding_jd_presets.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcOnboarding) << "the built-in JD presets are missing";
            return out;
        }
        // Text that doesn't parse gives an empty array, hence no presets. Missing keys become
        // empty strings. The values are positional and must follow the field order of
        // OnboardingJdPreset.
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject o = v.toObject();
            out.append({o.value(QLatin1String("id")).toString(), o.value(QLatin1String("label")).toString(),
                        o.value(QLatin1String("job_title")).toString(), o.value(QLatin1String("jd_text")).toString(),
                        o.value(QLatin1String("label_en")).toString()});
        }
        return out;
    }();
    return presets;
}

std::optional<OnboardingJdPreset> onboardingJdPresetById(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const OnboardingJdPreset &preset : onboardingJdPresets()) {
        if (preset.id == *id)
            return preset;
    }
    return std::nullopt;
}

// The clock is taken from m_services because the parameter has already been moved from.
OnboardingFlowViewModel::OnboardingFlowViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_clock(m_services.clock ? m_services.clock : Clock::system())
{
    if (!m_services.uuid)
        m_services.uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    m_poll = new ServerJob({kPollIntervalMs}, m_clock, m_services.lifecycle, this);
    // poll itself returns what the job does next, so the second function passes it through
    // unchanged. The job starts idle and doesn't poll until it is armed.
    m_poll->follow<ServerJobNext>([this]() { return poll(); }, [](ServerJobNext next) { return next; },
                                  ServerJob::Start::idle);
    // The errors are read in the language of the moment.
    followLanguageChanges(this, [this] { notify(); });
}

OnboardingFlowViewModel::~OnboardingFlowViewModel()
{
    dispose();
}

void OnboardingFlowViewModel::dispose()
{
    // Runs at most once, though it can be called directly and again by the destructor. The flag is
    // set first, so notify stays silent from here on.
    if (m_disposed)
        return;
    m_disposed = true;
    m_poll->stop();
    // By its handle: the coordinator may already be gone when the app shuts down.
    disconnect(m_importConnection);
}

void OnboardingFlowViewModel::notify()
{
    if (!m_disposed)
        emit changed();
}

QString OnboardingFlowViewModel::newUuid() const
{
    return m_services.uuid();
}

bool OnboardingFlowViewModel::pollScheduled() const
{
    return m_poll->isArmed();
}

QCoro::Task<> OnboardingFlowViewModel::save()
{
    if (!m_progress)
        co_return;
    // The copy lives in the coroutine frame, so later changes to m_progress don't reach the record
    // being written.
    const OnboardingProgress record = *m_progress;
    // A failed write leaves the memory ahead of the stored record.
    co_await m_services.progress->write(record);
}

// For callers that can't await, such as checkImport; they go on before the write has ended.
void OnboardingFlowViewModel::saveDetached()
{
    if (m_progress)
        detach(m_services.progress->write(*m_progress), this, "onboarding progress write");
}

QCoro::Task<> OnboardingFlowViewModel::goTo(OnboardingStep step)
{
    // Going to the current step writes nothing and reports no page view.
    if (!m_progress || m_progress->step == step)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    m_progress->step = step;
    co_await save();
    if (gone(self))
        co_return;
    reportPageView();
    notify();
}

QString OnboardingFlowViewModel::currentScreenName() const
{
    return screenOf(step());
}

void OnboardingFlowViewModel::report(const QString &screen, const QString &action, AnalyticsProperties extra)
{
    // Without an analytics service, or after dispose, events are dropped.
    if (!m_services.analytics || m_disposed)
        return;
    AnalyticsProperties properties{{QStringLiteral("screen"), kScreenPrefix + screen},
                                   {QStringLiteral("action"), action}};
    properties.append(extra);
    detach(m_services.analytics->track(QStringLiteral("onboarding_action"), properties), this, "onboarding event");
}

void OnboardingFlowViewModel::reportPageView()
{
    // Repeated calls on the same step report one view. Going back from ready to analysis counts as
    // a new one, because only the last step is remembered.
    if (!m_progress || m_lastViewedStep == m_progress->step)
        return;
    m_lastViewedStep = m_progress->step;
    report(screenOf(m_progress->step), QStringLiteral("page_viewed"));
}

void OnboardingFlowViewModel::reportOutcome(const QString &action, qint64 attemptId, AnalyticsProperties extra)
{
    if (!m_progress)
        return;
    // Action and attempt form the key, so action "done" for attempt 42 gives "done:42". It is kept
    // in the stored progress, so the same outcome isn't reported again after a restart that
    // restores the record.
    const QString key = action + QLatin1Char(':') + QString::number(attemptId);
    if (m_progress->reportedEvents.contains(key))
        return;
    m_progress->reportedEvents.append(key);
    saveDetached();
    report(QStringLiteral("analysis"), action, std::move(extra));
}

AnalyticsProperties OnboardingFlowViewModel::elapsedSince(const std::optional<QDateTime> &started) const
{
    // Without a start time the property is left out rather than sent as 0. Otherwise whole seconds
    // are sent: 90,500 ms become 90.
    if (!started)
        return {};
    const qint64 seconds = (m_clock->nowMs() - started->toMSecsSinceEpoch()) / 1000;
    return {{QStringLiteral("elapsed_seconds"), seconds}};
}

// ---- start and restore

void OnboardingFlowViewModel::retryStart()
{
    detach(start(), this, "onboarding start");
}

// Can run again through retryStart after an account error. The record is keyed by the account
// scope, so the scope has to be known before anything is read.
QCoro::Task<> OnboardingFlowViewModel::start()
{
    QPointer<OnboardingFlowViewModel> self = this;
    m_loading = true;
    m_loadError.reset();
    notify();

    const Result<QString> scope = co_await m_services.scopes->currentAccountScope();
    if (gone(self))
        co_return;
    // A blank scope counts as a failure, since no record could be told apart by it.
    if (scope.isError() || unicode_text::trimmed(scope.value()).isEmpty()) {
        m_loading = false;
        m_loadError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("Can't read your account right now. Please try again later."));
        notify();
        co_return;
    }

    const auto read = co_await m_services.progress->read(scope.value());
    if (gone(self))
        co_return;
    // A read error is handled like an absent record: the flow begins with a fresh one.
    const bool fresh = read.isError() || !read.value();
    if (fresh) {
        m_progress = OnboardingProgress::fresh(scope.value(), m_clock->nowMs());
        co_await save();
        if (gone(self))
            co_return;
    } else {
        m_progress = *read.value();
    }

    // Connected once, even if start runs again, and before the recovery below, so changes
    // signalled while the coordinator activates reach checkImport.
    if (m_services.imports && !m_importConnection)
        m_importConnection = connect(m_services.imports, &ResumeImportCoordinator::changed, this, [this] { checkImport(); });
    detach(_recoverImport(), this, "onboarding import recovery");

    m_loading = false;
    report(currentScreenName(), fresh ? QStringLiteral("flow_started") : QStringLiteral("flow_resumed"));
    reportPageView();
    notify();
    // The import may have ended before the connection was made, and that signal won't come again,
    // so the session is looked at once here.
    checkImport();

    // Comes last, after loading was cleared and announced, so the page is usable while the tasks
    // are being restored.
    co_await restoreTasks();
}

QCoro::Task<> OnboardingFlowViewModel::_recoverImport()
{
    if (!m_services.imports)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    co_await m_services.imports->activate();
    if (gone(self) || !m_progress)
        co_return;
    // Sessions are looked up only after activate has finished. A request with neither a resume id
    // nor a session can't go on, so the user is asked to import again.
    if (m_progress->resumeImportRequestId && !m_progress->resumeId
        && !m_services.imports->sessionForRequest(*m_progress->resumeImportRequestId)) {
        m_importError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The resume import was interrupted. Please import it again."));
        notify();
    }
}

// ---- steps

QCoro::Task<> OnboardingFlowViewModel::goBack()
{
    // Ready is the one step with a way back; on the others this does nothing.
    if (step() == OnboardingStep::ready)
        co_await goTo(OnboardingStep::analysis);
}

QCoro::Task<> OnboardingFlowViewModel::restartImport()
{
    // Without an import error nothing happens. The error itself stays until importResume clears
    // it.
    if (m_importError)
        co_await goTo(OnboardingStep::importResume);
}

void OnboardingFlowViewModel::back()
{
    detach(goBack(), this, "onboarding back");
}

// ---- resume import

std::optional<ResumeImportClientPhase> OnboardingFlowViewModel::importPhase() const
{
    // A recorded resume id or an import error ends the phase even if the session still exists.
    if (!m_progress || !m_progress->resumeImportRequestId || m_progress->resumeId || m_importError || !m_services.imports)
        return std::nullopt;
    const auto session = m_services.imports->sessionForRequest(*m_progress->resumeImportRequestId);
    if (!session)
        return std::nullopt;
    return session->phase;
}

std::optional<QString> OnboardingFlowViewModel::resumeFileName() const
{
    return m_progress ? m_progress->resumeFileName : std::nullopt;
}

QCoro::Task<> OnboardingFlowViewModel::importResume(QString filePath, QString fileName)
{
    if (!m_progress || !m_services.imports)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    // A JD that was already submitted is kept across a new import, so the user goes straight to
    // the analysis instead of entering it again.
    const OnboardingStep target = m_progress->jdAttemptId ? OnboardingStep::analysis : OnboardingStep::targetJob;

    if (const auto active = m_services.imports->activeSession()) {
        // The running import is this flow's own: only the step moves and no second import begins.
        // An active session of another request is refused with an error instead.
        if (active->requestId == m_progress->resumeImportRequestId) {
            m_progress->step = target;
            co_await save();
            if (gone(self))
                co_return;
            reportPageView();
            notify();
        } else {
            m_importError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("Another resume is being imported. Please try again shortly."));
            notify();
        }
        co_return;
    }

    const QString requestId = m_services.imports->beginImport(filePath);
    // Drops what came from the former resume, both in memory and in the record, so that no old
    // summary, analysis or plan is shown for the new one. The JD attempt stays.
    m_importError.reset();
    m_resumeSummary.reset();
    m_resumeAnalysis.reset();
    m_resumeAnalysisStatus = OnboardingTaskStatus::idle;
    resetPrep();
    OnboardingProgress &p = *m_progress;
    p.step = target;
    p.resumeImportRequestId = requestId;
    p.resumeFileName = fileName;
    p.resumeId.reset();
    p.resumeAnalysisRequestId.reset();
    p.resumeAnalysisAttemptId.reset();
    p.forgetPlanAndTrial();
    co_await save();
    if (gone(self))
        co_return;
    report(QStringLiteral("import_resume"), QStringLiteral("resume_import_started"));
    reportPageView();
    notify();
    // Signals sent before the new request id was in the record were matched against the old one,
    // so the new session is checked once now.
    checkImport();
}

void OnboardingFlowViewModel::checkImport()
{
    // Runs on each coordinator change and has to bear repetition: a recorded resume id stops the
    // completed case from running twice, and m_importError does so for the failed case.
    if (m_disposed || !m_progress || !m_progress->resumeImportRequestId || m_progress->resumeId || !m_services.imports)
        return;
    const auto session = m_services.imports->sessionForRequest(*m_progress->resumeImportRequestId);
    if (!session)
        return;
    switch (session->phase) {
    case ResumeImportClientPhase::completed: {
        const auto resumeId = session->resumeId();
        // A completed session without an id records nothing, so a later change can still bring it.
        if (!resumeId)
            return;
        // Set before the detached calls below, so a change signalled by one of them ends at the
        // guard above instead of starting a second analysis.
        m_progress->resumeId = resumeId;
        saveDetached();
        // Uses the resume the session already carries and fetches it only when it is absent.
        if (session->thread && session->thread->resume)
            m_resumeSummary = OnboardingResumeSummary::fromResume(*session->thread->resume);
        else
            detach(loadResumeSummary(*resumeId), this, "onboarding resume summary");
        report(QStringLiteral("import_resume"), QStringLiteral("resume_import_result"),
               {{QStringLiteral("result"), QStringLiteral("succeeded")}});
        detach(m_services.imports->acknowledge(session->requestId), this, "onboarding import acknowledge");
        detach(createResumeAnalysis(), this, "onboarding resume analysis");
        notify();
        return;
    }
    case ResumeImportClientPhase::failed:
        if (m_importError)
            return;
        // The session's own message is kept as it came, while the fallback is a translatable text.
        m_importError = session->message ? LocalText::fixed(*session->message)
                                        : LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The resume import failed. Please import another one."));
        report(QStringLiteral("import_resume"), QStringLiteral("resume_import_result"),
               {{QStringLiteral("result"), QStringLiteral("failed")}});
        notify();
        return;
    default:
        // The coordinator can signal without a change of phase; only a new phase is passed on to
        // the page.
        if (m_lastImportPhase != session->phase) {
            m_lastImportPhase = session->phase;
            notify();
        }
    }
}

QCoro::Task<> OnboardingFlowViewModel::loadResumeSummary(qint64 resumeId)
{
    QPointer<OnboardingFlowViewModel> self = this;
    const QString id = QString::number(resumeId);
    const Result<Thread> thread = co_await m_services.interviews->getResume(id);
    // The user may have imported another resume during the fetch, so the result is kept only if
    // the id still matches. A failed fetch leaves the summary empty and shows no error.
    if (gone(self) || !m_progress || m_progress->resumeId != resumeId || thread.isError() || !thread.value().resume)
        co_return;
    m_resumeSummary = OnboardingResumeSummary::fromResume(*thread.value().resume);
    notify();
}

// ---- JD input

void OnboardingFlowViewModel::updateJdDraft(const QString &text)
{
    // Setting the same text again, for instance a preset's text coming back from the input field,
    // keeps the selection and the error.
    if (text == m_jdDraft)
        return;
    m_jdDraft = text;
    // An edit that departs from the preset's text drops the selection, so submitJd won't label
    // changed text as a preset.
    if (const auto preset = onboardingJdPresetById(m_selectedPresetId); preset && preset->jdText != text)
        m_selectedPresetId.reset();
    m_jdError.reset();
    notify();
}

void OnboardingFlowViewModel::selectPreset(const OnboardingJdPreset &preset)
{
    m_selectedPresetId = preset.id;
    m_jdDraft = preset.jdText;
    m_jdError.reset();
    notify();
}

QCoro::Task<> OnboardingFlowViewModel::attachJdImage(QByteArray bytes, QString contentType)
{
    // Counts the images in the list whatever their state, so one that is uploading or has failed
    // takes up a place until it is removed.
    if (m_jdImages.size() >= kMaxJdImages) {
        m_jdError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("Up to 3 screenshots"));
        notify();
        co_return;
    }
    if (contentType != QLatin1String("image/png") && contentType != QLatin1String("image/jpeg")) {
        m_jdError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("Only PNG or JPG screenshots are supported"));
        notify();
        co_return;
    }
    // The limit itself is allowed; one byte more is refused.
    if (bytes.size() > kMaxJdImageBytes) {
        m_jdError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The screenshot is too large; each must be 10MB or smaller"));
        notify();
        co_return;
    }
    QPointer<OnboardingFlowViewModel> self = this;
    // Appended before the upload, without a key and marked as uploading, so the page can show it
    // and canSubmitJd waits for it.
    OnboardingJdImage image{newUuid(), bytes, contentType, std::nullopt, true, false};
    const QString id = image.id;
    m_jdImages.append(image);
    m_jdError.reset();
    notify();

    JdAnalysisImageUploadInput input{bytes, contentType};
    const Result<QString> uploaded = co_await m_services.jdAnalysis->uploadImage(input);
    if (gone(self))
        co_return;
    // Searched by id after the await, since images may have been added or removed meanwhile and an
    // earlier position would no longer hold.
    const auto it = std::find_if(m_jdImages.begin(), m_jdImages.end(), [&](const auto &i) { return i.id == id; });
    if (it == m_jdImages.end())
        co_return; // removed meanwhile
    OnboardingJdImage done = *it;
    done.uploading = false;
    if (uploaded.isOk()) {
        done.uploadedKey = uploaded.value();
    } else {
        // The failed image stays in the list without a key; the user has to remove it.
        done.failed = true;
        m_jdError = LocalText::of<OnboardingFlowViewModel>(QT_TR_NOOP("The screenshot failed to upload. Remove it and add it again."));
    }
    *it = done;
    notify();
}

void OnboardingFlowViewModel::removeJdImage(const QString &id)
{
    m_jdImages.removeIf([&](const OnboardingJdImage &i) { return i.id == id; });
    // The message stays while a failed image is left: with two failed, removing one keeps it and
    // removing the second clears it.
    if (std::none_of(m_jdImages.begin(), m_jdImages.end(), [](const auto &i) { return i.failed; }))
        m_jdError.reset();
    notify();
}

// One image still uploading blocks the submission even when there is text, so it can't be left out
// unnoticed. Failed images neither block nor count: a blank draft needs at least one uploaded key.
bool OnboardingFlowViewModel::canSubmitJd() const
{
    if (m_submittingJd)
        return false;
    bool anyKey = false;
    for (const OnboardingJdImage &image : m_jdImages) {
        if (image.uploading)
            return false;
        anyKey = anyKey || image.uploadedKey.has_value();
    }
    return !unicode_text::trimmed(m_jdDraft).isEmpty() || anyKey;
}

QCoro::Task<> OnboardingFlowViewModel::submitJd()
{
    if (!m_progress || !canSubmitJd())
        co_return;
    const QString text = unicode_text::trimmed(m_jdDraft);
    QStringList keys;
    for (const OnboardingJdImage &image : m_jdImages) {
        if (image.uploadedKey)
            keys << *image.uploadedKey;
    }
    // Submitting the same input again returns to the existing attempt instead of creating another.
    // The keys are compared in order, so the same screenshots in a different order count as a
    // change.
    if (m_progress->jdAttemptId && m_submittedJdText == text && m_submittedJdImageKeys == keys) {
        co_await goTo(OnboardingStep::analysis);
        co_return;
    }
    const auto preset = onboardingJdPresetById(m_selectedPresetId);
    // A preset wins even when screenshots are attached. Otherwise keys with text give mixed, keys
    // alone give screenshot, and text alone stays text.
    OnboardingJdSource source = OnboardingJdSource::text;
    if (preset)
        source = OnboardingJdSource::preset;
    else if (!keys.isEmpty())
        source = text.isEmpty() ? OnboardingJdSource::screenshot : OnboardingJdSource::mixed;
    // Only a preset has a job title to pass on at this point.
    const std::optional<QString> label = preset ? std::optional(preset->jobTitle) : std::nullopt;
    co_await createJdAnalysis(keys, label, source, text);
}

// ---- leaving

QCoro::Task<bool> OnboardingFlowViewModel::skip(QString reason)
{
    // A second call while the first still waits returns false and sends nothing.
    if (m_skipping)
        co_return false;
    QPointer<OnboardingFlowViewModel> self = this;
    m_skipping = true;
    notify();
    // The dismissal has to succeed before anything local is cleared. On an error the flow stays as
    // it was, and false tells the caller not to leave.
    const Result<OnboardingState> dismissed = co_await m_services.onboarding->dismiss();
    if (gone(self))
        co_return false;
    m_skipping = false;
    if (dismissed.isError()) {
        notify();
        co_return false;
    }
    report(currentScreenName(), QStringLiteral("skipped"), {{QStringLiteral("reason"), reason}});
    co_await handOver();
    co_return true;
}

QCoro::Task<> OnboardingFlowViewModel::complete()
{
    QPointer<OnboardingFlowViewModel> self = this;
    report(QStringLiteral("finished"), QStringLiteral("completed"));
    // The analysis may not be in memory, so it is fetched here, as handOver needs it for the
    // default JD. If the fetch fails or the attempt hasn't succeeded, completion goes on without
    // it.
    if (!m_jdAnalysis && m_progress && m_progress->jdAttemptId) {
        const auto attempt = co_await m_services.jdAnalysis->getAttempt(*m_progress->jdAttemptId);
        if (gone(self))
            co_return;
        // Tested again because the analysis may have been set during the await; that value is
        // kept.
        if (attempt.isOk() && attempt.value().status == JdAnalysisAttemptStatus::succeeded && !m_jdAnalysis)
            m_jdAnalysis = attempt.value();
    }
    co_await handOver();
}

QCoro::Task<> OnboardingFlowViewModel::handOver()
{
    if (!m_progress)
        co_return;
    QPointer<OnboardingFlowViewModel> self = this;
    // Copied before the awaits, so clearing the record doesn't depend on m_progress still being
    // there.
    const QString scope = m_progress->accountScope;
    const std::optional<QString> title = jobTitle();
    // The default JD needs both a finished analysis and a job title; otherwise the stored choice
    // isn't touched.
    if (m_jdAnalysis && title && m_services.defaultJd) {
        const std::optional<InterviewJdAttachment> attachment = InterviewJdAttachment{m_jdAnalysis->attemptId, *title};
        co_await m_services.defaultJd->write(attachment);
        if (gone(self))
            co_return;
    }
    // Cleared last, so if the app stops during the write above, the progress record is still
    // there.
    co_await m_services.progress->clear(scope);
}
