#pragma once

#include "application/interview/interview_session_types.h"
#include "domain/models/interview/interview_answer_instruction.h"
#include "domain/models/interview/interview_billing.h"
#include "domain/models/interview/interview_copilot_message.h"
#include "domain/models/interview/interview_copilot_session_settings.h"
#include "domain/models/interview/interview_edge_latency.h"
#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/interview/interview_language_catalog.h"
#include "domain/models/interview/interview_message_reducer.h"
#include "domain/models/interview/interview_model_tier.h"
#include "domain/models/resume/thread.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/audio/mobile_microphone_audio_source.h"
#include "utils/command.h"
#include "utils/local_text.h"
#include "utils/completion.h"
#include "utils/ordered_json.h"
#include "utils/signal_subscription.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppAnalyticsService;
class AppLifecycle;
class UserProfileStore;
class AppSettingsProvider;
class Clock;
class DataChanges;
class InterviewAudioSource;
class InterviewBalanceMonitor;
class InterviewEdgeLatencyProbe;
struct ApiOrigin;
class InterviewRepository;
class InterviewSessionCoordinator;
class InterviewSharedPreferencesRepository;
class UserRatingRepository;

// A typed question came too soon after the previous one.
class CooldownActiveException : public AppException {
public:
    explicit CooldownActiveException(int remainingSeconds) : remainingSeconds(remainingSeconds) {}
    QString toString() const override
    {
        return QStringLiteral("Cooldown active, please wait %1 seconds.").arg(remainingSeconds);
    }
    KESTROVA_EXCEPTION_SHARE(CooldownActiveException)
    int remainingSeconds;
};

// The view model behind one interview: the home screen creates it and disposes it; the live
// interview screen receives the same object as its route extra and never disposes it.
// It loads what an interview needs, starts sessions through its coordinator, merges the
// service's messages and watches the points balance.
//
// One-shot notices (errorMessage, lowBalanceWarning, newQuestion) notify when they change;
// the consumer sets them back to none after handling.
class CopilotViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged FINAL)
    Q_PROPERTY(bool balanceExhausted READ balanceExhausted NOTIFY balanceExhaustedChanged FINAL)
    // Whole minutes of the pending low-balance warning; 0 while there is none.
    Q_PROPERTY(int lowBalanceWarningMinutes READ lowBalanceWarningMinutes NOTIFY lowBalanceWarningChanged FINAL)
    Q_PROPERTY(bool lowBalanceWarningExtendable READ lowBalanceWarningExtendable NOTIFY lowBalanceWarningChanged FINAL)
    Q_PROPERTY(QString audioNotice READ audioNotice NOTIFY audioNoticeChanged FINAL)
    Q_PROPERTY(int currentQuestionIndex READ currentQuestionIndex WRITE setCurrentQuestionIndex NOTIFY currentQuestionIndexChanged FINAL)
    Q_PROPERTY(int messagesRevision READ messagesRevision NOTIFY messagesRevisionChanged FINAL)
    Q_PROPERTY(QString newQuestionId READ newQuestionId NOTIFY newQuestionChanged FINAL)
    Q_PROPERTY(bool returnToLanguageSettings READ returnToLanguageSettings NOTIFY returnToLanguageSettingsChanged FINAL)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged FINAL)
    // The balance once read; pointsBalance is 0 until then.
    Q_PROPERTY(bool hasPointsBalance READ hasPointsBalance NOTIFY pointsBalanceChanged FINAL)
    Q_PROPERTY(qint64 pointsBalance READ pointsBalanceOrZero NOTIFY pointsBalanceChanged FINAL)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString languageNotice READ languageNotice NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool knowledgeBaseEnabled READ knowledgeBaseEnabled WRITE setInterviewKnowledgeBaseEnabled NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool autoJumpToNewQuestion READ autoJumpToNewQuestion WRITE setAutoJumpToNewQuestion NOTIFY stateChanged FINAL)
    Q_PROPERTY(ShowTranslation showTranslation READ showTranslation WRITE setShowTranslation NOTIFY stateChanged FINAL)
    Q_PROPERTY(int silenceTimeout READ silenceTimeout WRITE setInterviewSilenceTimeout NOTIFY stateChanged FINAL)
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *startInterviewCopilotSession READ startCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *startSingleStreamInterviewWithRecording READ startSingleStreamCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *listResumes READ listResumesCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *getResume READ getResumeCommand CONSTANT FINAL)

public:
    // What the live screen shows when a translation target is set.
    enum class ShowTranslation { onlyTranslation, onlyOriginal, both };
    Q_ENUM(ShowTranslation)

    // Where the desktop's interview audio comes from: the microphone alone (a single stream)
    // or the computer's sound and the microphone (a double stream).
    enum class CaptureMode { automatic, advanced };
    Q_ENUM(CaptureMode)

    static constexpr qint64 kTypedQuestionCooldownMs = 5'000;

    // Texts of a start refused before anything opens (also what the screens show).
    static QString languagesUnavailableText();
    static QString edgeNodeUnavailableText();
    static LocalText languageRejectedNoticeText();
    static LocalText translationOffByReloadNoticeText();
    static LocalText speechLanguageGoneNoticeText();
    static LocalText translationOffBySpeechLanguageNoticeText();
    static QString tooManyHotwordsText();
    static QString hotwordTooLongText();
    static QString chooseResumeFirstText();

    // For the router's typed extra in tests; a real one comes from the home screen.
    explicit CopilotViewModel(QObject *parent = nullptr);
    // captureClient: the host's desktop capture (lives as long as the container; null where the
    // platform has none). appSettings: the interface language, which the language catalogue's
    // labels follow (Chinese without it).
    CopilotViewModel(AppAnalyticsService *analytics, InterviewSharedPreferencesRepository *preferences,
                     InterviewRepository *repository, DesktopAudioCaptureClient *captureClient, Clock *clock = nullptr,
                     AppSettingsProvider *appSettings = nullptr, QObject *parent = nullptr);
    ~CopilotViewModel() override;

    // Notifiers.
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    std::optional<QString> errorMessageValue() const { return m_errorMessage; }
    Q_INVOKABLE void clearErrorMessage() { setErrorMessage(std::nullopt); }
    bool balanceExhausted() const { return m_balanceExhausted; }
    // The screen that showed the notice clears it.
    Q_INVOKABLE void clearBalanceExhausted() { setBalanceExhausted(false); }
    std::optional<InterviewLowBalanceWarning> lowBalanceWarning() const { return m_lowBalanceWarning; }
    int lowBalanceWarningMinutes() const;
    bool lowBalanceWarningExtendable() const { return m_lowBalanceWarning && m_lowBalanceWarning->extendable; }
    Q_INVOKABLE void clearLowBalanceWarning() { setLowBalanceWarning(std::nullopt); }
    QString audioNotice() const { return m_audioNotice.value_or(QString()); }
    Q_INVOKABLE void clearAudioNotice();
    int currentQuestionIndex() const { return m_currentQuestionIndex; }
    void setCurrentQuestionIndex(int index);
    int messagesRevision() const { return m_messagesRevision; }
    std::optional<InterviewCopilotMessage> newQuestion() const { return m_newQuestion; }
    QString newQuestionId() const { return m_newQuestion ? m_newQuestion->id : QString(); }
    Q_INVOKABLE void clearNewQuestion();
    bool returnToLanguageSettings() const { return m_returnToLanguageSettings; }
    bool isRecording() const { return m_isRecording; }
    std::optional<qint64> pointsBalance() const;
    bool hasPointsBalance() const { return pointsBalance().has_value(); }
    qint64 pointsBalanceOrZero() const { return pointsBalance().value_or(0); }
    std::optional<QString> languageNoticeValue() const { return textOf(m_languageNotice); }
    QString languageNotice() const { return textOf(m_languageNotice).value_or(QString()); }

    // Session views.
    bool isConnected() const;
    InterviewTranscriptionStatus transcriptionStatus() const;
    QList<InterviewCopilotMessage> questionAnswerPairs() const { return m_reducer.questionAnswerPairs(); }
    QList<InterviewCopilotMessage> speechToTextMessages() const { return m_reducer.speechToTextMessages(); }
    std::optional<QDateTime> messageFirstSeenAt(const QString &id) const;
    // The session's merged messages, the one store the session lists read.
    const InterviewMessageReducer &messages() const { return m_reducer; }
    std::optional<QDateTime> sessionStartedAt() const { return m_sessionStartedAt; }

    // What loading found.
    const InterviewCopilotSessionSettings &sessionSettings() const { return m_settings; }
    QList<Thread> resumes() const { return m_resumes; }
    bool resumesLoaded() const { return m_resumesLoaded; }
    bool resumesLoadFailed() const { return m_resumesLoadFailed; }
    bool hasMoreResumes() const { return m_hasMoreResumes; }
    QList<InterviewEdgeNode> interviewEdgeNodes() const { return m_edgeNodes; }
    QList<InterviewAnswerInstruction> interviewAnswerInstructions() const { return m_answerInstructions; }
    bool languageCatalogFailed() const { return m_languageCatalogFailed; }
    bool languageCatalogStale() const { return m_languageCatalogStale; }

    // Choices before a session.
    void setInterviewResume(std::optional<Thread> resume);
    void setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment);
    // Speech language and translation (ignored while the choice is frozen, or for a code the
    // node's catalogue does not offer).
    std::optional<InterviewLanguageCatalog> interviewLanguageCatalog() const;
    QList<InterviewLanguageOption> interviewLanguages() const;
    QList<InterviewLanguageOption> interviewTranslationTargets() const;
    void setInterviewSpeechLanguageCode(const QString &code);
    QString interviewSpeechLanguageLabel() const;
    void setTranslateToCode(std::optional<QString> code);
    QString interviewTranslationLabel() const; // empty without a target
    bool languageCatalogLoading() const { return m_languageCatalogLoading; }
    std::shared_ptr<const AppException> languageCatalogError() const { return m_languageCatalogError; }
    QString languageCatalogErrorText() const;

    // Hotwords, stored on the service.
    static constexpr int kMaxHotwords = 200;
    static constexpr int kMaxHotwordCodePoints = 64;
    static QStringList normalizeHotwordTexts(const QStringList &texts);
    QList<InterviewHotword> interviewHotwords() const { return m_hotwords; }
    QCoro::Task<Result<QList<InterviewHotword>>> reloadInterviewHotwords();
    QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList texts);
    // A proposal that is not saved; the editor merges it and saves through replace.
    QCoro::Task<Result<InterviewHotwordGeneration>> generateInterviewHotwords();
    bool hotwordsLoading() const { return m_hotwordsLoading; }
    bool hotwordsSaving() const { return m_hotwordsSaving; }
    bool hotwordsGenerating() const { return m_hotwordsGenerating; }
    QString hotwordsError() const { return m_hotwordsError.value_or(QString()); }
    // Processing nodes. Selects a listed, usable node by id and region (none: the main
    // server) and reloads the languages; false when nothing changed, the node is not usable
    // or a session is starting or running.
    bool selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> node);
    std::optional<InterviewEdgeNode> selectedInterviewEdgeNode() const;
    QCoro::Task<Result<QList<InterviewEdgeNode>>> reloadInterviewEdgeNodes();
    bool edgeNodesLoading() const { return m_edgeNodesLoading; }
    QString edgeNodesError() const { return m_edgeNodesError.value_or(QString()); }
    // One pass over the main server and every listed node, all at once; a newer pass makes
    // the older one's results stale.
    QCoro::Task<> measureInterviewEdgeLatencies();
    InterviewEdgeLatency interviewEdgeLatencyForNode(const InterviewEdgeNode &node) const;
    InterviewEdgeLatency mainServerLatency() const { return m_mainServerLatency; }
    bool edgeLatenciesMeasuring() const { return m_edgeLatenciesMeasuring; }
    // The probe is made on first use and closed by dispose(); without a factory every
    // measurement shows as unreachable.
    using EdgeLatencyProbeFactory = std::function<std::shared_ptr<InterviewEdgeLatencyProbe>()>;
    void setEdgeLatencyProbeFactory(EdgeLatencyProbeFactory factory) { m_edgeLatencyProbeFactory = std::move(factory); }
    static QUrl defaultMainServerPingUrl();
    static QUrl mainServerPingUrl(const ApiOrigin &origin);
    // The service the app actually talks to, when it is not the build's.
    void setMainServerPingUrl(QUrl url) { m_mainServerPingUrl = std::move(url); }

    bool canStartWithInterviewLanguages() const;
    bool isSelectedInterviewEdgeNodeAvailable() const;
    bool isLanguageChoiceFrozen() const;

    // In-session settings: each can change in any state; a running session gets a settings
    // frame when the value changes, a later one gets it at its start.
    bool knowledgeBaseEnabled() const { return m_settings.knowledgeBaseEnabled; }
    void setInterviewKnowledgeBaseEnabled(bool enabled);
    bool sendKnowledgeBaseStatusToServer(bool enabled);
    // Throws std::logic_error while the tiers have not been loaded.
    InterviewModelTier interviewModelTier() const;
    std::optional<InterviewModelTierCatalog> modelTierCatalog() const { return m_modelTierCatalog; }
    void setInterviewModelTier(const InterviewModelTierRef &tier);
    bool sendModelTierToServer(const QString &tierId);
    int silenceTimeout() const { return m_settings.silenceTimeout; }
    // Goes to the service in the address of the next session.
    void setInterviewSilenceTimeout(int milliseconds);
    bool autoJumpToNewQuestion() const { return m_autoJumpToNewQuestion; }
    void setAutoJumpToNewQuestion(bool enabled);
    ShowTranslation showTranslation() const { return m_showTranslation; }
    void setShowTranslation(ShowTranslation value);

    // Answer instructions; none is the service's default instruction. Writes go through one
    // queue in the order of the changes; a failed write rolls memory back unless a newer
    // change came meanwhile.
    QCoro::Task<Result<bool>> selectInterviewAnswerInstruction(std::optional<InterviewAnswerInstruction> instruction);
    QCoro::Task<Result<bool>> addInterviewAnswerInstruction(InterviewAnswerInstruction instruction);
    QCoro::Task<Result<bool>> updateInterviewAnswerInstruction(InterviewAnswerInstruction oldInstruction,
                                                               InterviewAnswerInstruction newInstruction);
    QCoro::Task<Result<bool>> removeInterviewAnswerInstruction(InterviewAnswerInstruction instruction);
    bool sendAnswerInstructionToServer(const QString &text);

    // Ok(false) when no session is live or the frame did not leave; a CooldownActiveException
    // within 5 s of the last question that left.
    Result<bool> sendUserInputQuestion(const QString &text);
    Q_INVOKABLE bool selectQuestionById(const QString &id);

    // The end of a session that had a socket: eligibility is set before the first wait.
    void setUserRatingRepository(UserRatingRepository *ratings) { m_ratings = ratings; }
    QCoro::Task<> recordInterviewDuration(bool endedByUser);
    std::optional<std::chrono::microseconds> takeStoreReviewEligibleSession();
    OrderedJsonObject buildDiagnosticsPayload(const InterviewSessionDiagnosticsSnapshot &snapshot) const;

    // Capture mode, permissions and the sound check of the host's desktop capture.
    static QString screenRecordingPermissionText();
    static QString microphonePermissionText();
    static QString noMicrophoneText();
    static QString nativeCaptureUnavailableText();
    // A source counts as heard above these; the meter shows the level on a 0..1 curve.
    static bool isNativeAudioHeard(double rms, double peak);
    static double nativeAudioVisualLevel(double rms, double peak);
    void setInterviewMode(InterviewCopilotSessionMode mode);
    DesktopAudioCaptureSources nativeAudioCaptureSources() const;
    QCoro::Task<Result<void>> checkNativeAudioPermissions();
    QCoro::Task<Result<void>> requestNativeMicrophonePermission();
    // Asks for the mode's sources, then starts the sound check.
    QCoro::Task<Result<void>> requestNativeAudioPermissions();
    QCoro::Task<Result<void>> startNativeAudioCheck();
    // Never fails: a failing host stop is kept in nativeAudioError.
    QCoro::Task<> stopNativeAudioCheck();
    bool nativeAudioPermissionsReady() const;
    bool nativeAudioDetectionComplete() const;
    bool nativeScreenCaptureGranted() const { return m_nativeScreenCaptureGranted; }
    bool nativeMicrophoneGranted() const { return m_nativeMicrophoneGranted; }
    bool nativeMicrophoneDevicePresent() const { return m_nativeMicrophoneDevicePresent; }
    bool nativeAudioCheckRunning() const { return m_nativeAudioCheckRunning; }
    bool nativeSystemAudioHeard() const { return m_nativeSystemAudioHeard; }
    bool nativeMicrophoneHeard() const { return m_nativeMicrophoneHeard; }
    double nativeSystemAudioLevel() const { return m_nativeSystemAudioLevel; }
    double nativeMicrophoneLevel() const { return m_nativeMicrophoneLevel; }
    QString nativeAudioError() const { return m_nativeAudioError ? m_nativeAudioError->text() : QString(); }
    CaptureMode captureMode() const { return m_captureMode; }
    bool usesNativeAudioCapture() const { return m_usesNativeAudioCapture; }
    // "automatic" or "advanced", and the sources that mode captures joined by a comma.
    QString captureModeName() const;

    // Without native capture (a phone): the phone's own microphone grant, and the computer
    // that a relayed session connects to.
    bool microphonePermissionGranted() const { return m_microphonePermissionGranted; }
    void setMicrophonePermissionGranted(bool granted);
    std::optional<QString> networkConnectionHost() const { return m_networkConnectionHost; }
    std::optional<int> networkConnectionPort() const { return m_networkConnectionPort; }
    void setNetworkConnectionHost(std::optional<QString> host);
    void setNetworkConnectionPort(std::optional<int> port);
    static QString networkConnectionUrlMissingText();
    // Stores the computer's address for the next run; Ok at once with native capture.
    QCoro::Task<Result<void>> saveNetworkConnectionUrl();
    // The address stored by an earlier run, if any.
    QCoro::Task<std::optional<QUrl>> savedNetworkConnectionUrl();
    QString expectedCaptureSourceNames() const;

    // Per-minute rates the pickers show.
    int interviewPointsPerMinuteForRegion(bool usesEdgeNode) const;
    int currentInterviewPointsPerMinute() const;
    bool interviewRateIncludesTranslation() const { return m_settings.translateToCode.has_value(); }

    Command0<void> *loadCommand() const { return m_load; }
    Command0<InterviewSessionStartOutcome> *startCommand() const { return m_start; }
    Command0<InterviewSessionStartOutcome> *startSingleStreamCommand() const { return m_startSingleStream; }
    Command1<ListThreads, int> *listResumesCommand() const { return m_listResumes; }
    Command1<Thread, QString> *getResumeCommand() const { return m_getResume; }
    // The next resume page, when there is one and no page is loading.
    Q_INVOKABLE void loadMoreResumes();

    // The application's lifecycle reaches the session (pauses audio where the service offers it).
    void updateAppLifecycle(AppLifecycleState state);
    // Follows the app's foreground state from now on (the container's; none in most tests).
    void followAppLifecycle(AppLifecycle *lifecycle);
    // Shows the store's balance and hands it each balance the session reads (none in most
    // tests: the session's own reads).
    void followUserProfiles(UserProfileStore *profiles);
    // Reads the resume pages it shows again after every resume write, wherever it was made
    // (none: only its own reads).
    void followResumeChanges(DataChanges *changes);

    QCoro::Task<Result<InterviewSessionStartOutcome>> startInterviewCopilotSession(bool startMicrophoneCapture = false);
    QCoro::Task<Result<InterviewSessionStartOutcome>> startSingleStreamInterviewWithRecording();
    QCoro::Task<> closeConnection(bool flushRecording = true);

    // --- Interview pickers (settings dialogs and sheets) ---
    // Drops the running latency pass: its probes' results no longer land, and what was
    // still being measured shows as not tested.
    void stopInterviewEdgeLatencyMeasurement();
    // --- end of interview pickers ---

    Q_INVOKABLE void resetInterview();
    QCoro::Task<> refreshPointsBalance();
    QCoro::Task<Result<void>> reloadInterviewLanguages();
    void handleIncomingServerMessage(const InterviewCopilotMessage &message);

    // Ends everything: the session socket and the host's capture always stop, whichever
    // teardown step fails. Later coordinator reports change nothing.
    QCoro::Task<> dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void errorMessageChanged();
    void balanceExhaustedChanged();
    void lowBalanceWarningChanged();
    void audioNoticeChanged();
    void currentQuestionIndexChanged();
    void messagesRevisionChanged();
    // Each server message as merged into messages(), with the rows it changed there, before
    // messagesRevisionChanged: lists that grow for hours follow this instead of re-reading
    // the whole session.
    void messageMerged(const InterviewMessageReducerResult &merged);
    // resetInterview() emptied the session's messages.
    void messagesReset();
    void newQuestionChanged();
    void returnToLanguageSettingsChanged();
    void isRecordingChanged();
    void pointsBalanceChanged();
    // The view model's own listeners: state the screens rebuild from has changed.
    void stateChanged();

protected:
    // Teardown steps of dispose(), each run on its own; tests make one fail.
    virtual void stopBalanceMonitorForDispose();
    virtual QCoro::Task<> disposeActiveConnectionsAndRecorder();

private:
    QCoro::Task<Result<void>> _load();
    QCoro::Task<Result<void>> _loadAnswerInstructions();
    QCoro::Task<Result<void>> _loadHotwords();
    QCoro::Task<Result<void>> _loadEdgeNodes();
    QCoro::Task<Result<void>> _loadInitialResumes();
    QCoro::Task<> _rereadResumes();
    std::shared_ptr<InterviewEdgeLatencyProbe> _edgeLatencyProbe();
    QCoro::Task<> _measureEdgeLatency(QUrl address, std::optional<std::pair<QString, QString>> node, quint64 generation);
    QCoro::Task<Result<ListThreads>> _listResumes(int page);
    QCoro::Task<Result<void>> _loadSilenceTimeout();
    QCoro::Task<Result<void>> _loadKnowledgeBase();
    QCoro::Task<Result<void>> _loadModelTiers();
    QCoro::Task<Result<void>> _loadAutoJump();
    QCoro::Task<Result<void>> _loadNetworkConnection();
    void _replaceAnswerInstructionState(QList<InterviewAnswerInstruction> list,
                                        std::optional<InterviewAnswerInstruction> current);
    void _setCurrentAnswerInstruction(std::optional<InterviewAnswerInstruction> current);
    QCoro::Task<Result<bool>> _enqueueAnswerInstructionPersistence(std::function<QCoro::Task<Result<bool>>()> action);
    QCoro::Task<Result<bool>> _saveCurrentAnswerInstructionIdInOrder(std::optional<QString> id);
    QCoro::Task<Result<bool>> _saveAnswerInstructionSnapshotInOrder(QList<InterviewAnswerInstruction> list,
                                                                    std::optional<QString> id);
    QCoro::Task<Result<bool>> _applyAndPersistAnswerInstructionState(std::optional<InterviewAnswerInstruction> oldCurrent,
                                                                     QList<InterviewAnswerInstruction> oldList,
                                                                     std::optional<InterviewAnswerInstruction> newCurrent,
                                                                     QList<InterviewAnswerInstruction> newList);
    void _syncSelectedResumeWithLoadedResumes();
    void _createNativeAudioSource();
    void _setInterviewCaptureMode(CaptureMode mode);
    void _clearNativeAudioCheckState();
    void _applyNativeAudioPermissionStatus(const DesktopAudioCapturePermissionStatus &status);
    LocalText _microphoneMissing() const;
    static LocalText screenRecordingPermission();
    static LocalText microphonePermission();
    static LocalText noMicrophone();
    void _handleNativeAudioCheckEvent(const DesktopAudioCaptureEvent &event);
    QCoro::Task<> _handleLanguageRejection();
    void _startBalanceMonitor();
    void _stopBalanceMonitor();
    void _connectCoordinator();

    void setErrorMessage(std::optional<QString> text);
    void setLowBalanceWarning(std::optional<InterviewLowBalanceWarning> warning);
    void setBalanceExhausted(bool value);
    void setReturnToLanguageSettings(bool value);
    void setRecording(bool value);

    InterviewSharedPreferencesRepository *m_preferences = nullptr;
    UserRatingRepository *m_ratings = nullptr;
    InterviewRepository *m_repository = nullptr;
    QPointer<Clock> m_clock;
    QPointer<AppSettingsProvider> m_appSettings;
    QPointer<DesktopAudioCaptureClient> m_captureClient;
    // Destroyed after the coordinator that drives it.
    std::unique_ptr<MobileMicrophoneAudioSource> m_microphoneSource;
    std::unique_ptr<InterviewAudioSource> m_nativeAudioSource;
    std::unique_ptr<InterviewSessionCoordinator> m_coordinator;
    InterviewBalanceMonitor *m_balance = nullptr;
    QPointer<UserProfileStore> m_profiles;
    InterviewMessageReducer m_reducer;
    QHash<QString, QDateTime> m_messageFirstSeenAt;

    InterviewCopilotSessionSettings m_settings;
    bool m_sessionStarting = false;
    std::optional<QDateTime> m_sessionStartedAt;
    std::optional<QDateTime> m_durationStartedAt;
    bool m_disposed = false;

    QList<Thread> m_resumes;
    int m_resumePage = 1;
    bool m_hasMoreResumes = false;
    bool m_resumesLoaded = false;
    bool m_resumesLoadFailed = false;
    // Advances with every resume write: a list read begun before one applies nothing.
    quint64 m_resumeWrites = 0;

    std::optional<InterviewModelTierCatalog> m_modelTierCatalog;
    QList<InterviewAnswerInstruction> m_answerInstructions;
    quint64 m_answerInstructionGeneration = 0;
    std::shared_ptr<Completion> m_answerInstructionPersistence; // the last queued write
    bool m_autoJumpToNewQuestion = false;
    ShowTranslation m_showTranslation = ShowTranslation::both;
    std::optional<qint64> m_lastUserQuestionAtMs;
    std::optional<std::chrono::microseconds> m_storeReviewEligibleSession;
    bool m_microphonePermissionGranted = false; // the library's own microphone; never on the desktop
    bool m_usesNativeAudioCapture = false;
    std::optional<QString> m_networkConnectionHost;
    std::optional<int> m_networkConnectionPort;
    CaptureMode m_captureMode = CaptureMode::advanced;
    std::unique_ptr<SignalSubscription> m_nativeAudioSubscription;
    bool m_nativeScreenCaptureGranted = false;
    bool m_nativeMicrophoneGranted = false;
    bool m_nativeMicrophoneDevicePresent = true;
    bool m_nativeAudioCheckRunning = false;
    bool m_nativeSystemAudioHeard = false;
    bool m_nativeMicrophoneHeard = false;
    double m_nativeSystemAudioLevel = 0;
    double m_nativeMicrophoneLevel = 0;
    std::optional<LocalText> m_nativeAudioError; // a permission text, or what the host said
    QList<InterviewHotword> m_hotwords;
    QList<InterviewEdgeNode> m_edgeNodes;
    std::optional<InterviewLanguageCatalog> m_languageCatalog;
    quint64 m_languageGeneration = 0;
    quint64 m_edgeNodesGeneration = 0;
    bool m_edgeNodesLoading = false;
    std::optional<QString> m_edgeNodesError;
    QHash<std::pair<QString, QString>, InterviewEdgeLatency> m_edgeLatencies;
    InterviewEdgeLatency m_mainServerLatency;
    quint64 m_edgeLatencyGeneration = 0;
    bool m_edgeLatenciesMeasuring = false;
    EdgeLatencyProbeFactory m_edgeLatencyProbeFactory;
    std::shared_ptr<InterviewEdgeLatencyProbe> m_edgeLatencyProbe;
    QUrl m_mainServerPingUrl = defaultMainServerPingUrl();
    bool m_languageCatalogFailed = false;
    bool m_languageCatalogStale = false;
    bool m_languageCatalogLoading = false;
    bool m_languageCatalogApplied = false;
    std::shared_ptr<const AppException> m_languageCatalogError;
    std::optional<QString> m_selectedSpeechLanguageCode;
    bool m_hotwordsLoading = false;
    bool m_hotwordsSaving = false;
    bool m_hotwordsGenerating = false;
    std::optional<QString> m_hotwordsError;
    std::optional<LocalText> m_languageNotice; // read in the language of the moment

    std::optional<QString> m_errorMessage;
    bool m_balanceExhausted = false;
    std::optional<InterviewLowBalanceWarning> m_lowBalanceWarning;
    std::optional<QString> m_audioNotice;
    int m_currentQuestionIndex = -1;
    int m_messagesRevision = 0;
    std::optional<InterviewCopilotMessage> m_newQuestion;
    bool m_returnToLanguageSettings = false;
    bool m_isRecording = false;

    Command0<void> *m_load = nullptr;
    Command0<InterviewSessionStartOutcome> *m_start = nullptr;
    Command0<InterviewSessionStartOutcome> *m_startSingleStream = nullptr;
    Command1<ListThreads, int> *m_listResumes = nullptr;
    Command1<Thread, QString> *m_getResume = nullptr;
};

QString toString(CopilotViewModel::ShowTranslation value);
