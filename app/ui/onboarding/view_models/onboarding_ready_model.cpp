/*
 * Carries one press of the start button through a chain of coroutines: check the microphone, let
 * the flow prepare the trial, push the live interview, then hand the reason it ended back to the
 * flow. The model or the flow can be destroyed while any of these steps waits, so guarded pointers
 * and gone() are tested after a wait, before members are used again. The texts are built in the
 * getters from the flow and the last microphone result, and they share the one changed signal.
 * dispose() releases a start that waits for its dialog.
 */
#include "onboarding_ready_model.h"

#include "data/services/analytics/app_analytics_service.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "utils/command_run.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// An upper bound only: a plan with two topics gives two rows.
constexpr int kShownTopics = 3;

} // namespace

QString OnboardingReadyModel::nameOf(MicResult result)
{
    // There is no default case, so a compiler can warn when an enumerator is added. The error case
    // leaves the switch and shares the final return.
    switch (result) {
    case MicResult::granted:
        return QStringLiteral("granted");
    case MicResult::denied:
        return QStringLiteral("denied");
    case MicResult::unsupported:
        return QStringLiteral("unsupported");
    case MicResult::error:
        break;
    }
    return QStringLiteral("error");
}

OnboardingReadyModel::OnboardingReadyModel(OnboardingFlowViewModel *flow, Services services, Skip onSkip,
                                           QObject *parent)
    : QObject(parent),
      m_flow(flow),
      m_services(std::move(services)),
      m_onSkip(std::move(onSkip)),
      m_topics(new RowList<OnboardingReadyTopic>({rowRole("number", &OnboardingReadyTopic::number),
                                                  rowRole("title", &OnboardingReadyTopic::title)},
                                                 this)),
      m_start(new Command0<void>([this] { return ranToEnd(_start()); }, this))
{
    // The rows are copies of the flow's plan, so they are rebuilt on each change of the flow.
    connect(m_flow, &OnboardingFlowViewModel::changed, this, &OnboardingReadyModel::refresh);
    // The language change is sent to the application object, not to this model, hence the filter.
    QCoreApplication::instance()->installEventFilter(this);
    // The flow may already hold a plan, for which no further signal would come.
    refresh();
}

OnboardingReadyModel::~OnboardingReadyModel()
{
    // Releases a waiting start even when the page never called dispose(); a second call does
    // nothing.
    dispose();
}

bool OnboardingReadyModel::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees the events of other objects too, so the receiver is
    // compared as well. Emitting changed makes bindings call the getters again, which run tr() in
    // the new language.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

void OnboardingReadyModel::refresh()
{
    if (m_disposed || !m_flow)
        return;
    QList<OnboardingReadyTopic> rows;
    if (const auto &plan = m_flow->protocolStatus()) {
        // first() needs a length within the list, hence the qMin. Numbers come from the rows
        // gathered so far: with five topics the first three are taken and numbered 1, 2 and 3.
        // Without a plan the list is emptied.
        for (const MockInterviewPlanTopic &topic : plan->topics.first(qMin(plan->topics.size(), kShownTopics)))
            rows.append({int(rows.size()) + 1, topic.title});
    }
    m_topics->setRows(rows);
    // Emitted even when the rows stay the same, because jobLine, problem, startLabel and loading
    // read the flow too.
    emit changed();
}

const QList<OnboardingReadyTopic> &OnboardingReadyModel::topicRows() const
{
    return m_topics->rows();
}

QString OnboardingReadyModel::jobLine() const
{
    const QString fromResume = tr("Questions drawn from your resume");
    // A title of blanks counts as none after trimming, so the line never starts with a bare
    // separator.
    const QString title = m_flow ? m_flow->jobTitle().value_or(QString()).trimmed() : QString();
    return title.isEmpty() ? fromResume : title + QStringLiteral(" · ") + fromResume;
}

QString OnboardingReadyModel::problem() const
{
    // The result of the last check hides the flow's own error until the next start resets it.
    if (m_micResult == MicResult::denied)
        return tr("The mock interview needs the microphone. Allow Kestrova to use it in the system settings, then "
                  "come back and press start.");
    if (m_micResult == MicResult::error)
        return tr("The microphone isn't ready yet. Please press start again.");
    return m_flow ? m_flow->mockError().value_or(QString()) : QString();
}

QString OnboardingReadyModel::startLabel() const
{
    // A session that is still active turns the same button into a way back to it.
    const bool running = m_flow && m_flow->mockSession() && m_flow->mockSession()->isActive();
    return running ? tr("Back to the interview") : tr("Start the interview");
}

bool OnboardingReadyModel::loading() const
{
    return m_busy || (m_flow && m_flow->preparingMock());
}

void OnboardingReadyModel::openSettings()
{
    detach(openMicrophoneSettings(), this, "microphone settings");
}

void OnboardingReadyModel::endDialogClosed()
{
    // Resumes the _showEndDialog() that is waiting; before a first dialog there is nothing to
    // complete.
    if (m_dialogClosed)
        m_dialogClosed->complete();
}

void OnboardingReadyModel::dispose()
{
    if (m_disposed)
        return;
    // Set before complete() below, so a start that resumes at once already finds gone() true and
    // touches nothing more.
    m_disposed = true;
    if (m_flow)
        disconnect(m_flow, nullptr, this, nullptr);
    // A start waiting for its dialog resumes and stops.
    if (m_dialogClosed)
        m_dialogClosed->complete();
}

void OnboardingReadyModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

QCoro::Task<> OnboardingReadyModel::_start()
{
    // A second press during a run ends here. m_busy is set before the first wait, so two runs
    // cannot overlap.
    if (m_busy || m_disposed || !m_flow)
        co_return;
    // Takes the old microphone problem off the page. No signal is needed here: m_busy is false at
    // this point, so setBusy(true) emits changed.
    m_micResult.reset();
    setBusy(true);
    QPointer<OnboardingReadyModel> self = this;
    try {
        co_await _runStart();
    } catch (...) {
        // The exception goes on to the caller, but busy must be cleared first, or the guard above
        // would refuse every later press.
        if (!gone(self))
            setBusy(false);
        throw;
    }
    if (!gone(self))
        setBusy(false);
}

QCoro::Task<> OnboardingReadyModel::_runStart()
{
    // Copied to a local because the model may be gone after the wait, and the result is still
    // reported before that is tested.
    AppAnalyticsService *analytics = m_services.analytics;
    QPointer<OnboardingReadyModel> self = this;
    const MicResult result = co_await _checkMicrophone();
    if (analytics) {
        const AnalyticsProperties properties{{QStringLiteral("screen"), QStringLiteral("onboarding_ready")},
                                             {QStringLiteral("action"), QStringLiteral("mic_result")},
                                             {QStringLiteral("result"), nameOf(result)}};
        detach(analytics->track(QStringLiteral("onboarding_action"), properties), nullptr, "onboarding mic result");
    }
    if (gone(self))
        co_return;
    switch (result) {
    case MicResult::unsupported: {
        co_await _showEndDialog(
            tr("The mock interview needs echo cancellation on this computer, or the microphone records the AI "
               "interviewer's voice. The guide ends here; you can use the interview copilot from the home page."),
            tr("Mock interviews can't run here yet"));
        if (!gone(self) && m_onSkip)
            co_await m_onSkip(QStringLiteral("audio_unsupported"));
        co_return;
    }
    case MicResult::denied:
    case MicResult::error:
        // Kept until the next start: problem() makes its text from it, and denied also turns on
        // offersSettings().
        m_micResult = result;
        emit changed();
        co_return;
    case MicResult::granted:
        break;
    }

    // The flow is guarded apart from the model, since either can go while the trial is prepared.
    // Without a launch the run just ends, and problem() shows the flow's error if it has one.
    QPointer<OnboardingFlowViewModel> flow = m_flow;
    const std::optional<OnboardingMockLaunch> launch = co_await flow->prepareMock();
    if (gone(self) || !flow || !launch)
        co_return;
    if (!launch->onboardingTrial) {
        co_await _showEndDialog(tr("This account has already started a mock interview. The guide ends here."),
                                tr("Mock interview already done"));
        if (!gone(self) && m_onSkip)
            co_await m_onSkip(QStringLiteral("trial_unavailable"));
        co_return;
    }
    co_await _openLive(*launch);
}

QCoro::Task<> OnboardingReadyModel::_openLive(OnboardingMockLaunch launch)
{
    QPointer<OnboardingReadyModel> self = this;
    QPointer<AppRouter> router = m_services.router;
    if (!router)
        co_return;
    // Cleared so that an interview left before its end passes no reason on, rather than that of an
    // earlier one.
    m_endReason.reset();
    // The live screen reports through this object. The model is its parent, so it goes with the
    // model if the wait below never gets to deleteLater().
    auto *callback = new MockInterviewLiveCallback(this);
    connect(callback, &MockInterviewLiveCallback::notified, this,
            [this](const QString &reason) { m_endReason = reason; });
    MockInterviewLiveRouteExtra extra;
    extra.sessionId = launch.sessionId;
    extra.webSocketUrl = launch.wsUrl;
    extra.rawJdTitle = m_flow->jobTitle();
    extra.onboardingTrial = true;
    extra.callback = callback;
    const QString location = mockInterviewLiveLocation(launch.sessionId);
    const QVariant routeExtra = QVariant::fromValue(extra);
    // The route's own result is not used; the reason arrives through the callback while this
    // waits.
    co_await router->pushForResult(location, routeExtra);
    if (gone(self) || !m_flow)
        co_return;
    callback->deleteLater();
    const std::optional<QString> endReason = m_endReason;
    co_await m_flow->onMockClosed(endReason);
}

QCoro::Task<OnboardingReadyModel::MicResult> OnboardingReadyModel::_checkMicrophone()
{
    using Status = MockInterviewAudioPermissionStatus;
    QPointer<OnboardingReadyModel> self = this;
    if (!m_services.engines)
        co_return MicResult::error;
    // A client of its own for this check: it holds no lease beyond it.
    QPointer<MockInterviewAudioEngine> engine = m_services.engines->create();
    // Stays error when the model goes before the permission could be asked for.
    MicResult result = MicResult::error;
    try {
        const MockInterviewAudioSupport support = co_await engine->checkSupport();
        // Decided before any permission is requested: a supported engine without voice processing
        // still gives unsupported, and the user sees no prompt.
        if (!support.supported || !support.voiceProcessingAvailable) {
            result = MicResult::unsupported;
        } else if (co_await engine->checkPermission() == Status::granted) {
            result = MicResult::granted;
        } else if (!gone(self)) {
            const std::function<bool(const Status &)> granted = [](const Status &s) { return s == Status::granted; };
            // The captured engine lives in the lambda object, not in the coroutine it starts, so
            // the function is kept in a named local that outlasts the wait below.
            const std::function<QCoro::Task<Status>()> request = [engine]() -> QCoro::Task<Status> {
                co_return co_await engine->requestPermission();
            };
            const Status asked = co_await requestPermissionWithRationale<Status>(Status::denied, granted,
                                                                                 PermissionPurpose::microphone, request);
            // Any answer other than granted counts as denied.
            result = asked == Status::granted ? MicResult::granted : MicResult::denied;
        }
    } catch (const std::exception &e) {
        qCWarning(lcOnboarding).noquote() << "Onboarding microphone check failed:" << e.what();
        result = MicResult::error;
    }
    // Placed after the try because C++ allows no co_await in a catch handler, and the engine has
    // to be disposed of after a failed check too.
    if (engine) {
        try {
            co_await engine->dispose();
        } catch (const std::exception &) {
            // The check is over whatever the client says.
        }
        // Tested again, as the engine may have been destroyed during the wait.
        if (engine)
            engine->deleteLater();
    }
    co_return result;
}

QCoro::Task<> OnboardingReadyModel::_showEndDialog(QString text, QString title)
{
    // Nobody would answer a dialog after dispose(), and the wait would not end.
    if (m_disposed)
        co_return;
    // The local share keeps the completion alive for this wait even if the model is destroyed. It
    // is stored in the member before the signal, so a slot that answers at once finds it. Note
    // that the signal takes the title first, while this method takes the text first.
    std::shared_ptr<Completion> closed = Completion::create();
    m_dialogClosed = closed;
    emit endDialogRequested(title, text);
    co_await *closed;
}
