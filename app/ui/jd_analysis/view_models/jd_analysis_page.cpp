/*
 * Connects one JD analysis view model to its screen and its route. Changes in the view model first
 * update the report content and are then passed on as the page's own changed signal, which the
 * computed titles and cost texts depend on. The route's options, fixed at construction, decide
 * which navigation actions work and where they lead. A picked file goes through
 * PlatformJdImagePicker and ends in the view model's attachImage, with checks after the wait
 * because the page or the view model may be gone by then.
 */
#include "ui/jd_analysis/view_models/jd_analysis_page.h"

#include "platform/app_lifecycle.h"
#include "ui/jd_analysis/services/jd_image_intake.h"
#include "utils/command_run.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJdAnalysisPage, "kestrova.jd_analysis")
#include "routing/app_router.h"
#include "ui/core/utils/formatters.h"
#include "ui/interview/copilot_entry_actions.h"
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "ui/jd_analysis/view_models/jd_analysis_view_model.h"

JdCostLine jdCostLine(std::optional<qint64> tierPoints, std::optional<qint64> balance)
{
    // A default JdCostLine has shown set to false, so the line is hidden.
    if (!tierPoints)
        return {};
    const qint64 cost = *tierPoints;
    const bool free = cost < 1;
    // Needs a paid tier and a known balance strictly below the cost. At cost 30, a balance of 30
    // is enough, 29 is not, and an unknown balance raises no warning and adds no balance text.
    const bool insufficient = !free && balance && *balance < cost;
    QString text = free ? JdAnalysisPage::tr("Free tier") : JdAnalysisPage::tr("Costs %1 points").arg(formatPoints(cost));
    if (balance) {
        text += QStringLiteral(" \u00b7 ");
        if (free)
            text += JdAnalysisPage::tr("Balance %1 points").arg(formatPoints(*balance));
        else if (insufficient)
            text += JdAnalysisPage::tr("Balance %1, not enough").arg(formatPoints(*balance));
        else
            text += JdAnalysisPage::tr("Balance %1").arg(formatPoints(*balance));
    }
    return {true, text, insufficient};
}

JdAnalysisPage::JdAnalysisPage(JdAnalysisViewModel *analysis, JdAnalysisPageOptions options, AppLifecycle *lifecycle,
                               QObject *parent)
    : QObject(parent), m_analysis(analysis), m_report(new JdAnalysisReportContent(this)), m_options(options),
      m_lifecycle(lifecycle),
      m_pickImage(new Command1<void, QUrl>([this](QUrl file) { return ranToEnd(pickImage(std::move(file))); }, this))
{
    // The page becomes the owner, so the view model must not be deleted by its maker as well.
    m_analysis->setParent(this);
    // The report is refreshed before the signal goes out, so a handler of changed already finds
    // the new rows.
    connect(m_analysis, &JdAnalysisViewModel::changed, this, [this]() {
        m_report->setAttempt(m_analysis->selectedAttempt());
        emit changed();
    });
    // Without a lifecycle object the page never pauses polling. Applied once at once, because the
    // app may already be in the background and no signal would tell.
    if (m_lifecycle) {
        connect(m_lifecycle, &AppLifecycle::foregroundChanged, this, &JdAnalysisPage::applyLifecycle);
        applyLifecycle();
    }
}

JdAnalysisPage::~JdAnalysisPage()
{
    // Child objects are deleted only after this body, in the QObject destructor, so the view model
    // is still alive here.
    m_analysis->dispose();
}

void JdAnalysisPage::applyLifecycle()
{
    // If the lifecycle object has been destroyed, the pointer is null and polling is not paused.
    m_analysis->setPollingPaused(m_lifecycle && !m_lifecycle->isForeground());
}

QCoro::Task<> JdAnalysisPage::pickImage(QUrl file)
{
    // A second pick during a running one is dropped, not queued.
    if (m_pickingImage)
        co_return;
    m_pickingImage = true;
    emit changed();
    // The page can be destroyed while the file is read. After the await no member may be touched
    // until self has been tested.
    const QPointer<JdAnalysisPage> self(this);
    const QPointer<JdAnalysisViewModel> analysis(m_analysis);
    // A URL that is not a local file gives an empty path, which the chooser below reports as
    // cancelled: the pick ends without an error message.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    PlatformJdImagePicker picker([path]() -> QCoro::Task<std::optional<QString>> {
        co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    });
    const Result<std::optional<JdPickedImage>> picked = co_await picker.pickFromFiles();
    if (!self)
        co_return;
    // Cleared before the result is looked at, so every outcome below leaves the page ready for
    // another pick.
    m_pickingImage = false;
    emit changed();
    if (picked.isError()) {
        // Bytes that do not decode are an expected case and are not logged; the user gets the same
        // text for either kind of failure.
        if (!picked.errorAs<JdImageReadException>())
            qCWarning(lcJdAnalysisPage).noquote() << "JD image picker failed:" << picked.error().toString();
        emit imageReadFailed(tr("This image could not be read. Try another screenshot."));
        co_return;
    }
    // A view model deleted meanwhile makes the tracked pointer null, which differs from
    // m_analysis. That comparison has to stand before isDisposed, which would otherwise be called
    // on a dead object.
    if (!picked.value() || analysis != m_analysis || m_analysis->isDisposed())
        co_return;
    const JdPickedImage image = *picked.value();
    co_await m_analysis->attachImage(image.bytes, image.contentType, image.name);
}

QString JdAnalysisPage::compactTitle() const
{
    // A create page turns into a job page as soon as an attempt is selected or being selected, and
    // its title follows.
    if (m_options.compactMode == JdAnalysisCompactMode::create && !m_analysis->selectedAttempt()
        && !m_analysis->selectingAttemptId())
        return tr("Add job");
    return tr("Jobs");
}

const JdAnalysisAttemptSummary *JdAnalysisPage::loadingSummary() const
{
    // The attempt being selected goes before the one already selected, since it is the one the
    // user is waiting for.
    std::optional<qint64> id = m_analysis->selectingAttemptId();
    if (!id && m_analysis->selectedAttempt())
        id = m_analysis->selectedAttempt()->attemptId;
    if (!id)
        return nullptr;
    const QList<JdAnalysisAttemptSummary> &attempts = m_analysis->attemptList();
    const auto found = std::find_if(attempts.begin(), attempts.end(),
                                    [&](const JdAnalysisAttemptSummary &each) { return each.attemptId == *id; });
    // Points into the list's storage: use it at once and do not keep it.
    return found == attempts.end() ? nullptr : &*found;
}

QString JdAnalysisPage::loadingTitle() const
{
    const JdAnalysisAttemptSummary *summary = loadingSummary();
    return summary ? summary->title : QString();
}

int JdAnalysisPage::loadingStatusTone() const
{
    const JdAnalysisAttemptSummary *summary = loadingSummary();
    return summary ? jd_report::statusTone(summary->status) : 0;
}

QString JdAnalysisPage::loadingStatusLabel() const
{
    const JdAnalysisAttemptSummary *summary = loadingSummary();
    return summary ? jd_report::statusLabel(summary->status) : QString();
}

std::optional<InterviewJdAttachment> JdAnalysisPage::compactAppBarAttachment() const
{
    if (m_options.compactMode == JdAnalysisCompactMode::dashboard)
        return std::nullopt;
    const auto &attempt = m_analysis->selectedAttempt();
    // The attempt is tested first because the other conditions reach through it.
    if (!attempt || attempt->reportV2 || !attempt->report || attempt->status != JdAnalysisAttemptStatus::succeeded)
        return std::nullopt;
    return InterviewJdAttachment{attempt->attemptId, attempt->report->hero.title};
}

JdCostLine JdAnalysisPage::costLine() const
{
    const auto tier = m_analysis->selectedTier();
    // No tier hides the line, while a tier of 0 points shows it as free; the optional keeps the
    // two apart.
    return jdCostLine(tier ? std::optional<qint64>(tier->points) : std::nullopt, m_analysis->pointsBalance());
}

QString JdAnalysisPage::createLocation() const
{
    return jdAnalysisLocation(JdAnalysisCompactMode::create);
}

QString JdAnalysisPage::attemptLocation(qint64 attemptId) const
{
    return jdAnalysisLocation(JdAnalysisCompactMode::detail, attemptId);
}

QVariant JdAnalysisPage::pushExtra(JdAnalysisCompactMode mode) const
{
    return QVariant::fromValue(JdAnalysisRouteExtra{m_options.picking, mode, false});
}

void JdAnalysisPage::openCreate(AppRouter *router) const
{
    if (router && m_options.canOpenCreate)
        router->push(createLocation(), pushExtra(JdAnalysisCompactMode::create));
}

void JdAnalysisPage::openAttempt(AppRouter *router, int attemptId) const
{
    if (router && m_options.canOpenAttempt)
        router->push(attemptLocation(attemptId), pushExtra(JdAnalysisCompactMode::detail));
}

void JdAnalysisPage::back(AppRouter *router) const
{
    if (!router)
        return;
    // With nothing beneath this page, back goes to the dashboard, unless the route allows popping
    // only.
    if (router->canPop() || m_options.backPopsOnly)
        router->pop();
    else
        router->go(jdAnalysisLocation(JdAnalysisCompactMode::dashboard));
}

void JdAnalysisPage::cancelPick(AppRouter *router) const
{
    // Pops without a value, so the waiting route can tell this from the pop with an attachment in
    // useForInterview.
    if (router && m_options.picking)
        router->pop();
}

void JdAnalysisPage::useForInterview(AppRouter *router, int attemptId, const QString &title) const
{
    if (!router)
        return;
    const InterviewJdAttachment attachment{attemptId, title};
    if (m_options.picking)
        router->pop(QVariant::fromValue(attachment));
    else
        CopilotEntryActions::startInterview(*router, attachment, std::nullopt);
}

void JdAnalysisPage::useCompactAppBarAttachment(AppRouter *router) const
{
    // Worked out again at the press, so an attempt that changed since the button was drawn is not
    // used.
    if (const auto attachment = compactAppBarAttachment())
        useForInterview(router, int(attachment->attemptId), attachment->title);
}
