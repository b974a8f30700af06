/*
 * Connects a running copilot session to the interview screen: it feeds the question lists, turns
 * the session's notices into cards, dialogs and spoken announcements, and passes the user's
 * actions back. Copilot signals reach handle methods, several of which put their visible part off
 * to the next event loop turn through later and then check the notice again. Starting, ending,
 * sending and buying go the other way, to the copilot or the paywall. The copilot is held weakly
 * and the coroutines outlive their awaits, so the code tests the pointers again after each gap.
 * m_paywallOpen and m_exhaustedWhilePaywallOpen keep balance notices from piling onto an open
 * paywall.
 */
#include "interview_screen_view_model.h"
#include "ui/core/utils/formatters.h"

#include "application/rating/store_review_prompter.h"
#include "clock.h"
#include "platform/screen_awake.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/purchase/paywall_service.h"
#include "utils/app_exception.h"
#include "utils/detach.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextDocument>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInterviewScreen, "kestrova.interview.screen")

namespace {

constexpr int kPointsRefreshMs = 60'000;
// The business code of a start refused for lack of points; startInterviewTask answers it with the
// balance dialog in place of an error message.
constexpr int kInsufficientPointsCode = 407002;

const QString &restoredMark()
{
    // The host's notice of a microphone that came back contains this.
    static const QString mark = QString::fromUtf8("\u5df2\u6062\u590d");
    return mark;
}

} // namespace

InterviewScreenViewModel::InterviewScreenViewModel(CopilotViewModel *copilot, NotificationManager *notifications,
                                                   StoreReviewPrompter *storeReview, Clock *clock,
                                                   PaywallService *paywall, QObject *parent)
    : QObject(parent), m_copilot(copilot), m_notifications(notifications), m_storeReview(storeReview),
      m_clock(clock ? clock : Clock::system()), m_paywall(paywall),
      m_lists(copilot ? &copilot->messages() : nullptr),
      m_start(new Command0<void>([this] { return _start(); }, this))
{
    Q_ASSERT(copilot);
    // Runs before the connections below, so the lists have their presenter by the time the first
    // merge arrives.
    refreshPresenter();
    // The lists read the copilot's messages and follow the rows each merge changed there.
    connect(copilot, &CopilotViewModel::messageMerged, this, [this](const InterviewMessageReducerResult &merged) {
        // Must come first: the answer looked up below is read from the row this call has just
        // updated.
        m_lists.apply(merged);
        // A screen reader hears a question as it arrives, before any answer to it; an answer
        // that came with its question is said right after it.
        if (merged.message && merged.previous.question.isEmpty() && !merged.message->question.isEmpty()) {
            const QString question = tr("New question: %1").arg(merged.message->question);
            // This also records the answer as said, so announceWrittenAnswers does not repeat it
            // when the row changes later.
            const QString answer = writtenAnswerToSay(merged.questionAnswerRow.row);
            // Question and answer go out as one text, because a second announce would replace the
            // first.
            announce(answer.isEmpty() ? question : question + QLatin1Char(' ') + answer);
        }
    });
    connect(copilot, &CopilotViewModel::messagesReset, this, [this] { m_lists.clear(); });
    // The lists read the message store inside the copilot, so they have to let go of it when the
    // copilot is destroyed.
    connect(copilot, &QObject::destroyed, this, [this] { m_lists.setStore(nullptr); });

    // The view model forwards the application's lifecycle to the session itself.
    connect(copilot, &CopilotViewModel::errorMessageChanged, this, &InterviewScreenViewModel::handleErrorMessage);
    connect(copilot, &CopilotViewModel::balanceExhaustedChanged, this,
            &InterviewScreenViewModel::handleBalanceExhausted);
    connect(copilot, &CopilotViewModel::lowBalanceWarningChanged, this,
            &InterviewScreenViewModel::handleLowBalanceWarning);
    connect(copilot, &CopilotViewModel::returnToLanguageSettingsChanged, this,
            &InterviewScreenViewModel::handleReturnToLanguageSettings);
    connect(copilot, &CopilotViewModel::audioNoticeChanged, this, &InterviewScreenViewModel::handleAudioNotice);
    connect(copilot, &CopilotViewModel::newQuestionChanged, this, &InterviewScreenViewModel::handleNewQuestion);
    connect(copilot, &CopilotViewModel::currentQuestionIndexChanged, this, [this] {
        emit currentIndexChanged();
        emit selectedQuestionChanged();
    });
    connect(m_lists.questions(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                const int row = currentIndex();
                // Both ends of the changed range are included. A change to other rows leaves the
                // selected question as it was.
                if (row >= from.row() && row <= to.row())
                    emit selectedQuestionChanged();
                announceWrittenAnswers(from.row(), to.row());
            });
    // The current index may point past the list until its row arrives, and selectedRow gives -1
    // for that time. An insertion can thus make the selection valid without any change of the
    // index.
    connect(m_lists.questions(), &QAbstractItemModel::rowsInserted, this,
            &InterviewScreenViewModel::selectedQuestionChanged);
    connect(copilot, &CopilotViewModel::stateChanged, this, [this] {
        refreshPresenter();
        emit sessionChanged();
    });
    connect(copilot, &CopilotViewModel::pointsBalanceChanged, this, &InterviewScreenViewModel::sessionChanged);
    // starting() reads the running state of both commands, so both have to announce a change of
    // the session.
    for (CommandBase *command : {static_cast<CommandBase *>(copilot->startCommand()),
                                 static_cast<CommandBase *>(copilot->startSingleStreamCommand())}) {
        if (command)
            connect(command, &CommandBase::changed, this, &InterviewScreenViewModel::sessionChanged);
    }

    // Notices already pending when the screen opens show right after its first frame.
    handleBalanceExhausted();
    handleLowBalanceWarning();
    if (copilot->returnToLanguageSettings())
        handleReturnToLanguageSettings();

    m_screenAwake = new ScreenAwake(this);
    detach(m_screenAwake->enable(), m_screenAwake, "keeping the screen awake");

    // The desktop layout keeps the balance fresh while a session runs, and once after it.
    auto *points = m_clock->createTimer(this);
    points->setInterval(kPointsRefreshMs);
    connect(points, &ClockTimer::timeout, this, [this] {
        // m_wasLive buys one extra refresh: the first tick after a session ends still sees it
        // true, fetches the final balance and then sets it false, so later ticks stay idle.
        const bool isLive = live();
        if (m_copilot && m_expanded && (isLive || m_wasLive))
            detach(m_copilot->refreshPointsBalance(), m_copilot, "refreshing the points balance");
        m_wasLive = isLive;
    });
    points->start();
    // The first balance is fetched at once, whatever the layout, without waiting a minute for the
    // timer.
    detach(copilot->refreshPointsBalance(), copilot, "refreshing the points balance");
}

InterviewScreenViewModel::~InterviewScreenViewModel()
{
    m_removed = true;
    if (!m_copilot)
        return;
    // Leaving for the language settings skips the close, but resetInterview runs either way. The
    // close has to begin before the reset.
    if (!m_copilot->returnToLanguageSettings())
        detach(m_copilot->closeConnection(), m_copilot, "closing the interview on leaving its screen");
    m_copilot->resetInterview();
}

bool InterviewScreenViewModel::live() const
{
    return m_copilot && m_copilot->isConnected();
}

bool InterviewScreenViewModel::starting() const
{
    if (!m_copilot)
        return false;
    const auto *start = m_copilot->startCommand();
    const auto *single = m_copilot->startSingleStreamCommand();
    return (start && start->running()) || (single && single->running());
}

QDateTime InterviewScreenViewModel::startedAt() const
{
    return m_copilot ? m_copilot->sessionStartedAt().value_or(QDateTime()) : QDateTime();
}

QString InterviewScreenViewModel::title() const
{
    if (m_copilot) {
        const auto &attachment = m_copilot->sessionSettings().jdAttachment;
        if (attachment && !attachment->title.isEmpty())
            return attachment->title;
    }
    return tr("Interview Copilot");
}

QString InterviewScreenViewModel::pointsText() const
{
    // Tests whether a balance is known, not its value, so a balance of 0 is shown while an unknown
    // one gives an empty text.
    const std::optional<qint64> balance = m_copilot ? m_copilot->pointsBalance() : std::nullopt;
    return balance ? pointsAmount(*balance) : QString();
}

bool InterviewScreenViewModel::capturesComputerSound() const
{
    return m_copilot && m_copilot->captureMode() == CopilotViewModel::CaptureMode::advanced;
}

bool InterviewScreenViewModel::doubleStream() const
{
    return m_copilot && m_copilot->sessionSettings().mode == InterviewCopilotSessionMode::doubleStream;
}

QString InterviewScreenViewModel::statusText() const
{
    return m_copilot ? interviewTranscriptionStatusText(m_copilot->transcriptionStatus()) : QString();
}

bool InterviewScreenViewModel::statusIsGood() const
{
    return m_copilot && m_copilot->transcriptionStatus() == InterviewTranscriptionStatus::restored;
}

bool InterviewScreenViewModel::hasStatus() const
{
    return m_copilot && m_copilot->transcriptionStatus() != InterviewTranscriptionStatus::none;
}

int InterviewScreenViewModel::currentIndex() const
{
    return m_copilot ? m_copilot->currentQuestionIndex() : -1;
}

void InterviewScreenViewModel::setCurrentIndex(int index)
{
    if (m_copilot)
        m_copilot->setCurrentQuestionIndex(index);
}

// The index belongs to the copilot and may not fit the list: with three rows, 0 to 2 pass and 3
// gives -1.
int InterviewScreenViewModel::selectedRow() const
{
    const int row = currentIndex();
    return row >= 0 && row < m_lists.questions()->count() ? row : -1;
}

// Gives an invalid QVariant when no row is selected, so callers need no range check of their own.
QVariant InterviewScreenViewModel::selectedValue(CopilotQuestionListModel::Role role) const
{
    const int row = selectedRow();
    if (row < 0)
        return {};
    const CopilotQuestionListModel *model = m_lists.questions();
    return model->data(model->index(row), role);
}

void InterviewScreenViewModel::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    // The flag does more than steer the layout: the points timer refreshes just while it is set,
    // and handleNewQuestion marks new questions in the list in place of showing a card.
    m_expanded = expanded;
    emit expandedChanged();
}

void InterviewScreenViewModel::setQuestionDraft(const QString &text)
{
    if (m_questionDraft == text)
        return;
    m_questionDraft = text;
    emit questionDraftChanged();
}

// Works out how the lists present their rows from the session settings and the translation mode.
// It runs on each state change of the copilot, so it compares a key first and leaves the lists
// alone when nothing relevant changed.
void InterviewScreenViewModel::refreshPresenter()
{
    if (!m_copilot)
        return;
    std::optional<CopilotTranslationMode> mode;
    // Without a translation target the display mode is ignored.
    if (m_copilot->sessionSettings().translateToCode) {
        switch (m_copilot->showTranslation()) {
        case CopilotViewModel::ShowTranslation::onlyOriginal:
            mode = CopilotTranslationMode::onlyOriginal;
            break;
        case CopilotViewModel::ShowTranslation::onlyTranslation:
            mode = CopilotTranslationMode::onlyTranslation;
            break;
        case CopilotViewModel::ShowTranslation::both:
            mode = CopilotTranslationMode::both;
            break;
        }
    }
    const bool isDoubleStream = doubleStream();
    // Without a translation target a double-stream session gives "-1/1". Whatever else the
    // presenter comes to depend on must join this key, or its changes would be passed over.
    const QString key = QString::number(mode ? int(*mode) : -1) + QLatin1Char('/') + QString::number(isDoubleStream);
    if (key == m_presenterKey)
        return;
    m_presenterKey = key;
    // The lists keep the function below, so it holds a weak pointer and gives no time once the
    // copilot is gone.
    QPointer<CopilotViewModel> copilot = m_copilot;
    m_lists.setPresenter({mode, isDoubleStream, [copilot](const QString &id) -> std::optional<QDateTime> {
                              return copilot ? copilot->messageFirstSeenAt(id) : std::nullopt;
                          }});
}

// The step runs from the event loop, when the notice or pointer that led to it may have changed,
// so callers look at both again inside the step.
void InterviewScreenViewModel::later(std::function<void()> step)
{
    // After the current frame; a screen removed meanwhile takes its pending steps with it.
    QTimer::singleShot(0, this, std::move(step));
}

void InterviewScreenViewModel::showCard(int seconds, const QString &message, const QString &title,
                                        TopCard::Options options)
{
    if (m_notifications)
        detach(m_notifications->showTopSnackBar(seconds, message, title, std::move(options)), this,
               "showing a top card");
}

QString InterviewScreenViewModel::errorTitle()
{
    return tr("An error occurred, please try again later.");
}

QString InterviewScreenViewModel::relayNetworkHint()
{
    return tr("Make sure the phone and computer are on the same trusted local network, the desktop relay is "
              "running, and Kestrova is allowed through the system firewall. Guest networks or VPN isolation "
              "can block the connection.");
}

QString InterviewScreenViewModel::errorCardMessage(const QString &text)
{
    // The session reports this when its connection to the computer's relay fails.
    return text == QLatin1String("network error") ? relayNetworkHint() : text;
}

void InterviewScreenViewModel::handleErrorMessage()
{
    if (!m_copilot || !m_copilot->errorMessageValue())
        return;
    // Counted right away and not in the queued step, because startInterviewTask compares the
    // number as soon as its command returns, perhaps before the card is up.
    ++m_errorReports;
    later([this] {
        // Read again here: of two errors within one frame, the first step shows the latest text
        // and clears it, and the second step finds nothing.
        const std::optional<QString> text = m_copilot ? m_copilot->errorMessageValue() : std::nullopt;
        if (!text)
            return;
        showCard(5, errorCardMessage(*text), errorTitle(), {.tone = NotificationTone::error});
        m_copilot->clearErrorMessage();
    });
}

void InterviewScreenViewModel::handleAudioNotice()
{
    if (!m_copilot || m_copilot->audioNotice().isEmpty())
        return;
    later([this] {
        const QString text = m_copilot ? m_copilot->audioNotice() : QString();
        if (text.isEmpty())
            return;
        // The notice carries no kind of its own, so its wording decides. Without the mark it is
        // shown as a warning with the muted microphone.
        const bool restored = text.contains(restoredMark());
        showCard(5, text, tr("Audio device"),
                 {.icon = restored ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                  .tone = restored ? NotificationTone::success : NotificationTone::warning});
        m_copilot->clearAudioNotice();
    });
}

// Repeating "A" yields "A", then "A " with a space, then "A" again, so the property differs from
// its last value each time.
void InterviewScreenViewModel::announce(const QString &text)
{
    // The same words twice would not change the name a screen reader listens to.
    m_announcement = text == m_announcement ? text + QLatin1Char(' ') : text;
    emit announcementChanged();
}

// Speaks the answer of the selected question alone. An answer finished in another row is not
// recorded as said, so it can still be spoken if that row changes while selected.
void InterviewScreenViewModel::announceWrittenAnswers(int from, int to)
{
    const int row = currentIndex();
    if (row < from || row > to)
        return;
    if (const QString answer = writtenAnswerToSay(row); !answer.isEmpty())
        announce(answer);
}

// Gives the text to speak for a finished answer, or an empty one. It has a side effect: a returned
// answer is marked as said, so call it just when the text will be announced.
QString InterviewScreenViewModel::writtenAnswerToSay(int row)
{
    const CopilotQuestionListModel *model = m_lists.questions();
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    const QModelIndex index = model->index(row);
    // Compared with the number the model returns for its answer status, so the two have to keep
    // the same meaning.
    constexpr int kWritten = 2;
    if (model->data(index, CopilotQuestionListModel::AnswerStatusRole).toInt() != kWritten)
        return {};
    const QString id = model->data(index, CopilotQuestionListModel::IdRole).toString();
    // Remembered by question id, so an answer that is written anew for the same question is not
    // spoken a second time.
    if (m_announcedAnswers.contains(id))
        return {};
    m_announcedAnswers.insert(id);
    // Going through a document removes the Markdown signs, and simplified() joins the lines:
    // "**Use** a" followed by "queue" on the next line is spoken as "Use a queue".
    QTextDocument answer;
    answer.setMarkdown(model->data(index, CopilotQuestionListModel::AnswerRole).toString());
    return tr("Answer: %1").arg(answer.toPlainText().simplified());
}

// Takes the pending question and chooses one of three reactions: jump to it, mark it as new in the
// expanded layout, or offer it on a card in the other one.
void InterviewScreenViewModel::handleNewQuestion()
{
    if (!m_copilot || !m_copilot->newQuestion())
        return;
    // Each new question is taken as it is announced; several may arrive within one frame.
    const InterviewCopilotMessage message = *m_copilot->newQuestion();
    // The message was copied just before, so clearing the slot cannot take it away, and the slot
    // is free for the next question.
    m_copilot->clearNewQuestion();
    const QString id = message.id;
    const bool autoJump = m_copilot->autoJumpToNewQuestion();
    if (m_expanded) {
        if (autoJump) {
            selectQuestionById(id);
            removeNewQuestionId(id);
        } else if (!m_newQuestionIds.contains(id)) {
            m_newQuestionIds.append(id);
            emit newQuestionIdsChanged();
        }
        return;
    }
    if (autoJump) {
        selectQuestionById(id); // the page follows the index
        return;
    }
    // The card speaks the language of the list: the translation for the translated and the
    // combined mode, the original when there is no mode or just the original is shown.
    const bool showsTranslation = m_lists.presenter().translationMode
        && *m_lists.presenter().translationMode != CopilotTranslationMode::onlyOriginal;
    const QString text = showsTranslation ? message.questionTranslation : message.question;
    later([this, id, text] {
        if (!m_notifications)
            return;
        // The row is looked up when the card is shown, as the list may have grown by then. Row 4
        // is titled "New question 5"; a question not in the list gets a title without a number.
        const int row = m_lists.questions()->rowOf(id);
        const QString title = row >= 0 ? tr("New question %1").arg(row + 1) : tr("New question");
        QPointer<InterviewScreenViewModel> self = this;
        // The tap handler is built before the card exists, so both share this slot. The last
        // callback fills it when the card is shown, and the QPointer empties itself if the card is
        // destroyed first.
        auto card = std::make_shared<QPointer<TopCard>>();
        detach(m_notifications->showTopSnackBar(3, text, title,
                                                {.actionLabel = tr("View"),
                                                 .icon = QStringLiteral("help"),
                                                 .onTap =
                                                     [self, id, card] {
                                                         if (self)
                                                             self->selectQuestionById(id);
                                                         if (*card)
                                                             (*card)->dismiss();
                                                     },
                                                 .tone = NotificationTone::info}),
               this, "showing the new-question card", [card](TopCard *shown) { *card = shown; });
    });
}

bool InterviewScreenViewModel::selectQuestionById(const QString &id)
{
    return m_copilot && m_copilot->selectQuestionById(id);
}

void InterviewScreenViewModel::selectQuestion(int row)
{
    // The range test protects the at(row) below. A valid pick also takes the question off the list
    // of new ones, which setCurrentIndex does not do.
    if (!m_copilot || row < 0 || row >= m_lists.questions()->count())
        return;
    m_copilot->setCurrentQuestionIndex(row);
    removeNewQuestionId(m_lists.questions()->at(row).id);
}

void InterviewScreenViewModel::removeNewQuestionId(const QString &id)
{
    // Signals just when an id was really removed, so picking a question already seen causes no
    // update.
    if (m_newQuestionIds.removeAll(id) > 0)
        emit newQuestionIdsChanged();
}

void InterviewScreenViewModel::handleReturnToLanguageSettings()
{
    if (!m_copilot || !m_copilot->returnToLanguageSettings())
        return;
    later([this] {
        // The flag is left set here: the destructor reads it to decide whether the connection is
        // to be closed.
        if (m_copilot && m_copilot->returnToLanguageSettings())
            emit popRequested();
    });
}

// Reports success even when the interview did not start, because startInterviewTask tells the user
// about a failure itself.
QCoro::Task<Result<void>> InterviewScreenViewModel::_start()
{
    co_await startInterviewTask();
    co_return Result<void>::ok();
}

// Picks the command by session mode, runs it and explains a failure. Too few points opens the
// balance dialog; otherwise a single-stream failure shows a toast and a double-stream one a card.
QCoro::Task<> InterviewScreenViewModel::startInterviewTask()
{
    QPointer<InterviewScreenViewModel> self = this;
    QPointer<CopilotViewModel> copilot = m_copilot;
    if (!copilot)
        co_return;
    const bool single = copilot->sessionSettings().mode == InterviewCopilotSessionMode::singleStream;
    Command0<InterviewSessionStartOutcome> *command =
        single ? copilot->startSingleStreamCommand() : copilot->startCommand();
    if (!command || (single && command->running()))
        co_return;
    // Taken before the start to tell later whether handleErrorMessage reported something
    // meanwhile. With 2 before and 3 after, the user has a card coming and no second one is added.
    const int errorsBefore = m_errorReports;
    co_await command->execute();
    // Both objects may have been destroyed during the await, so they are tested before any member
    // is used.
    if (!self || !copilot || !command->result())
        co_return;
    // Refers to the result kept by the command, which is why the copilot had to be checked first.
    const Result<InterviewSessionStartOutcome> &result = *command->result();
    if (result.isOk())
        co_return;
    const auto *api = result.errorAs<ApiError>();
    if (api && api->businessCode == kInsufficientPointsCode) {
        showBalanceExhaustedDialog();
        co_return;
    }
    if (single) {
        if (m_notifications)
            m_notifications->showErrorToast(errorTitle());
    } else if (m_errorReports == errorsBefore) {
        // Nothing else told the user why the start failed.
        showCard(5, result.error().toString(), errorTitle(), {.tone = NotificationTone::error});
    }
}

void InterviewScreenViewModel::back()
{
    if (live())
        emit endDialogRequested(true);
    else
        emit popRequested();
}

void InterviewScreenViewModel::requestEnd()
{
    emit endDialogRequested(false);
}

void InterviewScreenViewModel::confirmEnd(bool popAfterEnd)
{
    if (!m_copilot)
        return;
    // Started but not awaited, so the lines below run at once. The duration has to be taken after
    // this call, since closing is what records it.
    detach(m_copilot->closeConnection(), m_copilot, "ending the interview");
    // Closing records the session's duration before it returns.
    const std::optional<std::chrono::microseconds> duration = m_copilot->takeStoreReviewEligibleSession();
    if (popAfterEnd)
        emit popRequested();
    if (duration && m_storeReview)
        detach(m_storeReview->requestAfterInterview(*duration), nullptr, "asking for a store review");
}

// Trims just for the emptiness test; the text is sent as typed, with its outer spaces. Blank input
// and a missing copilot both return Failed.
int InterviewScreenViewModel::sendQuestion(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Input cannot be empty"));
        return Failed;
    }
    if (!m_copilot)
        return Failed;
    return reportSend(m_copilot->sendUserInputQuestion(text));
}

// Tells apart three kinds of failure: an ok result holding false, which is a send that did not go
// through, a cooldown with its remaining seconds, and any other error.
int InterviewScreenViewModel::reportSend(const Result<bool> &result)
{
    if (result.isOk()) {
        if (result.value())
            return Sent;
        if (m_notifications)
            m_notifications->showErrorToast(tr("Send failed, please check the connection or try again later"));
        return Failed;
    }
    // Has to be tested before the general case, or a cooldown would be shown as an unknown error.
    if (const auto *cooldown = result.errorAs<CooldownActiveException>()) {
        if (m_notifications)
            m_notifications->showInfoToast(
                tr("Please wait %n second(s) before sending again", nullptr, int(cooldown->remainingSeconds)));
        return Cooldown;
    }
    if (m_notifications)
        m_notifications->showErrorToast(tr("Unknown error: %1").arg(result.error().toString()));
    return Failed;
}

int InterviewScreenViewModel::sendDraft()
{
    const int outcome = sendQuestion(m_questionDraft);
    // The draft is emptied after a successful send alone, so a failure or a cooldown leaves the
    // text in place for another try.
    if (outcome == Sent)
        setQuestionDraft(QString());
    return outcome;
}

void InterviewScreenViewModel::copyLine(const QString &text)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
    if (m_notifications)
        m_notifications->showInfoToast(tr("Copied to clipboard"));
}

void InterviewScreenViewModel::showMessage(const QString &text, bool isError)
{
    if (!m_notifications || text.isEmpty())
        return;
    if (isError)
        m_notifications->showErrorToast(text);
    else
        m_notifications->showInfoToast(text);
}

// Balance.

void InterviewScreenViewModel::handleLowBalanceWarning()
{
    if (!m_copilot || !m_copilot->lowBalanceWarning())
        return;
    // Minutes and extendability are copied out before the clear and go by value into the queued
    // step, which does not ask the copilot again.
    const int minutes = m_copilot->lowBalanceWarningMinutes();
    const bool extendable = m_copilot->lowBalanceWarningExtendable();
    m_copilot->clearLowBalanceWarning();
    if (m_paywallOpen)
        return; // dropped: the user is buying already
    later([this, minutes, extendable] {
        // Tested a second time because the paywall may have opened between queuing and running
        // this step.
        if (!m_paywallOpen)
            showLowBalanceWarning(minutes, extendable);
    });
}

void InterviewScreenViewModel::showLowBalanceWarning(int minutes, bool extendable)
{
    QString message;
    // One minute has a sentence of its own, and other numbers, 0 included, use the text with %1.
    // The offer to buy appears in the wording just for an extendable session.
    if (extendable)
        message = minutes == 1
            ? tr("The interview will stop in about 1 minute. Buy points to keep this interview going.")
            : tr("The interview will stop in about %1 minutes. Buy points to keep this interview going.").arg(minutes);
    else
        message = minutes == 1 ? tr("The interview will stop in about 1 minute.")
                               : tr("The interview will stop in about %1 minutes.").arg(minutes);
    QPointer<InterviewScreenViewModel> self = this;
    auto card = std::make_shared<QPointer<TopCard>>();
    if (!m_notifications)
        return;
    detach(m_notifications->showTopSnackBar(10, message, tr("Points running low"),
                                            {.actionLabel = tr("Buy points"),
                                             .onTap =
                                                 [self, card] {
                                                     // The card goes away before the paywall opens, so it
                                                     // does not stay up beside it.
                                                     if (*card)
                                                         (*card)->dismiss();
                                                     if (self)
                                                         self->buyPointsDuringInterview();
                                                 },
                                             .tone = NotificationTone::warning}),
           this, "showing the low-balance card", [card](TopCard *shown) { *card = shown; });
}

void InterviewScreenViewModel::buyPointsDuringInterview()
{
    // The paywall flag is raised as soon as the task starts, before its first wait, so a second
    // tap finds it set and does nothing.
    if (!m_paywallOpen)
        detach(buyPointsTask(), this, "buying points during the interview");
}

// Buys points while the interview goes on. If the balance ran out behind the open paywall,
// handleBalanceExhausted just noted it, and this task catches up after the refresh: a purchase
// offers a restart, no purchase brings the postponed dialog.
QCoro::Task<> InterviewScreenViewModel::buyPointsTask()
{
    QPointer<InterviewScreenViewModel> self = this;
    const bool purchased = co_await openPaywall(QStringLiteral("interview_low_balance_warning"));
    if (!self || !m_copilot)
        co_return;
    QPointer<CopilotViewModel> copilot = m_copilot;
    co_await copilot->refreshPointsBalance();
    // Without a noted exhaustion there is nothing left to do, and the session simply continues
    // with the refreshed balance.
    if (!self || !copilot || !m_exhaustedWhilePaywallOpen)
        co_return;
    m_exhaustedWhilePaywallOpen = false;
    if (purchased)
        offerRestart();
    else
        showBalanceExhaustedDialog();
}

// Takes the source by value so the text lives in the coroutine's own frame for as long as the
// paywall is open. Without a paywall service it returns false.
QCoro::Task<bool> InterviewScreenViewModel::openPaywall(QString source)
{
    QPointer<InterviewScreenViewModel> self = this;
    m_paywallOpen = true;
    emit paywallOpenChanged();
    bool purchased = false;
    if (m_paywall) {
        auto paying = m_paywall->showPaywall(source);
        purchased = co_await paying;
    }
    // The screen may have been removed while the user was paying. Its members are then left alone,
    // but the outcome still goes back to the caller.
    if (self) {
        m_paywallOpen = false;
        emit paywallOpenChanged();
    }
    co_return purchased;
}

void InterviewScreenViewModel::handleBalanceExhausted()
{
    if (!m_copilot || !m_copilot->balanceExhausted())
        return;
    // The notice is cleared inside the step, so when several signals arrive in one frame the first
    // step handles it and the others find nothing, which gives one dialog.
    later([this] {
        if (!m_copilot || !m_copilot->balanceExhausted())
            return;
        m_copilot->clearBalanceExhausted();
        // A dialog over the open paywall would get in the way of the purchase, so buyPointsTask
        // picks this up when the paywall closes.
        if (m_paywallOpen)
            m_exhaustedWhilePaywallOpen = true;
        else
            showBalanceExhaustedDialog();
    });
}

void InterviewScreenViewModel::showBalanceExhaustedDialog()
{
    emit balanceExhaustedDialogRequested();
}

// Declining needs no action here; buying starts the paywall unless one is already open.
void InterviewScreenViewModel::balanceDialogClosed(bool buy)
{
    if (buy && !m_paywallOpen)
        detach(exhaustedBuyTask(), this, "buying points after the balance ran out");
}

QCoro::Task<> InterviewScreenViewModel::exhaustedBuyTask()
{
    QPointer<InterviewScreenViewModel> self = this;
    const bool purchased = co_await openPaywall(QStringLiteral("interview_balance_exhausted"));
    if (!self || !m_copilot)
        co_return;
    // An exhaustion noted during this purchase is dropped, because the user came here from that
    // very dialog. Left set, it would make a later buyPointsTask act on old news.
    m_exhaustedWhilePaywallOpen = false;
    // Unlike in buyPointsTask the refresh is not awaited, so the restart offer does not wait for
    // the new balance.
    detach(m_copilot->refreshPointsBalance(), m_copilot, "refreshing the points balance");
    if (purchased)
        offerRestart();
}

void InterviewScreenViewModel::offerRestart()
{
    // A session that is still connected has no need of a restart.
    if (live() || !m_notifications)
        return;
    QPointer<InterviewScreenViewModel> self = this;
    auto card = std::make_shared<QPointer<TopCard>>();
    detach(m_notifications->showTopSnackBar(10, tr("You can start the interview again."), tr("Points added"),
                                            {.actionLabel = tr("Restart"),
                                             .onTap =
                                                 [self, card] {
                                                     if (*card)
                                                         (*card)->dismiss();
                                                     // Tested again at the tap, since the session may
                                                     // have been started by other means while the card
                                                     // was up.
                                                     if (self && !self->live())
                                                         self->startCommand()->trigger();
                                                 },
                                             .tone = NotificationTone::success}),
           this, "showing the restart card", [card](TopCard *shown) { *card = shown; });
}
