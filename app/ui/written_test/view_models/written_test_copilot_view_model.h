/*
 * Runs the phone side of a written test and holds the state its screen shows. A pairing address is
 * set first, then connectToPc() provides the relay client that the requestScreenshot command
 * needs. A picture that arrives waits in m_latestScreenshot until the screen takes it, crops it if
 * asked to, and hands it back through processImage(). Answers are held per question id and reach
 * the screen as rows. All changing properties except currentQuestionIndex share changed(), so a
 * listener must look up what it needs and not assume which value moved.
 */
#pragma once

#include "domain/models/written_test/written_test_models.h"
#include "platform/relay/pc_relay_written_test_connector.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppAnalyticsService;
class Clock;
class ClockTimer;
class Completion;
class InterviewRepository;
class InterviewSharedPreferencesRepository;
class StreamSubscription;
class UserRatingRepository;

enum class WrittenTestPairingStatus { idle, connecting, connected, failed };
// Kept apart because the user's text differs: when a request carries no error code,
// writtenTestScreenshotErrorMessage() chooses its words by this value.
enum class WrittenTestScreenshotRequestFailure { timeout, disconnected, sendFailed };

// A screenshot request that ended without a screenshot.
class WrittenTestScreenshotRequestException : public AppException {
public:
    // In the initialiser list the outer name is the member and the inner one the parameter, which
    // is why they can be spelled alike. Only the failure is required; a code, when given, outranks
    // it in the text the user reads.
    WrittenTestScreenshotRequestException(WrittenTestScreenshotRequestFailure failure,
                                          std::optional<QString> code = std::nullopt,
                                          std::optional<QString> message = std::nullopt,
                                          std::optional<QString> cause = std::nullopt)
        : failure(failure), code(std::move(code)), message(std::move(message)), cause(std::move(cause))
    {
    }
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(WrittenTestScreenshotRequestException)
    WrittenTestScreenshotRequestFailure failure;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> cause;
};

// A relay or screenshot error code as the user reads it, in the active language.
QString writtenTestRelayErrorMessage(const std::optional<QString> &code);
// What a failed screenshot request tells the user.
QString writtenTestScreenshotErrorMessage(const AppException &error);

// One captured question as the screen shows it.
struct WrittenQuestionRow {
    QString questionId;
    int number = 0; // from 1
    QString questionImg;
    QString answer;
    // Equality covers every field, so a row whose answer has grown differs from its earlier self
    // even though the question id is the same.
    bool operator==(const WrittenQuestionRow &) const = default;
};

// One stored instruction as the settings list shows it.
struct WrittenTestInstructionRow {
    int position = 0;
    QString name;
    QString description;
    bool current = false;
    bool operator==(const WrittenTestInstructionRow &) const = default;
};

// The settings a written test starts with, read from the preferences.
struct WrittenTestInitialSettings {
    // The view model's own members start with the same mode, language and cropping values; change
    // a default in both places.
    WrittenTestRequestQuestionType mode = WrittenTestRequestQuestionType::simple;
    WrittenTestAlgoProgrammingLang algoProgrammingLang = WrittenTestAlgoProgrammingLang::python;
    bool enableImageCropping = false;
    QList<SimpleWrittenTestQuestionInstruction> instructions;
    std::optional<SimpleWrittenTestQuestionInstruction> current; // the first stored one

    // Reading is asynchronous but the view model's constructor takes finished settings, so await
    // this first and construct afterwards. The pointer is raw: the caller keeps ownership and must
    // keep the repository alive until the task ends.
    static QCoro::Task<WrittenTestInitialSettings> load(InterviewSharedPreferencesRepository *preferences);
};

// The phone's written test: pairs with the computer's relay, asks it for screenshots, turns each
// into a question whose answer streams in, and keeps the answer settings. The screen reads its
// properties and follows changed(); each pending error is shown once and consumed.
class WrittenTestCopilotViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the written-test set-up")
    Q_PROPERTY(bool isConnectedToPc READ isConnectedToPc NOTIFY changed FINAL)
    Q_PROPERTY(bool isConnectingToPc READ isConnectingToPc NOTIFY changed FINAL)
    Q_PROPERTY(bool isAwaitingScreenshot READ isAwaitingScreenshot NOTIFY changed FINAL)
    Q_PROPERTY(qint64 userBalance READ userBalance NOTIFY changed FINAL)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed FINAL)
    Q_PROPERTY(Mode mode READ qmlMode WRITE setQmlMode NOTIFY changed FINAL)
    Q_PROPERTY(Language algoProgrammingLang READ qmlLanguage WRITE setQmlLanguage NOTIFY changed FINAL)
    Q_PROPERTY(bool enableImageCropping READ enableImageCropping WRITE setEnableImageCropping NOTIFY changed FINAL)
    Q_PROPERTY(int currentQuestionIndex READ currentQuestionIndex WRITE setCurrentQuestionIndex NOTIFY
                   currentQuestionIndexChanged FINAL)
    Q_PROPERTY(RowListModel *questions READ questions CONSTANT FINAL)
    Q_PROPERTY(RowListModel *instructions READ instructions CONSTANT FINAL)
    Q_PROPERTY(bool hasCurrentInstruction READ hasCurrentInstruction NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionName READ currentInstructionName NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionDescription READ currentInstructionDescription NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *requestScreenshot READ requestScreenshotCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *getUserBalance READ getUserBalanceCommand CONSTANT FINAL)

public:
    // Both QML enums are converted to and from the domain enums by number, not by name. A new
    // entry must take the same place in both, or QML would show and set a different value from the
    // one stored.
    enum class Mode { Simple, Algorithm };
    Q_ENUM(Mode)
    enum class Language { Python, Java, Cpp, JavaScript, Golang };
    Q_ENUM(Language)

    static constexpr qint64 kScreenshotTimeoutMs = 10'000;
    static constexpr qint64 kDisconnectCancelLimitMs = 1'000;
    // These two share m_errorCode with the API's own codes, so neither may equal one of those. The
    // screen tells them apart by value: kConnectionLost has a fixed text, while kRelayError gets
    // the text that belongs to errorRelayCode().
    static constexpr int kConnectionLost = -10001;
    static constexpr int kRelayError = -10002;

    // The pointers are raw and carry no ownership, so the objects behind them must outlive the
    // view model. Those marked optional may be null, and code that uses them has to allow for
    // that.
    struct Services {
        InterviewRepository *interviews = nullptr;
        InterviewSharedPreferencesRepository *preferences = nullptr; // optional
        UserRatingRepository *ratings = nullptr;                     // optional
        AppAnalyticsService *analytics = nullptr;                    // optional
        PcRelayConnector connector;
        Clock *clock = nullptr; // the system clock when absent
    };

    WrittenTestCopilotViewModel(Services services, WrittenTestInitialSettings settings, QObject *parent = nullptr);
    ~WrittenTestCopilotViewModel() override;

    // The computer to pair with; parsed at once (a text that does not parse leaves none).
    void setPairingAddress(const QString &address, const std::optional<QString> &source = std::nullopt);
    bool hasPairingAddress() const { return m_pairingAddress.has_value(); }
    WrittenTestPairingStatus pairingStatus() const { return m_pairingStatus; }
    std::optional<QString> pairingErrorCode() const { return m_pairingErrorCode; }
    std::optional<QString> endpoint() const { return m_endpoint; }

    // For C++ callers that can await: a failure comes back in the result. QML goes through
    // toggleConnection(), which returns nothing and so needs a signal to report one.
    QCoro::Task<VoidResult> connectToPc();
    QCoro::Task<VoidResult> disconnectFromPc();
    // The screen's connect button: disconnect when connected, else connect; a failure is
    // reported through connectionFailed.
    Q_INVOKABLE void toggleConnection();

    // The latest screenshot, once.
    std::optional<QString> getLatestScreenshotData();
    // Looks without taking. A caller that only wants to know whether a picture waits must use
    // this, because getLatestScreenshotData() uses the picture up and the screen would then miss
    // it.
    bool hasLatestScreenshot() const { return m_latestScreenshot.has_value(); }
    // A screenshot (a data URI or bare Base64) becomes a question whose answer streams in.
    void processImage(const QString &data);

    QList<WrittenQuestionAnswer> writtenQuestionAnswers() const;
    std::optional<int> errorCode() const { return m_errorCode; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> errorRelayCode() const { return m_errorRelayCode; }
    // Call this once the error has been shown. hasError() depends on the error code alone, so
    // while that stays set, each later changed() makes the screen show the same error again.
    Q_INVOKABLE void consumeError();

    bool isConnectedToPc() const { return m_client != nullptr; }
    bool isConnectingToPc() const { return m_connecting; }
    // The pending request doubles as the flag, so every way a request can end, timeout and
    // disconnection included, has to reset it, or the screen goes on waiting.
    bool isAwaitingScreenshot() const { return m_pending != nullptr; }
    qint64 userBalance() const { return m_userBalance; }
    bool hasError() const { return m_errorCode.has_value(); }

    WrittenTestRequestQuestionType mode() const { return m_mode; }
    void setMode(WrittenTestRequestQuestionType mode);
    WrittenTestAlgoProgrammingLang algoProgrammingLang() const { return m_algoProgrammingLang; }
    void setAlgoProgrammingLang(WrittenTestAlgoProgrammingLang lang);
    bool enableImageCropping() const { return m_enableImageCropping; }
    void setEnableImageCropping(bool enabled);

    // Returns a reference into the view model, which follows later edits and dies with the object.
    // Copy the list before holding it across a co_await.
    const QList<SimpleWrittenTestQuestionInstruction> &simpleWrittenTestQuestionInstructions() const
    {
        return m_instructions;
    }
    const std::optional<SimpleWrittenTestQuestionInstruction> &currentSimpleWrittenTestQuestionInstruction() const
    {
        return m_currentInstruction;
    }
    // The three editing coroutines take instructions by value: the copy lives in the coroutine,
    // whereas a reference could outlast the caller's object once the task suspends.
    QCoro::Task<Result<bool>> addSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction instruction);
    QCoro::Task<Result<bool>> removeSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction instruction);
    QCoro::Task<Result<bool>> updateSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction old,
                                                                         SimpleWrittenTestQuestionInstruction next);
    // Passing no value is allowed and means that no instruction is selected.
    void setCurrentSimpleWrittenQuestionInstruction(std::optional<SimpleWrittenTestQuestionInstruction> instruction);

    // The settings sheet's hands on the instructions, by position in the list.
    Q_INVOKABLE void addInstruction(const QString &name, const QString &description);
    // A position is valid only for the list as it stands at the call. After entry 1 of three is
    // removed, the former entry 2 sits at 1, so a remembered position may name another
    // instruction.
    Q_INVOKABLE void updateInstruction(int position, const QString &name, const QString &description);
    Q_INVOKABLE void removeInstruction(int position);
    Q_INVOKABLE void selectInstruction(int position);

    QCoro::Task<> recordOneCompletedWrittenTest();

    int currentQuestionIndex() const { return m_currentQuestionIndex; }
    void setCurrentQuestionIndex(int index);
    // Both list getters hand out the address of a member. The pointer stays the same while the
    // rows change, which is why the properties are CONSTANT; callers must not delete it or use it
    // after the view model is gone.
    RowListModel *questions() { return &m_questions; }
    RowListModel *instructions() { return &m_instructionRows; }
    bool hasCurrentInstruction() const { return m_currentInstruction.has_value(); }
    // Gives an empty text when nothing is selected. Ask hasCurrentInstruction() to tell that from
    // an instruction whose name is empty.
    QString currentInstructionName() const { return m_currentInstruction ? m_currentInstruction->name : QString(); }
    QString currentInstructionDescription() const
    {
        return m_currentInstruction ? m_currentInstruction->description : QString();
    }
    // Each command has two getters for the same object: C++ uses the typed one to execute it and
    // read its result, and the CommandBase one matches the type of the QML property.
    Command0<void> *requestScreenshot() { return &m_requestScreenshot; }
    Command0<void> *getUserBalance() { return &m_getUserBalance; }
    CommandBase *requestScreenshotCommand() { return &m_requestScreenshot; }
    CommandBase *getUserBalanceCommand() { return &m_getUserBalance; }

    // Closes every answer stream and the relay client without waiting.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();
    void currentQuestionIndexChanged();
    // A connect or disconnect from toggleConnection failed, with the failure's text form.
    void connectionFailed(const QString &error);

private:
    struct PendingScreenshot;
    struct AnswerStream;

    // Mode::Algorithm is 1, so a stored mode with the number 1 reads as Algorithm, and setting
    // Algorithm writes 1 back through setMode(). The casts check no range.
    Mode qmlMode() const { return Mode(int(m_mode)); }
    void setQmlMode(Mode mode) { setMode(WrittenTestRequestQuestionType(int(mode))); }
    Language qmlLanguage() const { return Language(int(m_algoProgrammingLang)); }
    void setQmlLanguage(Language lang) { setAlgoProgrammingLang(WrittenTestAlgoProgrammingLang(int(lang))); }

    void notify();
    void subscribe(const std::shared_ptr<PcRelayClient> &client);
    void onRelayEvent(const PcRelayClient *client, const PcRelayEvent &event);
    void onConnectionEnded(const PcRelayClient *client, const std::optional<QString> &cause);
    void clearPairing(bool keepEndpoint);
    void completeScreenshot(VoidResult result, bool notifyAfter = true);
    QCoro::Task<VoidResult> sendScreenshotRequest();
    QCoro::Task<Result<void>> refreshBalance();
    void setError(int code, const std::optional<QString> &message, const std::optional<QString> &relayCode = {});
    void refreshRows();
    void refreshInstructionRows();
    void closeAnswer(const QString &questionId);
    void onAnswerMessage(const QString &questionId, const StreamMessage &message);
    void onAnswerError(const QString &questionId, const QString &errorText);
    void onAnswerDone(const QString &questionId);
    QCoro::Task<Result<bool>> saveInstructions();
    // Takes the shared pointer by value so that the client stays alive for closing even after
    // m_client has been reset.
    void closeClientLater(std::shared_ptr<PcRelayClient> client);

    Services m_services;
    Clock *m_clock;
    bool m_disposed = false;

    std::optional<int> m_errorCode;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorRelayCode;
    int m_currentQuestionIndex = 0;

    // Being non-null is the whole meaning of "connected" for isConnectedToPc(). Set it only for a
    // usable link and reset it when the link ends, then emit changed().
    std::shared_ptr<PcRelayClient> m_client;
    // The handles allow exactly these connections to be cut when a client is given up, without
    // touching others.
    QMetaObject::Connection m_eventConnection;
    QMetaObject::Connection m_errorConnection;
    QMetaObject::Connection m_doneConnection;
    bool m_connecting = false;
    // The zero before the first run of getUserBalance is a placeholder and not a known balance, so
    // run that command before judging the number.
    qint64 m_userBalance = 0;

    bool m_enableImageCropping = false;
    WrittenTestAlgoProgrammingLang m_algoProgrammingLang = WrittenTestAlgoProgrammingLang::python;
    WrittenTestRequestQuestionType m_mode = WrittenTestRequestQuestionType::simple;
    QList<SimpleWrittenTestQuestionInstruction> m_instructions;
    std::optional<SimpleWrittenTestQuestionInstruction> m_currentInstruction;

    std::optional<QString> m_pairingAddress;
    std::optional<PcRelayPairingInfo> m_pairingInfo;
    std::optional<QString> m_pairingSource;
    std::optional<QString> m_endpoint;
    WrittenTestPairingStatus m_pairingStatus = WrittenTestPairingStatus::idle;
    std::optional<QString> m_pairingErrorCode;

    // A QHash keeps no order, so this list of question ids alone decides the order of questions.
    // An id added to or removed from the answers must be added or removed here as well.
    QStringList m_questionOrder;
    QHash<QString, WrittenQuestionAnswer> m_answers;
    // Keyed by question id like the answers, so several answers can stream at once and each can be
    // closed on its own.
    QHash<QString, std::shared_ptr<AnswerStream>> m_streams;

    // Holds one picture at most; a newer one stored before the screen has taken the old one
    // replaces it.
    std::optional<QString> m_latestScreenshot;
    std::shared_ptr<PendingScreenshot> m_pending;

    Command0<void> m_requestScreenshot;
    Command0<void> m_getUserBalance;
    RowList<WrittenQuestionRow> m_questions;
    RowList<WrittenTestInstructionRow> m_instructionRows;
};
Q_DECLARE_METATYPE(WrittenTestCopilotViewModel *)
