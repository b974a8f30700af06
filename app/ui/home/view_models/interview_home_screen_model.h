#pragma once

#include "config/app_links.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/core/update/desktop_update_banner_model.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_presenter.h"
#include "ui/home/view_models/home_interview_start_flow.h"
#include "ui/home/view_models/interview_home_view_model.h"
#include "ui/home/view_models/likely_questions_view_model.h"
#include "ui/home/view_models/phone_sound_check.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"
#include "utils/command.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "platform/relay/pc_scan_result.h"

class AppLifecycle;
class AppUpdateStatus;
class DesktopAutoUpdater;
class AppRouter;
class PaywallService;
class Clock;
class Completion;
class NotificationManager;
class JdAnalysisRepository;
class KnowledgeBaseQuestionIndex;
class KnowledgeBaseViewModel;
class WriteMyAnswerViewModel;
#include "ui/interview/view_models/interview_jd_selector_view_model.h"

// The phone's pairing screens: the computer-code scanner, the typed address, the sheet shown
// when a computer could not be reached, and the help for getting the desktop program.
class PcPairingScreens {
public:
    virtual ~PcPairingScreens() = default;
    virtual QCoro::Task<std::optional<PcScanResult>> showScanner(PcScanAccept accept, std::optional<QString> prefill) = 0;
    virtual QCoro::Task<std::optional<PcScanResult>> showAddressEntry(PcScanAccept accept,
                                                                      std::optional<QString> prefill) = 0;
    virtual QCoro::Task<std::optional<PcConnectFailureAction>> showConnectFailure(QString address) = 0;
    virtual QCoro::Task<> showDesktopAppNotInstalled(std::optional<QString> maskedPhone) = 0;
};

// The home page's own state for as long as the page lives: its copilot view model (inside
// the home controller), the likely questions, the start flow with its dialogs, the copilot
// error banner and the once-per-run rating prompt.
class InterviewHomeScreenModel : public QObject, public HomeStartScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(InterviewHomeViewModel *home READ home CONSTANT FINAL)
    Q_PROPERTY(HomeInterviewController *interview READ interview CONSTANT FINAL)
    Q_PROPERTY(CopilotViewModel *copilot READ copilot CONSTANT FINAL)
    Q_PROPERTY(LikelyQuestionsViewModel *questions READ questions CONSTANT FINAL)
    Q_PROPERTY(HomeInterviewStartFlow *startFlow READ startFlow CONSTANT FINAL)
    Q_PROPERTY(HomeInterviewPresenter *presenter READ presenter CONSTANT FINAL)
    // The purchase step, given the source that opens the paywall: records the request, shows
    // the paywall and then reads the balance again (announcing a change).
    Q_PROPERTY(CommandBase *buyPoints READ buyPointsCommandBase CONSTANT FINAL)
    // The application's home relay (null without one) and the card's start of it: the capture
    // permissions first, then the relay.
    Q_PROPERTY(HomeRelayController *homeRelay READ homeRelay CONSTANT FINAL)
    Q_PROPERTY(CommandBase *startHomeRelay READ startHomeRelayCommand CONSTANT FINAL)
    // The phone apps' download addresses, shown as codes beside the home relay.
    Q_PROPERTY(QString iPhoneAppUrl READ iPhoneAppUrl CONSTANT FINAL)
    Q_PROPERTY(QString androidAppUrl READ androidAppUrl CONSTANT FINAL)
    // What the optional-update banner shows; null without an updater.
    Q_PROPERTY(DesktopUpdateBannerModel *updateBanner READ updateBanner CONSTANT FINAL)
    // An optional update the user has not dismissed on this page.
    Q_PROPERTY(bool updateBannerShown READ updateBannerShown NOTIFY updateBannerChanged FINAL)
    // The likely questions (as shown) whose answer is in the knowledge base.
    Q_PROPERTY(QList<QString> savedAnswers READ savedAnswers NOTIFY savedAnswersChanged FINAL)

public:
    struct Parts {
        InterviewHomeViewModel *home = nullptr;
        HomeInterviewController *controller = nullptr; // owns the copilot view model
        CopilotViewModel *copilot = nullptr;
        LikelyQuestionsViewModel *questions = nullptr;
        NotificationManager *notifications = nullptr; // optional
        JdAnalysisRepository *jdAnalyses = nullptr;   // optional: the job picker's source
        Clock *clock = nullptr;                       // the system clock when absent
        PcPairingScreens *pairing = nullptr;          // phones only; outlives the page
        MicrophoneAudioRecorderFactory microphoneRecorders; // the phone's sound check; the platform's when empty
        AppLifecycle *lifecycle = nullptr;            // optional: the app's foreground state
        PaywallService *paywall = nullptr;            // optional: without it nothing is bought
        DesktopAutoUpdater *updater = nullptr;        // optional: no update banner without it
        AppUpdateStatus *updateStatus = nullptr;      // optional: the version the banner names
        AppUpdatePrompt *updatePrompt = nullptr;      // optional: a forced update prompts there
        HomeRelayController *homeRelay = nullptr;     // optional: the card's relay and its guard
        KnowledgeBaseQuestionIndex *questionIndex = nullptr; // optional: taken over, refreshed at once
        // A knowledge base for one write-my-answer; without it nothing can be written.
        std::function<KnowledgeBaseViewModel *()> newKnowledgeBase;
        AppLinks links; // the phone apps' download addresses
    };

    static constexpr qint64 kRatingDelayMs = 1'000;

    // Takes over the parts.
    explicit InterviewHomeScreenModel(Parts parts, QObject *parent = nullptr);
    ~InterviewHomeScreenModel() override;

    // The copilot's error as the top banner shows it: a failed local connection gets the help text.
    static QString bannerMessageFor(const QString &error);
    static QString networkErrorTitle();
    // Whether this run of the program has shown the rating prompt.
    static bool ratingPromptShownThisRun();

    InterviewHomeViewModel *home() const { return m_home; }
    DesktopUpdateBannerModel *updateBanner() const { return m_updateBanner; }
    HomeRelayController *homeRelay() const { return m_homeRelay; }
    Command0<void> *startHomeRelayCommand() const { return m_startHomeRelay; }
    QString iPhoneAppUrl() const { return m_links.iPhoneApp; }
    QString androidAppUrl() const { return m_links.androidApp; }
    bool updateBannerShown() const;
    // The banner's Later: hidden for the life of this page, and the updater stops.
    Q_INVOKABLE void dismissUpdateBanner();
    HomeInterviewController *interview() const { return m_controller; }
    CopilotViewModel *copilot() const { return m_copilot; }
    LikelyQuestionsViewModel *questions() const { return m_questions; }
    HomeInterviewStartFlow *startFlow() const { return m_flow; }
    HomeInterviewPresenter *presenter() const { return m_presenter; }

    QList<QString> savedAnswers() const { return m_savedAnswers; }
    KnowledgeBaseQuestionIndex *questionIndex() const { return m_questionIndex; }
    // Write my answer for a likely question: in a dialog (writeMyAnswerRequested) or on its
    // page; a saved answer marks the question in the index.
    Q_INVOKABLE void writeMyAnswer(int topicIndex, const QString &question, bool dialog);
    // The dialog closed: its view model (and the knowledge base it made) goes.
    Q_INVOKABLE void releaseWriteMyAnswer(QObject *viewModel);

    // The page hands over its router for the live screen.
    Q_INVOKABLE void setRouter(AppRouter *router);
    // Answers of the dialogs the flow asked for.
    Q_INVOKABLE void finishPermissionGuide(bool continued);
    // 0 start, 1 skipped, 2 dismissed; anything else: no outcome.
    Q_INVOKABLE void finishSoundCheck(int outcome);
    Q_INVOKABLE void finishLanguagePicker();
    // The microphone dialog closed; with openSettings the user asked for the system settings.
    Q_INVOKABLE void finishMicrophoneSettings(bool openSettings);
    // The pickers' notices (a saved or failed edit) as a toast.
    Q_INVOKABLE void showMessage(const QString &text, bool isError);
    // The job picker: a fresh list for each opening (owned by the returned object's caller
    // through QML), and the choice it reports.
    Q_INVOKABLE InterviewJdSelectorViewModel *newJdSelector();
    Q_INVOKABLE void selectJob(int attemptId, const QString &title);
    // Opens the JD analysis screen as the interview's picker; the JD chosen there becomes the job.
    Q_INVOKABLE void pickJobFromAnalysis();
    // The likely questions' hooks. A question (only while they are ready) opens its analysis
    // at its topic; the full analysis opens the resume's analysis when the questions came
    // from it, else the attached JD's; "analyse my resume" opens the resume's analysis. A
    // resume's analysis reads the questions again once its detail closes. `expanded`: the
    // window's layout, which picks the JD page's mode.
    Q_INVOKABLE void openLikelyQuestion(int topicIndex, bool expanded);
    Q_INVOKABLE void openFullAnalysis(bool expanded);
    Q_INVOKABLE void analyzeResume();
    // What a likely-questions hook opens, given the panel's state: the resume's or the JD's
    // analysis (or nothing), at a topic or none, and the analytics event it sends (if any).
    enum class LikelyHook { question, fullAnalysis, analyzeResume };
    struct LikelyOpening {
        enum Analysis { nothing, resume, job } analysis = nothing;
        std::optional<int> topicIndex;
        QString event;        // empty: none
        QString eventSource;  // "source" of the event; empty: none
        bool operator==(const LikelyOpening &) const = default;
    };
    static LikelyOpening likelyOpening(const LikelyQuestionsViewModel::State &state, LikelyHook hook,
                                       std::optional<int> topicIndex = std::nullopt);
    // The resume's detail on its analysis tab, at a topic or none; empty without a resume.
    static QString resumeAnalysisLocation(const std::optional<QString> &resumeId, std::optional<int> topicIndex);
    // The JD analysis page of an attempt, at a topic or none; empty without an attempt.
    static QString jdAnalysisPageLocation(std::optional<qint64> attemptId, std::optional<int> topicIndex, bool expanded);
    // Ok(whether points were bought).
    Command1<bool, QString> *buyPoints() const { return m_buyPoints; }
    // The mock interview for the attached job, if any.
    Q_INVOKABLE QString mockInterviewLocation() const;
    // The rating dialogs' end: sends the rating and marks the user as rated.
    Q_INVOKABLE void sendRating(int rating, const QString &text, bool withText);
    // A phone's pairing with a computer: the card's scan (interview codes), the header's scan
    // (interview and written-test codes) and the help for the desktop program.
    Q_INVOKABLE void scanComputer();
    Q_INVOKABLE void scanFromHeader();
    Q_INVOKABLE void showDesktopAppMissing();
    QCoro::Task<> scan(PcScanAccept accept, QString action);
    // A scanned or typed result: a written test opens its settings; a computer's address
    // starts the interview with it, and a failed connection offers a new scan or the address.
    QCoro::Task<> handleScanResult(std::optional<PcScanResult> result, PcScanAccept accept);

    QCoro::Task<bool> showPermissionGuide() override;
    QCoro::Task<std::optional<SoundCheckOutcome>> showDesktopSoundCheck(bool forStart) override;
    QCoro::Task<std::optional<SoundCheckOutcome>> showPhoneSoundCheck(bool forStart) override;
    QCoro::Task<> showMicrophoneSettingsDialog() override;
    QCoro::Task<> openLiveSession(QObject *copilot) override;
    QCoro::Task<> showLanguagePicker() override;

signals:
    void permissionGuideRequested();
    void soundCheckRequested(bool forStart);
    // The page opens over the check and answers through finishSoundCheck; the check goes
    // once answered.
    void phoneSoundCheckRequested(PhoneSoundCheck *check);
    void microphoneSettingsRequested();
    void languagePickerRequested();
    void ratingPromptRequested();
    void updateBannerChanged();
    void feedbackThanked();
    void savedAnswersChanged();
    // The page opens the dialog over the view model, which the dialog then owns.
    void writeMyAnswerRequested(WriteMyAnswerViewModel *viewModel);

private:
    QCoro::Task<> startHomeRelay();
    void openLikely(LikelyHook hook, std::optional<int> topicIndex, bool expanded);
    std::optional<QString> selectedResumeId() const;
    std::optional<qint64> attachedJdAttempt() const;
    void onCopilotError();
    void updateLikelyQuestions();
    void updateSavedAnswers();
    QCoro::Task<> decideRatingPrompt();
    QCoro::Task<> loadNoticesAndUpdates();
    CommandBase *buyPointsCommandBase() const { return m_buyPoints; }
    QCoro::Task<Result<bool>> _buyPoints(QString source);

    InterviewHomeViewModel *m_home;
    HomeInterviewController *m_controller;
    QPointer<CopilotViewModel> m_copilot;
    LikelyQuestionsViewModel *m_questions;
    QPointer<NotificationManager> m_notifications;
    JdAnalysisRepository *m_jdAnalyses = nullptr; // lives as long as the container
    Clock *m_clock;
    QPointer<PaywallService> m_paywall;
    QPointer<DesktopAutoUpdater> m_updater;
    DesktopUpdateBannerModel *m_updateBanner = nullptr;
    QPointer<AppUpdatePrompt> m_updatePrompt;
    QPointer<HomeRelayController> m_homeRelay;
    AppLinks m_links;
    Command0<void> *m_startHomeRelay = nullptr;
    bool m_updateBannerDismissed = false;
    bool m_updateDialogShown = false;
    Command1<bool, QString> *m_buyPoints = nullptr;
    HomeInterviewPresenter *m_presenter;
    HomeInterviewStartFlow *m_flow;
    QPointer<AppRouter> m_router;
    PcPairingScreens *m_pairing = nullptr;
    MicrophoneAudioRecorderFactory m_microphoneRecorders;
    KnowledgeBaseQuestionIndex *m_questionIndex = nullptr;
    std::function<KnowledgeBaseViewModel *()> m_newKnowledgeBase;
    QStringList m_savedAnswers;

    std::shared_ptr<Completion> m_guideClosed;
    bool m_guideContinued = false;
    std::shared_ptr<Completion> m_soundCheckClosed;
    std::optional<SoundCheckOutcome> m_soundCheckOutcome;
    std::shared_ptr<Completion> m_pickerClosed;
    std::shared_ptr<Completion> m_microphoneDialogClosed;
};
