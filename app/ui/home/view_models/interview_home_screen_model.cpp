/*
 * Runs the home page from C++: it wires the view models it is given, answers the start flow's
 * requests for dialogs, and turns taps into routes, purchases and scans. Dialogs work as pairs: a
 * show coroutine creates a Completion, emits a signal for QML and waits, and the matching finish
 * method stores the answer and completes it. Longer jobs run as detached coroutines that hold the
 * page in a QPointer and look at it again after a wait, since the page can close meanwhile. The
 * likely questions follow the copilot's job and resume, and savedAnswers follows both the
 * questions and the knowledge-base index.
 */
#include "ui/home/view_models/interview_home_screen_model.h"

#include <QUrlQuery>

#include "clock.h"
#include "application/updates/desktop_auto_updater.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/repositories/app_update/app_update_repository.h"
#include "data/repositories/version/version_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "platform/app_lifecycle.h"
#include "routing/app_router.h"
#include "routing/interview_route_extras.h"
#include "routing/route_extras.h"
#include "ui/jd_analysis/view_models/jd_analysis_page.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/core/utils/formatters.h"
#include "ui/interview/view_models/interview_jd_selector_view_model.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_presenter.h"
#include "ui/home/view_models/interview_home_handoff.h"
#include "ui/home/view_models/interview_home_view_model.h"
#include "ui/home/view_models/likely_questions_view_model.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"
#include "ui/purchase/paywall_service.h"
#include "utils/command_run.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "routing/knowledge_base_route_extras.h"

namespace {

// Set when the rating dialog shows; never cleared, so a run asks at most once.
bool s_ratingPromptShown = false;

} // namespace

// home, controller and questions must be non-null, as they are used without a check and become
// children of this object. The copilot is not reparented and may be null; its connections are then
// skipped. The order of the body matters: the presenter and the flow take members set above them,
// and the question index is connected before its first refresh so that the refresh's change is
// heard.
InterviewHomeScreenModel::InterviewHomeScreenModel(Parts parts, QObject *parent)
    : QObject(parent), m_home(parts.home), m_controller(parts.controller), m_copilot(parts.copilot),
      m_questions(parts.questions), m_notifications(parts.notifications), m_jdAnalyses(parts.jdAnalyses),
      m_clock(parts.clock ? parts.clock : Clock::system()), m_paywall(parts.paywall), m_updater(parts.updater),
      m_updatePrompt(parts.updatePrompt), m_homeRelay(parts.homeRelay), m_links(parts.links)
{
    // Without an updater the banner model stays null, and that null is what QML reads from
    // updateBanner.
    if (m_updater)
        m_updateBanner = new DesktopUpdateBannerModel(m_updater, parts.updateStatus, this);
    m_buyPoints = new Command1<bool, QString>([this](QString source) { return _buyPoints(std::move(source)); }, this);
    m_pairing = parts.pairing;
    m_microphoneRecorders = std::move(parts.microphoneRecorders);
    m_home->setParent(this);
    m_controller->setParent(this);
    m_questions->setParent(this);
    m_presenter = new HomeInterviewPresenter(m_controller, m_copilot, m_questions, parts.lifecycle, this);
    // This object is passed as the HomeStartScreen whose dialogs the flow opens, and also as the
    // flow's parent.
    m_flow = new HomeInterviewStartFlow(m_controller, this, this);
    m_flow->setHomeRelay(m_homeRelay);
    m_startHomeRelay = new Command0<void>([this] { return ranToEnd(startHomeRelay()); }, this);

    // The questions depend on state held in two places, the controller's restore and the copilot's
    // session, and either can become ready last. Both signals therefore lead to the same method,
    // which returns until the two are ready.
    connect(m_controller, &HomeInterviewController::changed, this, &InterviewHomeScreenModel::updateLikelyQuestions);
    // updateBannerShown reads optionalUpdateOffered from the home view model, so a change there
    // has to be announced as a change of the banner.
    connect(m_home, &InterviewHomeViewModel::changed, this, &InterviewHomeScreenModel::updateBannerChanged);
    if (m_copilot) {
        connect(m_copilot, &CopilotViewModel::stateChanged, this, &InterviewHomeScreenModel::updateLikelyQuestions);
        connect(m_copilot, &CopilotViewModel::errorMessageChanged, this, &InterviewHomeScreenModel::onCopilotError);
    }
    // The clock is injected through the parts, so the delay follows whichever clock was given.
    // With kRatingDelayMs at 1'000 the decision starts one second after construction.
    m_clock->singleShot(kRatingDelayMs, this, [this] { detach(decideRatingPrompt(), this, "rating prompt"); });
    // The maker's notice, then the update check, each time the page opens.
    detach(loadNoticesAndUpdates(), this, "home notices");

    m_newKnowledgeBase = std::move(parts.newKnowledgeBase);
    m_questionIndex = parts.questionIndex;
    if (m_questionIndex) {
        m_questionIndex->setParent(this);
        connect(m_questionIndex, &KnowledgeBaseQuestionIndex::changed, this,
                &InterviewHomeScreenModel::updateSavedAnswers);
        // The saved list can change from either side: an answer enters the index, or the rows
        // themselves are replaced, added, removed or edited. All four model signals are connected,
        // because missing one would leave savedAnswers describing rows no longer shown.
        RowList<LikelyQuestion> *rows = m_questions->questions();
        connect(rows, &QAbstractItemModel::modelReset, this, &InterviewHomeScreenModel::updateSavedAnswers);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &InterviewHomeScreenModel::updateSavedAnswers);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &InterviewHomeScreenModel::updateSavedAnswers);
        connect(rows, &QAbstractItemModel::dataChanged, this, &InterviewHomeScreenModel::updateSavedAnswers);
        detach(m_questionIndex->refresh(), m_questionIndex, "knowledge-base question index");
    }
}

// Rebuilds the list from nothing by testing the text of each row against the index, in row order.
// Without an index the result is empty.
void InterviewHomeScreenModel::updateSavedAnswers()
{
    QStringList saved;
    if (m_questionIndex) {
        for (const LikelyQuestion &question : m_questions->questions()->rows()) {
            if (m_questionIndex->contains(question.text))
                saved.append(question.text);
        }
    }
    // Rows can signal changes that leave the saved answers as they were. Comparing first keeps QML
    // from re-evaluating its bindings for nothing; the comparison includes order, so the same
    // texts in a new order do count as a change.
    if (saved == m_savedAnswers)
        return;
    m_savedAnswers = saved;
    emit savedAnswersChanged();
}

void InterviewHomeScreenModel::releaseWriteMyAnswer(QObject *viewModel)
{
    // Only an object still parented to this page is deleted, so a null pointer or an object owned
    // elsewhere is left alone. deleteLater lets the QML handler that made the call finish with the
    // object first.
    if (viewModel && viewModel->parent() == this)
        viewModel->deleteLater();
}

// Does nothing without a knowledge-base factory, for the page as well as for the dialog. The
// dialog gets a view model made here with a new knowledge base, while the page gets only the
// question, topic and index through its route extra.
void InterviewHomeScreenModel::writeMyAnswer(int topicIndex, const QString &question, bool dialog)
{
    if (!m_newKnowledgeBase)
        return;
    QString topic;
    // Index and text must both match, because several questions can share a topic and the list may
    // have changed since the tap. If no row matches, the topic stays empty and writing still goes
    // ahead.
    for (const LikelyQuestion &row : m_questions->questions()->rows()) {
        if (row.topicIndex == topicIndex && row.text == question) {
            topic = row.topicTitle;
            break;
        }
    }
    if (dialog) {
        emit writeMyAnswerRequested(
            new WriteMyAnswerViewModel(question, topic, m_newKnowledgeBase(), m_questionIndex, m_notifications, this));
        return;
    }
    if (m_router)
        m_router->push(QStringLiteral("/write-my-answer"),
                       QVariant::fromValue(WriteMyAnswerRouteExtra{question, topic, m_questionIndex}));
}

// Runs the two requests one after the other, so the notice has finished before the update check
// begins. An optional update ends here without a prompt: it is shown by the banner through
// updateBannerShown instead.
QCoro::Task<> InterviewHomeScreenModel::loadNoticesAndUpdates()
{
    QPointer<InterviewHomeScreenModel> self = this;
    co_await m_home->getVersionAndActivityInfo()->execute();
    if (!self)
        co_return;
    co_await m_home->checkAppUpdate()->execute();
    // The page is tested first, since the members after it can be read only while it lives.
    // Without an update prompt a forced update opens no dialog from here.
    if (!self || m_updateDialogShown || !m_updatePrompt || !m_home->forceUpdateOffered())
        co_return;
    // A forced update: one prompt, which cannot be closed.
    m_updateDialogShown = true;
    const auto &result = m_home->checkAppUpdate()->result();
    if (!result || result->isError())
        co_return;
    const AppUpdateDecision decision = result->value();
    auto showing = m_updatePrompt->showAppUpdateDialog(decision);
    co_await showing;
    if (self)
        m_updateDialogShown = false;
}

// Both conditions are read at the time of the call: an optional update is on offer, and this page
// has not dismissed it. The dismissal is a plain member, so a newly made page starts with the
// banner allowed again.
bool InterviewHomeScreenModel::updateBannerShown() const
{
    return !m_updateBannerDismissed && m_home->optionalUpdateOffered();
}

// A second call returns early, so the updater is told and the change announced once per page. The
// flag is set before the signal, because QML reads updateBannerShown again while handling it.
void InterviewHomeScreenModel::dismissUpdateBanner()
{
    if (m_updateBannerDismissed)
        return;
    m_updateBannerDismissed = true;
    if (m_updater)
        m_updater->startDismiss();
    emit updateBannerChanged();
}

InterviewHomeScreenModel::~InterviewHomeScreenModel()
{
    // The flow goes first, so a dialog answered by this teardown finds it gone.
    delete m_flow;
    // The null is needed as well as the delete: onCopilotError tests m_flow and could still be
    // called while the rest is torn down.
    m_flow = nullptr;
    // A dialog still open would leave its coroutine waiting on an answer that can no longer come.
    // The braces hold copies of the shared pointers, so each Completion stays alive through its
    // own complete call.
    for (const auto &pending : {m_guideClosed, m_soundCheckClosed, m_pickerClosed, m_microphoneDialogClosed}) {
        if (pending)
            pending->complete();
    }
    m_questions->dispose();
    m_controller->dispose();
    if (m_questionIndex)
        m_questionIndex->dispose();
    // A write-my-answer dialog still open goes with the page after this: its view model
    // outlives it until the next turn of the event loop.
    for (auto *open : findChildren<WriteMyAnswerViewModel *>(Qt::FindDirectChildrenOnly)) {
        // Removing the parent keeps the QObject destructor from deleting the view model at once
        // with the other children; deleteLater then does it from the event loop.
        open->setParent(nullptr);
        open->deleteLater();
    }
}

QString InterviewHomeScreenModel::networkErrorTitle() { return tr("Network Error"); }

// The match is exact and case-sensitive: "network error" gives the firewall and network help,
// while "Network Error" or a longer text is returned unchanged.
QString InterviewHomeScreenModel::bannerMessageFor(const QString &error)
{
    if (error == QLatin1String("network error"))
        return tr("Make sure the phone and computer are on the same trusted local network, the desktop relay is "
                  "running, and Kestrova is allowed through the system firewall. Guest networks or VPN isolation "
                  "can block the connection.");
    return error;
}

bool InterviewHomeScreenModel::ratingPromptShownThisRun() { return s_ratingPromptShown; }

void InterviewHomeScreenModel::setRouter(AppRouter *router) { m_router = router; }

// Shows the error once and then clears it in the copilot. Should clearing raise
// errorMessageChanged again, the check for an empty message ends that second call.
void InterviewHomeScreenModel::onCopilotError()
{
    if (!m_copilot)
        return;
    const std::optional<QString> error = m_copilot->errorMessageValue();
    if (!error || error->isEmpty())
        return;
    // A start through a scanned computer code reports its own failure.
    if (m_flow && m_flow->computerStarting())
        return;
    if (m_notifications) {
        TopCard::Options options;
        options.tone = NotificationTone::error;
        detach(m_notifications->showTopSnackBar(5, bannerMessageFor(*error), networkErrorTitle(), options), this,
               "copilot error banner");
    }
    m_copilot->clearErrorMessage();
}

// Waits for the restored settings and for the resumes to finish loading. A failed load counts as
// finished, otherwise the questions would never be asked for when resumes are unavailable. The
// attempt and the resume are passed on separately, and either may be absent.
void InterviewHomeScreenModel::updateLikelyQuestions()
{
    if (!m_copilot || !m_controller->isRestored() || !(m_copilot->resumesLoaded() || m_copilot->resumesLoadFailed()))
        return;
    const auto &settings = m_copilot->sessionSettings();
    const std::optional<qint64> attempt =
        settings.jdAttachment ? std::optional<qint64>(settings.jdAttachment->attemptId) : std::nullopt;
    const std::optional<QString> resume = settings.resume ? std::optional<QString>(settings.resume->id) : std::nullopt;
    m_questions->update(attempt, resume);
}

// The run-wide flag is tested before the request to save the call, and again after it because
// another page may have asked during the wait. Setting it before the signal closes the gap for a
// handler that leads back here. A failed or missing result means no prompt, and the flag stays
// clear so a later page can try.
QCoro::Task<> InterviewHomeScreenModel::decideRatingPrompt()
{
    if (s_ratingPromptShown)
        co_return;
    QPointer<InterviewHomeScreenModel> self = this;
    Command0<bool> *command = m_home->shouldShowRatingPrompt();
    co_await command->execute();
    if (!self || s_ratingPromptShown)
        co_return;
    const auto &result = m_home->shouldShowRatingPrompt()->result();
    if (!result || result->isError() || !result->value())
        co_return;
    s_ratingPromptShown = true;
    emit ratingPromptRequested();
}

// The opening is tracked before the paywall is looked for, so the event is sent even when there is
// none. In that case the command still succeeds, with false as its value.
QCoro::Task<Result<bool>> InterviewHomeScreenModel::_buyPoints(QString source)
{
    QPointer<InterviewHomeScreenModel> self = this;
    m_controller->track(QStringLiteral("buy_points_opened"), {{QStringLiteral("source"), source}});
    bool purchased = false;
    if (m_paywall) {
        auto paying = m_paywall->showPaywall(source);
        purchased = co_await paying;
    }
    // The balance is read again even when nothing was reported as bought. The refresh is detached,
    // so the command's result does not wait for it or depend on it.
    if (self)
        detach(m_controller->refreshPoints(), m_controller, "home balance after purchase");
    co_return Result<bool>::ok(purchased);
}

QString InterviewHomeScreenModel::mockInterviewLocation() const
{
    // The two branches have different types, so the expression gives a temporary optional; binding
    // it to a const reference keeps it alive to the end of the method.
    const auto &attachment = m_copilot ? m_copilot->sessionSettings().jdAttachment : std::nullopt;
    // The leading colons select the free function, which this member of the same name would
    // otherwise hide.
    return ::mockInterviewLocation(attachment ? std::optional<qint64>(attachment->attemptId) : std::nullopt);
}

// Sending the rating and marking the user as rated are separate detached tasks, so neither waits
// for the other. The thanks appear at once, without waiting for the send, and only when the user
// chose to give text.
void InterviewHomeScreenModel::sendRating(int rating, const QString &text, bool withText)
{
    const RatingData data{.rating = rating,
                          .feedback = text.trimmed(),
                          .action = withText ? QStringLiteral("send text feedback")
                                             : QStringLiteral("refuse to give text feedback")};
    detach(m_home->sendRatingFeedback()->execute(data), this, "rating feedback");
    detach(m_home->markUserHasRated()->execute(), this, "mark rated");
    if (withText && m_notifications)
        m_notifications->showInfoToast(tr("Thank you for your feedback!"));
}

void InterviewHomeScreenModel::scanComputer()
{
    detach(scan(PcScanAccept::interviewOnly, QStringLiteral("scan_computer_clicked")), this, "computer scan");
}

void InterviewHomeScreenModel::scanFromHeader()
{
    detach(scan(PcScanAccept::interviewAndWrittenTest, QStringLiteral("header_scan_clicked")), this, "header scan");
}

// The tap is tracked even where there are no pairing screens. The phone number is masked before it
// leaves this method, and an absent profile or an empty number is passed as no value rather than
// as an empty string.
void InterviewHomeScreenModel::showDesktopAppMissing()
{
    m_controller->track(QStringLiteral("desktop_app_not_installed_clicked"));
    if (!m_pairing)
        return;
    const std::optional<UserProfile> &profile = m_controller->profile();
    const std::optional<QString> masked = profile && !profile->phone.isEmpty()
        ? std::optional<QString>(maskAccountPhone(profile->phone))
        : std::nullopt;
    detach(m_pairing->showDesktopAppNotInstalled(masked), this, "desktop program help");
}

// Both scan buttons end here and differ in the codes accepted and the event sent. The last
// computer address is fetched first so the scanner can offer it. A closed scanner gives no result,
// which ends handleScanResult before its first round.
QCoro::Task<> InterviewHomeScreenModel::scan(PcScanAccept accept, QString action)
{
    QPointer<InterviewHomeScreenModel> self = this;
    m_controller->track(action);
    if (!m_pairing)
        co_return;
    const std::optional<QString> prefill = co_await m_controller->lastComputerAddress();
    if (!self)
        co_return;
    std::optional<PcScanResult> result = co_await m_pairing->showScanner(accept, prefill);
    if (!self)
        co_return;
    co_await handleScanResult(std::move(result), accept);
}

// A written-test code leaves for its settings page at once. A computer code switches to advanced
// mode and starts the interview. For example, if the first address fails and the user picks manual
// entry, that address is prefilled, the corrected one becomes the new result, and the next round
// connects with it. Cancelling the entry leaves result empty and ends the loop.
QCoro::Task<> InterviewHomeScreenModel::handleScanResult(std::optional<PcScanResult> result, PcScanAccept accept)
{
    QPointer<InterviewHomeScreenModel> self = this;
    // Each failed connection offers another scan or the typed address; the loop ends when
    // the user gives up, the page goes or the connection no longer fails.
    while (result && self) {
        if (const auto *test = std::get_if<WrittenTestPairingScanResult>(&*result)) {
            m_controller->track(QStringLiteral("scan_result"), {{QStringLiteral("kind"), QStringLiteral("written_test")}});
            if (m_router)
                m_router->push(QStringLiteral("/copilot/written-test/settings"),
                               QVariantMap{{QStringLiteral("pairing_address"), test->pairingAddress}});
            co_return;
        }
        const InterviewRelayScanResult computer = std::get<InterviewRelayScanResult>(*result);
        m_controller->track(QStringLiteral("scan_result"), {{QStringLiteral("kind"), QStringLiteral("interview")}});
        // Selected only when it differs, so a retry after a failed connection does not select the
        // same mode again.
        if (m_controller->mode() != HomeInterviewMode::advanced)
            m_controller->selectMode(HomeInterviewMode::advanced);
        const HomeInterviewStartFlow::ComputerStartResult started =
            co_await m_flow->startWithComputer(computer.host, computer.port);
        // Only connectFailed goes on to the retry sheet. Other outcomes end the scan here, as does
        // a page that closed while the flow was connecting.
        if (!self || started != HomeInterviewStartFlow::ComputerStartResult::connectFailed || !m_pairing)
            co_return;
        m_controller->track(QStringLiteral("computer_connect_failed"));
        const QString address = computer.address();
        const std::optional<PcConnectFailureAction> action = co_await m_pairing->showConnectFailure(address);
        if (!self || !action)
            co_return;
        if (*action == PcConnectFailureAction::manualEntry)
            result = co_await m_pairing->showAddressEntry(accept, address);
        else
            result = co_await m_pairing->showScanner(accept, address);
    }
}

// Waits until finishPermissionGuide reports the answer. The flag is reset first, so a Completion
// released without an answer reads as not continued rather than as the previous guide's answer.
QCoro::Task<bool> InterviewHomeScreenModel::showPermissionGuide()
{
    m_guideContinued = false;
    m_guideClosed = Completion::create();
    // The local copy keeps the Completion alive for the wait, because finishPermissionGuide
    // empties the member before completing it. The member is set before the signal so that a
    // handler answering at once finds something to finish.
    const std::shared_ptr<Completion> closed = m_guideClosed;
    emit permissionGuideRequested();
    co_await *closed;
    co_return m_guideContinued;
}

void InterviewHomeScreenModel::finishPermissionGuide(bool continued)
{
    if (!m_guideClosed)
        return;
    // The answer is stored before the Completion is completed, because the waiting coroutine reads
    // it as soon as it resumes. Emptying the member in the same step turns a second report of the
    // same dialog into a no-op.
    m_guideContinued = continued;
    std::exchange(m_guideClosed, nullptr)->complete();
}

// Shares its Completion and outcome with showPhoneSoundCheck, so finishSoundCheck serves both and
// one check is expected at a time. The old outcome is cleared first, so a check closed without one
// returns no value.
QCoro::Task<std::optional<SoundCheckOutcome>> InterviewHomeScreenModel::showDesktopSoundCheck(bool forStart)
{
    m_soundCheckOutcome.reset();
    m_soundCheckClosed = Completion::create();
    const std::shared_ptr<Completion> closed = m_soundCheckClosed;
    emit soundCheckRequested(forStart);
    // Detached, so the audio check runs while the dialog is open; the wait below ends with the
    // dialog's answer and not with the check.
    if (m_copilot)
        detach(m_copilot->startNativeAudioCheck(), m_copilot.data(), "sound check");
    co_await *closed;
    co_return m_soundCheckOutcome;
}

void InterviewHomeScreenModel::finishSoundCheck(int outcome)
{
    if (!m_soundCheckClosed)
        return;
    // The range test guards the cast, as QML passes a plain int. For example, 1 becomes the
    // skipped outcome, while 7 leaves the outcome empty but still ends the wait.
    if (outcome >= 0 && outcome <= 2)
        m_soundCheckOutcome = static_cast<SoundCheckOutcome>(outcome);
    std::exchange(m_soundCheckClosed, nullptr)->complete();
}

QCoro::Task<std::optional<SoundCheckOutcome>> InterviewHomeScreenModel::showPhoneSoundCheck(bool forStart)
{
    m_soundCheckOutcome.reset();
    m_soundCheckClosed = Completion::create();
    const std::shared_ptr<Completion> closed = m_soundCheckClosed;
    // The check lives exactly as long as its page: the page reports, then both go.
    QPointer<PhoneSoundCheck> check = new PhoneSoundCheck(m_microphoneRecorders, forStart, this);
    emit phoneSoundCheckRequested(check);
    co_await *closed;
    // The check is a child of this page and may already have gone with it, hence the QPointer
    // test. deleteLater lets a signal handler of the check that is still running return first.
    if (check)
        check->deleteLater();
    co_return m_soundCheckOutcome;
}

QCoro::Task<> InterviewHomeScreenModel::showMicrophoneSettingsDialog()
{
    m_microphoneDialogClosed = Completion::create();
    const std::shared_ptr<Completion> closed = m_microphoneDialogClosed;
    emit microphoneSettingsRequested();
    co_await *closed;
}

// The settings are opened whether or not a dialog is pending, and that starts before the waiting
// flow is released.
void InterviewHomeScreenModel::finishMicrophoneSettings(bool openSettings)
{
    if (openSettings)
        detach(openMicrophoneSettings(), this, "microphone settings");
    if (m_microphoneDialogClosed)
        std::exchange(m_microphoneDialogClosed, nullptr)->complete();
}

// Waits until the live screen hands back its result, which is then discarded. Without a router it
// returns at once. An object that is not a CopilotViewModel becomes null through the cast, and the
// route is still pushed.
QCoro::Task<> InterviewHomeScreenModel::openLiveSession(QObject *copilot)
{
    QPointer<AppRouter> router = m_router;
    if (!router)
        co_return;
    const QString location = QStringLiteral("/copilot/interview/session");
    const QVariant extra = QVariant::fromValue(InterviewSessionRouteExtra{qobject_cast<CopilotViewModel *>(copilot)});
    co_await router->pushForResult(location, extra);
}

QCoro::Task<> InterviewHomeScreenModel::showLanguagePicker()
{
    m_pickerClosed = Completion::create();
    const std::shared_ptr<Completion> closed = m_pickerClosed;
    emit languagePickerRequested();
    co_await *closed;
}

void InterviewHomeScreenModel::finishLanguagePicker()
{
    if (m_pickerClosed)
        std::exchange(m_pickerClosed, nullptr)->complete();
}

void InterviewHomeScreenModel::showMessage(const QString &text, bool isError)
{
    if (!m_notifications || text.isEmpty())
        return;
    if (isError)
        m_notifications->showErrorToast(text);
    else
        m_notifications->showInfoToast(text);
}

InterviewJdSelectorViewModel *InterviewHomeScreenModel::newJdSelector()
{
    if (!m_jdAnalyses)
        return nullptr;
    // The attached job is handed over so that the new selector starts from the current choice.
    const auto current = m_copilot ? m_copilot->sessionSettings().jdAttachment : std::nullopt;
    // No parent: QML owns it and collects it with the dialog that shows it.
    return new InterviewJdSelectorViewModel(m_jdAnalyses, current);
}

void InterviewHomeScreenModel::pickJobFromAnalysis()
{
    if (!m_router)
        return;
    if (m_controller)
        m_controller->track(QStringLiteral("job_create_clicked"));
    // The lambda captures nothing and takes its pointers as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures belong to the lambda object, which is gone
    // once this method returns.
    const auto pick = [](QPointer<InterviewHomeScreenModel> self, QPointer<AppRouter> router) -> QCoro::Task<> {
        const QVariant extra = QVariant::fromValue(InterviewJdPickerRouteExtra{});
        const QVariant chosen = co_await router->pushForResult(QStringLiteral("/copilot/interview/jd-picker"), extra);
        // Leaving the picker without a choice gives a variant of another type, so the type is
        // checked before the value is read; the job then stays as it was.
        if (self && self->m_controller && chosen.metaType() == QMetaType::fromType<InterviewJdAttachment>())
            self->m_controller->selectJob(chosen.value<InterviewJdAttachment>());
    };
    detach(pick(this, m_router), this, "home JD picker");
}

std::optional<QString> InterviewHomeScreenModel::selectedResumeId() const
{
    const auto &resume = m_copilot ? m_copilot->sessionSettings().resume : std::nullopt;
    return resume ? std::optional<QString>(resume->id) : std::nullopt;
}

std::optional<qint64> InterviewHomeScreenModel::attachedJdAttempt() const
{
    const auto &attachment = m_copilot ? m_copilot->sessionSettings().jdAttachment : std::nullopt;
    return attachment ? std::optional<qint64>(attachment->attemptId) : std::nullopt;
}

// The id is percent-encoded before it is added because QUrlQuery treats a bare & or = as a
// delimiter. An id of a&b with topic 2 gives /resumes/detail?id=a%26b&tab=analysis&topic=2. Topic
// 0 is kept, since the test is for a value being present and not for a nonzero one.
QString InterviewHomeScreenModel::resumeAnalysisLocation(const std::optional<QString> &resumeId,
                                                         std::optional<int> topicIndex)
{
    if (!resumeId || resumeId->isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(*resumeId)));
    query.addQueryItem(QStringLiteral("tab"), QStringLiteral("analysis"));
    if (topicIndex)
        query.addQueryItem(QStringLiteral("topic"), QString::number(*topicIndex));
    return QStringLiteral("/resumes/detail?") + query.toString(QUrl::FullyEncoded);
}

QString InterviewHomeScreenModel::jdAnalysisPageLocation(std::optional<qint64> attemptId, std::optional<int> topicIndex,
                                                         bool expanded)
{
    if (!attemptId)
        return {};
    return jdAnalysisLocation(expanded ? JdAnalysisCompactMode::dashboard : JdAnalysisCompactMode::detail, attemptId,
                              topicIndex ? std::optional<qint64>(*topicIndex) : std::nullopt);
}

// Decides without side effects, so tracking and navigation stay in openLikely. A question tapped
// before the state is Ready opens nothing and sends no event. When ready, a question from the
// resume at topic 3 gives the resume's analysis at topic 3 with the source "resume".
InterviewHomeScreenModel::LikelyOpening
InterviewHomeScreenModel::likelyOpening(const LikelyQuestionsViewModel::State &state, LikelyHook hook,
                                        std::optional<int> topicIndex)
{
    const bool ready = state.status == LikelyQuestionsViewModel::Ready;
    const bool fromResume = state.source == LikelyQuestionsViewModel::Resume;
    switch (hook) {
    case LikelyHook::question:
        if (!ready)
            return {};
        return {fromResume ? LikelyOpening::resume : LikelyOpening::job, topicIndex,
                QStringLiteral("likely_question_opened"), fromResume ? QStringLiteral("resume") : QStringLiteral("job")};
    case LikelyHook::fullAnalysis:
        // Until the questions are ready their source does not count, so the choice falls to the
        // job's analysis, even if the state already names the resume.
        return {ready && fromResume ? LikelyOpening::resume : LikelyOpening::job, std::nullopt,
                QStringLiteral("full_analysis_opened"), QString()};
    case LikelyHook::analyzeResume: break;
    }
    return {LikelyOpening::resume, std::nullopt, QString(), QString()};
}

void InterviewHomeScreenModel::openLikelyQuestion(int topicIndex, bool expanded)
{
    openLikely(LikelyHook::question, topicIndex, expanded);
}

void InterviewHomeScreenModel::openFullAnalysis(bool expanded)
{
    openLikely(LikelyHook::fullAnalysis, std::nullopt, expanded);
}

void InterviewHomeScreenModel::analyzeResume()
{
    openLikely(LikelyHook::analyzeResume, std::nullopt, false);
}

// The event is sent before the router and the location are checked, so a tap is counted even when
// there is nowhere to go. An empty location means no resume or no job is attached, and then
// nothing is pushed.
void InterviewHomeScreenModel::openLikely(LikelyHook hook, std::optional<int> topicIndex, bool expanded)
{
    const LikelyOpening opening = likelyOpening(m_questions->state(), hook, topicIndex);
    if (!opening.event.isEmpty()) {
        AnalyticsProperties properties;
        if (!opening.eventSource.isEmpty())
            properties.append({QStringLiteral("source"), opening.eventSource});
        m_controller->track(opening.event, properties);
    }
    if (!m_router || opening.analysis == LikelyOpening::nothing)
        return;
    if (opening.analysis == LikelyOpening::job) {
        const QString location = jdAnalysisPageLocation(attachedJdAttempt(), opening.topicIndex, expanded);
        if (!location.isEmpty())
            m_router->push(location);
        return;
    }
    const QString location = resumeAnalysisLocation(selectedResumeId(), opening.topicIndex);
    if (location.isEmpty())
        return;
    // Back from the analysis, the questions may have changed.
    const auto open = [](QPointer<InterviewHomeScreenModel> self, QPointer<AppRouter> router,
                         QString location) -> QCoro::Task<> {
        // The router is held weakly and tested before use. After the wait the page is tested too,
        // as it may have closed while the analysis was open; the reload is skipped then.
        if (!router)
            co_return;
        const QVariant none;
        co_await router->pushForResult(location, none);
        if (self)
            co_await self->m_questions->reload(false);
    };
    detach(open(this, m_router, location), this, "home resume analysis");
}

void InterviewHomeScreenModel::selectJob(int attemptId, const QString &title)
{
    if (m_controller)
        m_controller->selectJob(InterviewJdAttachment{attemptId, title});
}

// Returns quietly when there is no relay or it cannot start now. The permissions come first
// because asking for them can take a while; afterwards both the page and the relay are tested
// again, and a refusal leaves the relay stopped.
QCoro::Task<> InterviewHomeScreenModel::startHomeRelay()
{
    const QPointer<InterviewHomeScreenModel> self(this);
    const QPointer<PcRelayViewModel> relay = m_homeRelay ? m_homeRelay->viewModel() : nullptr;
    if (!relay || !relay->canStartRelay())
        co_return;
    const bool ready = co_await m_flow->ensureDesktopCapturePermissions();
    if (self && ready && relay)
        co_await relay->start();
}
