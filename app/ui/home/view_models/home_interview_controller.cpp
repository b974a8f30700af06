/*
 * Holds the choices made on the home screen and keeps three places in step: the copilot session,
 * the preference stores and the listeners of changed(). On construction restore() reads the stored
 * choices, and only when it sets m_restored do hand-offs and session changes take effect. From
 * then on each session change runs onCopilotChanged(), which first applies what is still
 * remembered and then stores what differs from the last known values. The remembered resume and
 * edge node wait for their lists, with flags that mark each as dealt with. After dispose() the
 * handlers and pending coroutines stop at m_disposed.
 */
#include "ui/home/view_models/home_interview_controller.h"

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/user/user_repository.h"
#include "domain/models/interview/interview_billing.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "ui/core/utils/formatters.h"
#include "ui/home/view_models/interview_home_handoff.h"
#include "utils/detach.h"

Q_LOGGING_CATEGORY(lcHomeController, "kestrova.home")

namespace {

InterviewCopilotSessionMode sessionModeFor(HomeInterviewMode mode)
{
    // Any mode other than advanced runs as a single stream.
    return mode == HomeInterviewMode::advanced ? InterviewCopilotSessionMode::doubleStream
                                               : InterviewCopilotSessionMode::singleStream;
}

} // namespace

HomeInterviewController::HomeInterviewController(Services services, HomeCopilotSession *copilot, bool desktop,
                                                 QObject *parent)
    : QObject(parent), m_services(services), m_copilot(copilot), m_desktop(desktop),
      m_mode(desktop ? HomeInterviewMode::advanced : HomeInterviewMode::automatic)
{
    copilot->setParent(this);
    // The session starts in the default mode: advanced gives doubleStream on a desktop, automatic
    // gives singleStream elsewhere. restore() may replace it with the stored mode.
    copilot->setSessionMode(sessionModeFor(m_mode));
    connect(copilot, &HomeCopilotSession::changed, this, &HomeInterviewController::onCopilotChanged);
    // dispose() disconnects through these guarded copies, as the raw pointers in m_services are
    // not cleared when their objects go.
    m_profiles = m_services.profiles;
    m_handoffSignal = m_services.handoff;
    if (m_profiles) {
        // A profile already in the store gives a balance to show before the first read ends.
        m_profile = m_profiles->profile();
        connect(m_profiles, &UserProfileStore::changed, this, &HomeInterviewController::onProfilesChanged);
    }
    if (m_services.handoff)
        connect(m_services.handoff, &InterviewHomeHandoff::changed, this, &HomeInterviewController::applyHandoff);
    // Both tasks run up to their first wait inside this constructor. With neither homePrefs nor
    // defaultJd there is nothing to wait for, so restore() even finishes here.
    detach(restore(), this, "home restore");
    detach(refreshPoints(), this, "home balance");
}

HomeInterviewController::~HomeInterviewController()
{
    // Does nothing if the owner has already called dispose().
    dispose();
}

QObject *HomeInterviewController::copilotViewModel() const
{
    return m_copilot ? m_copilot->viewModel() : nullptr;
}

bool HomeInterviewController::hasEnoughPoints() const
{
    // A balance equal to the cost is enough: 30 points cover a required 30, 29 do not.
    return !m_profile || m_profile->point >= requiredStartPoints();
}

int HomeInterviewController::requiredStartPoints() const
{
    // The cost follows the session's settings: it depends on whether an edge node is selected and
    // whether translateToCode is set.
    const InterviewCopilotSessionSettings settings = m_copilot ? m_copilot->settings() : InterviewCopilotSessionSettings{};
    return PointCosts::interviewRequiredStartPoints(settings.selectedEdgeNodeId.has_value(),
                                                    settings.translateToCode.has_value());
}

void HomeInterviewController::notifyGuarded()
{
    if (!m_disposed)
        emit changed();
}

// Remembered choices are read one after another; nothing is applied or written until all
// of them are in, so an early user change is neither overwritten nor stored half-way.
QCoro::Task<> HomeInterviewController::restore()
{
    // The controller can be deleted or disposed during any wait. self is tested first after each
    // one, because m_disposed can't be read once the object is gone.
    QPointer<HomeInterviewController> self = this;
    InterviewHomePrefsStore *prefs = m_services.homePrefs;
    std::optional<HomeInterviewMode> mode;
    std::optional<DesktopAnswerSurface> surface;
    if (prefs) {
        mode = co_await prefs->readMode();
        if (!self || m_disposed)
            co_return;
        surface = co_await prefs->readAnswerSurface();
        if (!self || m_disposed)
            co_return;
        std::optional<InterviewEdgeChoice> edge = co_await prefs->readEdgeChoice();
        if (!self || m_disposed)
            co_return;
        // Only kept for now; applyRememberedEdge() selects the node when the list of nodes is
        // there.
        m_rememberedEdge = edge;
        std::optional<QString> resumeId = co_await prefs->readResumeId();
        if (!self || m_disposed)
            co_return;
        m_rememberedResumeId = resumeId;
        if (mode && *mode != m_mode) {
            m_mode = *mode;
            m_copilot->setSessionMode(sessionModeFor(m_mode));
        }
        if (surface)
            m_answerSurface = *surface;
    }
    std::optional<InterviewJdAttachment> defaultJd;
    if (m_services.defaultJd) {
        defaultJd = co_await m_services.defaultJd->read();
        if (!self || m_disposed)
            co_return;
    }
    // The stored default only fills a gap: a JD that the session already has stays.
    if (defaultJd && !m_copilot->settings().jdAttachment)
        m_copilot->setInterviewJdAttachment(defaultJd);
    // Read back from the session, so the baseline is whatever is attached now, default or not.
    // With attempt 7 attached, rememberChoices() writes nothing until the attempt is another one
    // or the JD is removed.
    const auto attached = m_copilot->settings().jdAttachment;
    m_lastJdAttemptId = attached ? std::optional<qint64>(attached->attemptId) : std::nullopt;
    m_jdTracking = true;
    // Must be set before the two calls below, which return at once while it is false. The hand-off
    // goes first so that its resume id takes the place of the stored one.
    m_restored = true;
    applyHandoff();
    onCopilotChanged();
    notifyGuarded();
}

void HomeInterviewController::onCopilotChanged()
{
    // Changes that arrive during the restore can be skipped, since restore() calls this itself at
    // its end.
    if (!m_restored || m_disposed || !m_copilot)
        return;
    // Applying comes before remembering: rememberChoices() stores a resume or an edge node only
    // after the matching flag says that the remembered one has been dealt with.
    applyRememberedResume();
    applyRememberedEdge();
    rememberChoices();
}

void HomeInterviewController::applyRememberedResume()
{
    if (m_resumeApplied || m_resumeFetchPending || !m_copilot->resumesSettled())
        return;
    // Nothing to apply also counts as applied; otherwise rememberChoices() would never store a
    // resume the user picks.
    if (!m_rememberedResumeId) {
        m_resumeApplied = true;
        return;
    }
    const QString id = *m_rememberedResumeId;
    const auto selected = m_copilot->settings().resume;
    if (selected && selected->id == id) {
        m_resumeApplied = true;
        return;
    }
    for (const Thread &resume : m_copilot->resumes()) {
        if (resume.id == id) {
            // Set before the session is changed, because its changed() signal can lead straight
            // back here.
            m_resumeApplied = true;
            m_copilot->setInterviewResume(resume);
            return;
        }
    }
    // Not on the loaded page: fetch it by id.
    m_resumeFetchPending = true;
    // Later session changes come through this method again; the pending flag keeps them from
    // starting a second fetch.
    detach(fetchRememberedResume(id), this, "home remembered resume");
}

QCoro::Task<> HomeInterviewController::fetchRememberedResume(QString id)
{
    QPointer<HomeInterviewController> self = this;
    HomeCopilotSession *copilot = m_copilot;
    std::optional<Thread> fetched = co_await copilot->fetchResume(id);
    // A hand-off may have replaced the remembered id meanwhile; its own apply runs then.
    if (!self || m_disposed || !m_copilot || m_rememberedResumeId != id)
        co_return;
    // Cleared only after the check above. When the id has been replaced, the flag may already
    // belong to the fetch for the new id.
    m_resumeFetchPending = false;
    m_resumeApplied = true;
    // The id is compared because the resume command is shared and its result may be for another
    // request.
    if (fetched && fetched->id == id) {
        m_copilot->setInterviewResume(*fetched);
    } else {
        // A failed read ends here as well as a missing resume, since fetchResume() gives nullopt
        // for both. The id is dropped from memory only; the store is not written here.
        qCInfo(lcHomeController) << "Remembered resume is no longer available; keeping the current choice";
        m_rememberedResumeId.reset();
    }
}

void HomeInterviewController::applyRememberedEdge()
{
    if (m_edgeApplied)
        return;
    if (!m_rememberedEdge) {
        m_edgeApplied = true;
        return;
    }
    const QList<InterviewEdgeNode> nodes = m_copilot->edgeNodes();
    // An empty list without a failure means the nodes are not in yet, so a later change tries
    // again. After a failed load the method goes on, finds no match and selects nothing.
    if (m_copilot->edgeNodesLoading() || (nodes.isEmpty() && !m_copilot->edgeNodesLoadFailed()))
        return;
    // There is one attempt, whatever it finds. The flag is set before the selection, which may
    // bring a nested call.
    m_edgeApplied = true;
    for (const InterviewEdgeNode &node : nodes) {
        if (node.id != m_rememberedEdge->nodeId)
            continue;
        // The region counts only if one was stored: a choice of n1 in eu skips n1 in us, while n1
        // without a region takes the first n1.
        if (m_rememberedEdge->region && node.region != *m_rememberedEdge->region)
            continue;
        // The first match decides; an unusable node leaves the stored choice for later.
        if (node.healthy && node.ready)
            m_copilot->selectInterviewEdgeNode(std::make_pair(node.id, node.region));
        return;
    }
}

void HomeInterviewController::rememberChoices()
{
    const InterviewCopilotSessionSettings settings = m_copilot->settings();
    InterviewHomePrefsStore *prefs = m_services.homePrefs;

    // m_lastWrittenResumeId starts empty, so the first resume seen is written even if it came from
    // the store. A session without a resume writes nothing, and the stored id stays.
    if (m_resumeApplied && !m_resumeFetchPending && settings.resume && settings.resume->id != m_lastWrittenResumeId) {
        m_lastWrittenResumeId = settings.resume->id;
        m_rememberedResumeId = settings.resume->id;
        if (prefs)
            detach(prefs->writeResumeId(settings.resume->id), nullptr, "home resume write");
    }

    // Off until restore() has taken the baseline; before that, a session without a JD could be
    // mistaken for a removal. Only the attempt id is compared, and a removed JD is written as an
    // empty value.
    if (m_jdTracking) {
        const std::optional<qint64> attemptId =
            settings.jdAttachment ? std::optional<qint64>(settings.jdAttachment->attemptId) : std::nullopt;
        if (attemptId != m_lastJdAttemptId) {
            m_lastJdAttemptId = attemptId;
            if (m_services.defaultJd)
                detach(m_services.defaultJd->write(settings.jdAttachment), nullptr, "home default JD write");
        }
    }

    if (m_edgeApplied) {
        // Node and region are joined to compare them as one value: "n1|eu", "n1|" without a
        // region, and an empty string without a node.
        const QString key = settings.selectedEdgeNodeId
            ? *settings.selectedEdgeNodeId + QLatin1Char('|') + settings.selectedEdgeRegion.value_or(QString())
            : QString();
        // The first selection seen is only the baseline.
        if (!m_lastEdgeKey) {
            m_lastEdgeKey = key;
        } else if (key != *m_lastEdgeKey) {
            m_lastEdgeKey = key;
            // Stays empty when the node was deselected, and that empty choice is what gets
            // written.
            std::optional<InterviewEdgeChoice> choice;
            if (settings.selectedEdgeNodeId)
                choice = InterviewEdgeChoice{*settings.selectedEdgeNodeId, settings.selectedEdgeRegion};
            if (prefs)
                detach(prefs->writeEdgeChoice(choice), nullptr, "home edge write");
        }
    }
}

void HomeInterviewController::applyHandoff()
{
    InterviewHomeHandoff *handoff = m_services.handoff;
    // Before the restore is done the hand-off is left where it is, not taken; restore() calls this
    // again when it can be applied.
    if (!handoff || handoff->isEmpty() || !m_restored || m_disposed || !m_copilot)
        return;
    InterviewHomeHandoff::Pending pending = handoff->take();
    if (pending.jdAttachment) {
        // Unlike the stored default, a handed-off JD replaces the one already attached.
        m_copilot->setInterviewJdAttachment(pending.jdAttachment);
        track(QStringLiteral("job_handed_off"));
    }
    if (pending.resumeId) {
        // Resetting both flags lets the apply step run again for the new id. A fetch still under
        // way for another id sees the mismatch when it returns and changes nothing. If the resume
        // list isn't settled yet, a later session change completes the step.
        m_rememberedResumeId = pending.resumeId;
        m_resumeApplied = false;
        m_resumeFetchPending = false;
        applyRememberedResume();
        track(QStringLiteral("resume_handed_off"));
    }
}

QString HomeInterviewController::maskedPhone() const
{
    return m_profile && !m_profile->phone.isEmpty() ? maskAccountPhone(m_profile->phone) : QString();
}

QCoro::Task<> HomeInterviewController::refreshPoints()
{
    QPointer<HomeInterviewController> self = this;
    notifyGuarded();
    // The read lands in the profile store as well, which the other screens follow.
    Result<UserProfile> result = co_await m_services.users->getUserProfile();
    if (!self || m_disposed)
        co_return;
    if (result.isOk()) {
        // Set here as well because the profile store is optional; without one onProfilesChanged()
        // never runs.
        m_profile = result.value();
    } else {
        // The last profile stays. If there was none, the balance is still unknown and
        // hasEnoughPoints() remains true.
        qCInfo(lcHomeController) << "Balance read failed; keeping the last one";
    }
    notifyGuarded();
}

void HomeInterviewController::onProfilesChanged()
{
    // A store that has no profile at the moment does not wipe the last known balance.
    if (m_disposed || !m_profiles->profile())
        return;
    m_profile = m_profiles->profile();
    notifyGuarded();
}

void HomeInterviewController::selectMode(HomeInterviewMode mode)
{
    if (mode == m_mode || m_disposed)
        return;
    // Set before track(), which adds the current mode to each event.
    m_mode = mode;
    m_copilot->setSessionMode(sessionModeFor(mode));
    if (m_services.homePrefs)
        detach(m_services.homePrefs->writeMode(mode), nullptr, "home mode write");
    track(QStringLiteral("mode_selected"), {{QStringLiteral("mode"), storedName(mode)}});
    emit changed();
}

void HomeInterviewController::selectAnswerSurface(DesktopAnswerSurface surface)
{
    if (surface == m_answerSurface || m_disposed)
        return;
    // Unlike the mode, the surface is not passed to the session; it is kept here, stored and
    // reported.
    m_answerSurface = surface;
    if (m_services.homePrefs)
        detach(m_services.homePrefs->writeAnswerSurface(surface), nullptr, "home answer surface write");
    track(QStringLiteral("answer_surface_selected"), {{QStringLiteral("surface"), storedName(surface)}});
    emit changed();
}

void HomeInterviewController::selectResume(const Thread &resume)
{
    // Keeps a remembered resume that is still waiting for the list from replacing this pick.
    // Storing the pick is left to rememberChoices().
    m_resumeApplied = true;
    m_copilot->setInterviewResume(resume);
    track(QStringLiteral("resume_changed"));
}

void HomeInterviewController::selectResumeById(const QString &resumeId)
{
    for (const Thread &resume : m_copilot->resumes()) {
        if (resume.id == resumeId) {
            selectResume(resume);
            return;
        }
    }
}

void HomeInterviewController::selectJob(const InterviewJdAttachment &job)
{
    m_copilot->setInterviewJdAttachment(job);
    track(QStringLiteral("job_changed"));
}

QCoro::Task<bool> HomeInterviewController::needsSoundCheck()
{
    // Without a store there is no record of past checks, so none is asked for.
    if (!m_services.homePrefs)
        co_return false;
    // Checks are recorded per mode: one done in advanced does not count for automatic. The copy
    // fixes the mode at the time of the call.
    const HomeInterviewMode mode = m_mode;
    const bool checked = co_await m_services.homePrefs->readSoundChecked(mode);
    co_return !checked;
}

QCoro::Task<> HomeInterviewController::markSoundChecked()
{
    if (!m_services.homePrefs)
        co_return;
    const HomeInterviewMode mode = m_mode;
    co_await m_services.homePrefs->writeSoundChecked(mode);
}

void HomeInterviewController::track(const QString &action, const AnalyticsProperties &properties)
{
    if (!m_services.analytics)
        return;
    AnalyticsProperties map{{QStringLiteral("action"), action},
                            {QStringLiteral("screen"), QStringLiteral("home")},
                            {QStringLiteral("mode"), storedName(m_mode)}};
    // Only a desktop event has the answer surface among its base properties.
    if (m_desktop)
        map.append({QStringLiteral("answer_surface"), storedName(m_answerSurface)});
    // A given key overwrites the base entry in place and a new one is appended. So mode_selected,
    // which passes its own mode, still has a single mode entry.
    for (const auto &property : properties) {
        auto existing = std::find_if(map.begin(), map.end(),
                                     [&property](const auto &entry) { return entry.first == property.first; });
        if (existing != map.end())
            existing->second = property.second;
        else
            map.append(property);
    }
    detach(m_services.analytics->track(QStringLiteral("home_action"), map), nullptr, "home analytics");
}

void HomeInterviewController::trackAction(const QString &action, const QVariantMap &properties)
{
    AnalyticsProperties list;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        list.append({it.key(), it.value()});
    track(action, list);
}

void HomeInterviewController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that anything the teardown triggers finds the controller already disposed.
    m_disposed = true;
    if (m_copilot) {
        // Cut off before the session is torn down, so that its last changes are not taken for
        // choices of the user.
        disconnect(m_copilot, nullptr, this, nullptr);
        m_copilot->dispose();
    }
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    if (m_handoffSignal)
        disconnect(m_handoffSignal, nullptr, this, nullptr);
}

QCoro::Task<std::optional<QString>> HomeInterviewController::lastComputerAddress()
{
    QPointer<HomeCopilotSession> copilot = m_copilot;
    if (!copilot)
        co_return std::nullopt;
    // The address in use now wins over the stored one, but only when both host and port are set.
    const std::optional<QString> host = copilot->networkConnectionHost();
    const std::optional<int> port = copilot->networkConnectionPort();
    if (host && port)
        co_return *host + QLatin1Char(':') + QString::number(*port);
    const std::optional<QUrl> stored = co_await copilot->savedNetworkConnectionUrl();
    // QUrl::port() gives -1 when the URL names no port. Host pc with port 8080 becomes "pc:8080";
    // without a port there is no address to offer.
    if (!stored || stored->host().isEmpty() || stored->port() < 0)
        co_return std::nullopt;
    co_return stored->host() + QLatin1Char(':') + QString::number(stored->port());
}

void HomeInterviewController::useComputerAddress(const QString &host, int port)
{
    // Sets the address on the session only; saveNetworkConnectionUrl() is not called here.
    if (m_copilot)
        m_copilot->setNetworkConnection(host, port);
}
