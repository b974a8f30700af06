#include "ui/resume/view_models/async_resume_import_view_model.h"

#include "clock.h"
#include "domain/models/resume/resume_import_preview.h"
#include "utils/detach.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcResumeImportScreen, "kestrova.resume.import_screen")

namespace {

using Phase = AsyncResumeImportViewModel::Phase;

struct Band {
    double floor;
    double cap;
    double step; // 0: no ticking in this phase
};

// The service reports no reading progress, so each phase advances a simulated value
// within its band.
Band bandOf(Phase phase, double current)
{
    switch (phase) {
    case Phase::none:
    case Phase::preparing:
    case Phase::uploading:
        return {0, 0, 0};
    case Phase::submitting:
        return {0.04, 0.12, 0.012};
    case Phase::queued:
        return {0.08, 0.30, 0.008};
    case Phase::processing:
        return {0.32, 0.92, 0.006};
    case Phase::loadingResult:
        return {0.96, 0.98, 0.003};
    case Phase::completed:
        return {1, 1, 0};
    case Phase::failed:
        return {current, current, 0};
    }
    return {0, 0, 0};
}

Phase phaseOf(const std::optional<ResumeImportSession> &session)
{
    if (!session)
        return Phase::none;
    switch (session->phase) {
    case ResumeImportClientPhase::preparing: return Phase::preparing;
    case ResumeImportClientPhase::uploading: return Phase::uploading;
    case ResumeImportClientPhase::submitting: return Phase::submitting;
    case ResumeImportClientPhase::queued: return Phase::queued;
    case ResumeImportClientPhase::processing: return Phase::processing;
    case ResumeImportClientPhase::loadingResult: return Phase::loadingResult;
    case ResumeImportClientPhase::completed: return Phase::completed;
    case ResumeImportClientPhase::failed: return Phase::failed;
    }
    return Phase::none;
}

bool isPricedRefusal(const std::optional<int> &code)
{
    return code && (*code == 413003 || *code == 413004 || *code == 413005);
}

QString percent(double value)
{
    // A hair above the exact value, so 0.08 after additions reads 8 and not 7.
    return QString::number(int(std::floor(std::clamp(value, 0.0, 1.0) * 100 + 1e-9))) + QLatin1Char('%');
}

ResumeImportPreviewTitles previewTitles()
{
    return {AsyncResumeImportViewModel::tr("Education"),
            AsyncResumeImportViewModel::tr("Experience"),
            AsyncResumeImportViewModel::tr(", ", "separator between skills"),
            AsyncResumeImportViewModel::tr("Personal Info"),
            AsyncResumeImportViewModel::tr("Projects"),
            AsyncResumeImportViewModel::tr("Skills"),
            AsyncResumeImportViewModel::tr("Summary")};
}

QString joined(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

QVariantMap entry(const QString &heading, const QString &detail)
{
    return {{QStringLiteral("heading"), heading}, {QStringLiteral("detail"), detail}};
}

QVariantMap section(const QString &title, const QVariantList &entries)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("entries"), entries}};
}

} // namespace

AsyncResumeImportViewModel::AsyncResumeImportViewModel(ResumeImportCoordinator *coordinator, QString requestId,
                                                       Clock *clock, QObject *parent)
    : QObject(parent), m_coordinator(coordinator), m_requestId(std::move(requestId)),
      m_ticker(clock->createTimer(this))
{
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &ClockTimer::timeout, this, &AsyncResumeImportViewModel::_tick);
    if (m_coordinator)
        connect(m_coordinator, &ResumeImportCoordinator::changed, this,
                &AsyncResumeImportViewModel::_onCoordinatorChanged);
    detach(_activationCheck(), this, "import screen activation");
    _afterFrame([this] { _onCoordinatorChanged(); });
}

AsyncResumeImportViewModel::~AsyncResumeImportViewModel() = default;

QVariantMap AsyncResumeImportViewModel::uploadedResult(const QString &requestId, const QString &resumeId)
{
    return {{QStringLiteral("kind"), QStringLiteral("uploaded")},
            {QStringLiteral("requestId"), requestId},
            {QStringLiteral("resumeId"), resumeId}};
}

QVariantMap AsyncResumeImportViewModel::rejectedResult(const QString &requestId, int code)
{
    return {{QStringLiteral("kind"), QStringLiteral("rejected")},
            {QStringLiteral("requestId"), requestId},
            {QStringLiteral("code"), code}};
}

QCoro::Task<> AsyncResumeImportViewModel::_activationCheck()
{
    QPointer<AsyncResumeImportViewModel> self(this);
    if (!m_coordinator)
        co_return;
    auto activating = m_coordinator->activate();
    co_await activating;
    if (!self || !m_coordinator || m_coordinator->sessionForRequest(m_requestId))
        co_return;
    qCInfo(lcResumeImportScreen) << "Import screen opened for an unknown import; leaving";
    m_ticker->stop();
    _afterFrame([this] { leave(); });
}

void AsyncResumeImportViewModel::_afterFrame(std::function<void()> action)
{
    QTimer::singleShot(0, this, std::move(action));
}

void AsyncResumeImportViewModel::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_ticker->stop();
    emit leaveRequested(QVariant());
}

void AsyncResumeImportViewModel::_onCoordinatorChanged()
{
    if (!m_coordinator)
        return;
    m_session = m_coordinator->sessionForRequest(m_requestId);
    _refreshPreview(m_session);
    _synchronizeParseProgress(m_session);
    _synchronizeFakeProgress(m_session);
    emit changed();
    if (!m_session || !m_session->isTerminal())
        return;
    const ResumeImportSession &s = *m_session;
    if (s.status == ResumeImportJobStatus::failed && isPricedRefusal(s.createFailureCode)) {
        if (m_resultDelivered)
            return;
        m_resultDelivered = true;
        const QVariant result = rejectedResult(m_requestId, *s.createFailureCode);
        _afterFrame([this, result] {
            if (m_leaving)
                return;
            m_leaving = true;
            m_ticker->stop();
            emit leaveRequested(result);
        });
        return;
    }
    if (s.status == ResumeImportJobStatus::failed && !m_failureAcknowledged) {
        m_failureAcknowledged = true;
        _afterFrame([this] {
            if (m_coordinator)
                detach(m_coordinator->acknowledge(m_requestId), m_coordinator.data(), "acknowledge a failed import");
        });
    }
    if (s.status == ResumeImportJobStatus::succeeded && s.thread && s.thread->resume && !m_resultDelivered) {
        m_resultDelivered = true;
        const QVariant result = uploadedResult(m_requestId, s.thread->id);
        _afterFrame([this, result] {
            if (m_leaving)
                return;
            m_leaving = true;
            m_ticker->stop();
            emit leaveRequested(result);
        });
    }
}

void AsyncResumeImportViewModel::_refreshPreview(const std::optional<ResumeImportSession> &session)
{
    if (!session) {
        m_preview.reset();
        m_lastParsedText.reset();
        return;
    }
    const ResumeImportPreviewState &state = session->preview;
    if (state.generation() != m_lastPreviewGeneration || state.needsReset()) {
        m_lastPreviewGeneration = state.generation();
        m_preview.reset();
        m_lastParsedText.reset();
    }
    if (state.needsReset())
        return;
    if (state.text().isEmpty() || state.text() == m_lastParsedText)
        return;
    m_lastParsedText = state.text();
    if (auto parsed = ResumeImportPreviewParser::tryParse(state.text(), previewTitles())) {
        m_preview = std::move(parsed);
        m_ticker->stop();
    }
}

void AsyncResumeImportViewModel::_synchronizeParseProgress(const std::optional<ResumeImportSession> &session)
{
    const Phase current = phaseOf(session);
    const Band band = bandOf(current, m_parseProgress);
    if (m_parseProgress < band.floor)
        m_parseProgress = band.floor;
    if (current == Phase::completed) {
        m_parseProgress = 1;
        m_ticker->stop();
    }
}

void AsyncResumeImportViewModel::_synchronizeFakeProgress(const std::optional<ResumeImportSession> &session)
{
    const Phase current = phaseOf(session);
    if (!session || m_preview || current == Phase::completed || current == Phase::failed
        || current == Phase::preparing || current == Phase::uploading) {
        m_ticker->stop();
        return;
    }
    if (!m_ticker->isActive())
        m_ticker->start();
}

void AsyncResumeImportViewModel::_tick()
{
    const Phase current = phaseOf(m_session);
    if (m_leaving || m_preview || !m_session || current == Phase::completed || current == Phase::failed) {
        m_ticker->stop();
        return;
    }
    const Band band = bandOf(current, m_parseProgress);
    if (m_parseProgress < band.cap) {
        m_parseProgress = std::clamp(m_parseProgress + band.step, 0.0, band.cap);
        emit changed();
    } else {
        m_ticker->stop();
    }
}

bool AsyncResumeImportViewModel::tickerRunning() const
{
    return m_ticker->isActive();
}

AsyncResumeImportViewModel::Phase AsyncResumeImportViewModel::phase() const
{
    return phaseOf(m_session);
}

QString AsyncResumeImportViewModel::statusTitle() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::queued:
        return tr("Queued");
    case Phase::completed:
        return tr("Completed");
    case Phase::failed:
        return tr("Failed");
    default:
        return tr("Processing");
    }
}

QString AsyncResumeImportViewModel::statusLine() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return tr("Preparing the file");
    case Phase::uploading:
        return tr("Uploading the file");
    case Phase::submitting:
        return tr("Upload complete, creating the task");
    case Phase::queued:
        return tr("The task is queued");
    case Phase::processing:
        return m_preview ? tr("Writing the resume") : tr("Reading the resume");
    case Phase::loadingResult:
        return tr("Reading complete, opening the resume");
    case Phase::completed:
        return tr("Resume imported");
    case Phase::failed:
        if (m_session && m_session->message && !m_session->message->trimmed().isEmpty())
            return *m_session->message;
        return tr("Processing the resume failed, please upload it again");
    }
    return QString();
}

bool AsyncResumeImportViewModel::finished() const
{
    const Phase current = phase();
    return current == Phase::completed || current == Phase::failed;
}

bool AsyncResumeImportViewModel::showsProgress() const
{
    return !finished() && !m_preview;
}

bool AsyncResumeImportViewModel::uploadMoving() const
{
    const Phase current = phase();
    return current == Phase::none || current == Phase::preparing
        || (current == Phase::uploading && m_session->uploadProgress >= 1);
}

double AsyncResumeImportViewModel::uploadValue() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return 0;
    case Phase::uploading:
        return std::clamp(m_session->uploadProgress, 0.0, 1.0);
    default:
        return 1;
    }
}

QString AsyncResumeImportViewModel::uploadText() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return tr("Preparing");
    case Phase::uploading:
        return m_session->uploadProgress >= 1 ? tr("Confirming") : percent(m_session->uploadProgress);
    default:
        return tr("Done");
    }
}

bool AsyncResumeImportViewModel::uploadDone() const
{
    const Phase current = phase();
    return current != Phase::none && current != Phase::preparing && current != Phase::uploading;
}

QString AsyncResumeImportViewModel::parseText() const
{
    const Phase current = phase();
    if (current == Phase::none || current == Phase::preparing || current == Phase::uploading)
        return tr("Waiting");
    return percent(m_parseProgress);
}

QString AsyncResumeImportViewModel::pointsLine() const
{
    if (!m_session || !m_session->job || m_session->job->billingMethod != ResumeImportBillingMethod::points
        || !m_session->job->billedPoints)
        return QString();
    const QString points = QString::number(*m_session->job->billedPoints);
    if (phase() == Phase::failed)
        return tr("Import failed. %1 points will be refunded").arg(points);
    return tr("This import uses %1 points").arg(points);
}

QVariantMap AsyncResumeImportViewModel::previewMap() const
{
    if (!m_preview)
        return {};
    const Resume &r = *m_preview;
    const QString dot = QStringLiteral(" \u00b7 ");
    QVariantList sections;
    if (r.professionalExperience && !r.professionalExperience->isEmpty()) {
        QVariantList entries;
        for (const ResumeExperienceItem &e : *r.professionalExperience)
            entries << entry(joined({e.company, e.position}, dot), joined({e.duration, e.description}, dot));
        sections << section(r.metadata.professionalExperienceSectionTitle, entries);
    }
    if (r.education && !r.education->isEmpty()) {
        QVariantList entries;
        for (const ResumeEducationItem &e : *r.education)
            entries << entry(joined({e.institution, e.degreeProgram}, dot), joined({e.duration, e.description}, dot));
        sections << section(r.metadata.educationSectionTitle, entries);
    }
    if (r.projects && !r.projects->isEmpty()) {
        QVariantList entries;
        for (const ResumeProjectItem &p : *r.projects)
            entries << entry(joined({p.name, p.role}, dot), joined({p.duration, p.description}, dot));
        sections << section(r.metadata.projectsSectionTitle, entries);
    }
    if (r.customSections) {
        for (const ResumeCustomSectionItem &c : *r.customSections)
            sections << section(c.sectionTitle, {entry(QString(), c.sectionContent)});
    }
    return {{QStringLiteral("name"), r.personalInfo.name},
            {QStringLiteral("contact"), joined({r.personalInfo.phone, r.personalInfo.email, r.personalInfo.other}, dot)},
            {QStringLiteral("sections"), sections}};
}
