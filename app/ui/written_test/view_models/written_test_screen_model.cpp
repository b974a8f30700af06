/*
 * Connects a written-test session to its screen: it builds the title, passes new screenshots on,
 * shows errors and low-balance notices, and handles leaving. Most work starts from the session's
 * changed() signal, which leads to a check for a screenshot and one for an error; both take their
 * item out of the session so that it is handled once. The slow steps are coroutines, and after
 * each wait they check that this object and the session still exist. The file also turns question
 * image text into a source that can be displayed.
 */
#include "written_test_screen_model.h"

#include "clock.h"
#include "platform/screen_awake.h"
#include "ui/core/utils/formatters.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/image_cropper.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>

// The clock is chosen from the member m_services, as the parameter has already been moved from.
// The member must therefore be declared, and so initialised, before m_clock.
WrittenTestScreenModel::WrittenTestScreenModel(WrittenTestCopilotViewModel *session, Services services, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : Clock::system())
{
    m_balanceTimer = m_clock->createTimer(this);
    m_balanceTimer->setInterval(kBalanceCheckMs);
    connect(m_balanceTimer, &ClockTimer::timeout, this, [this]() { detach(checkBalance(), this, "balance check"); });
    m_balanceTimer->start();
    // title() translates at each read, so a language change only needs the signal to make bindings
    // read it again.
    followLanguageChanges(this, [this] { emit titleChanged(); });
    if (m_session) {
        connect(m_session, &WrittenTestCopilotViewModel::changed, this, &WrittenTestScreenModel::onSessionChanged);
        // The title shows the question index, which has its own signal and is not covered by
        // changed().
        connect(m_session, &WrittenTestCopilotViewModel::currentQuestionIndexChanged, this,
                &WrittenTestScreenModel::titleChanged);
        connect(m_session, &WrittenTestCopilotViewModel::connectionFailed, this, [this](const QString &error) {
            if (m_services.notifications)
                m_services.notifications->showErrorToast(error);
        });
    }
    if (m_services.keepAwake) {
        m_screenAwake = new ScreenAwake(this);
        detach(m_screenAwake->enable(), this, "keep awake");
    }
}

WrittenTestScreenModel::~WrittenTestScreenModel()
{
    // The session belongs to whoever opened the screen: it stays connected.
    if (m_screenAwake)
        detach(m_screenAwake->disable(), nullptr, "keep awake");
}

// With no questions it shows the connection, as in "General · Connected". Once there are questions
// it shows the place instead: index 0 of 3 in algorithm mode gives "Algorithm · 1/3".
QString WrittenTestScreenModel::title() const
{
    if (!m_session)
        return {};
    const QString mode = m_session->mode() == WrittenTestRequestQuestionType::algorithm ? tr("Algorithm") : tr("General");
    const int count = m_session->questions()->count();
    const QString state = count == 0
        ? (m_session->isConnectedToPc() ? tr("Connected") : tr("Not Connected"))
        : QStringLiteral("%1/%2").arg(m_session->currentQuestionIndex() + 1).arg(count);
    return mode + QStringLiteral(" · ") + state;
}

// A crop function supplied with the services, or made by an earlier call, is kept, so only the
// first usable host counts. The cropper sits in a shared pointer because the function is copied
// before use, and all copies must work on the same one.
void WrittenTestScreenModel::setCropHost(QQuickItem *host)
{
    if (m_services.crop || !host)
        return;
    auto cropper = std::make_shared<ImageCropper>(qmlCropAreaPicker(host));
    m_services.crop = [cropper](QString image) { return cropper->cropB64(std::move(image)); };
}

void WrittenTestScreenModel::onSessionChanged()
{
    emit titleChanged();
    detach(checkForNewScreenshot(), this, "new screenshot");
    checkForNewErrors();
}

void WrittenTestScreenModel::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

// Handles one screenshot at a time, with m_processing as the gate. The gate is tested before the
// picture is taken, because taking it uses it up: a picture that arrives during a crop has to stay
// in the session until the gate opens.
QCoro::Task<> WrittenTestScreenModel::checkForNewScreenshot()
{
    QPointer<WrittenTestScreenModel> self = this;
    if (m_processing || !m_session)
        co_return;
    const std::optional<QString> shot = m_session->getLatestScreenshotData();
    if (!shot)
        co_return;
    setProcessing(true);
    if (m_session->enableImageCropping() && m_services.crop) {
        // The local copy keeps the crop function alive during the wait, even if this object and
        // its services are destroyed meanwhile.
        const Crop crop = m_services.crop;
        const Result<std::optional<QString>> cropped = co_await crop(*shot);
        if (!self)
            co_return;
        if (m_session) {
            // Three outcomes: a failed crop shows a toast and uses the full picture, a cropped
            // picture is used as it is, and success without a picture drops the screenshot, so no
            // question is made.
            if (cropped.isError()) {
                if (m_services.notifications)
                    m_services.notifications->showErrorToast(cropped.error().toString());
                m_session->processImage(*shot);
            } else if (cropped.value()) {
                m_session->processImage(*cropped.value());
            }
        }
    } else {
        m_session->processImage(*shot);
    }
    setProcessing(false);
    // Picks up a picture that came while the gate was shut, since its changed() was turned away
    // and may not be repeated. With nothing waiting, the call returns at once and the chain ends.
    detach(checkForNewScreenshot(), this, "new screenshot");
}

void WrittenTestScreenModel::checkForNewErrors()
{
    if (!m_session || !m_session->errorCode())
        return;
    showErrorMessage(*m_session->errorCode(), m_session->errorMessage().value_or(QStringLiteral("Unknown error")),
                     m_session->errorRelayCode());
    m_session->consumeError();
}

void WrittenTestScreenModel::notice(const QString &title, const QString &message, int tone, const QString &icon)
{
    if (!m_services.notifications)
        return;
    TopCard::Options options;
    options.tone = NotificationTone(tone);
    options.icon = icon;
    detach(m_services.notifications->showTopSnackBar(kNoticeSeconds, message, title, options), nullptr, "notice");
}

void WrittenTestScreenModel::showLowBalanceWarning(bool withIcon)
{
    const qint64 balance = m_session ? m_session->userBalance() : 0;
    notice(tr("Balance low"), tr("You have %1 points left").arg(formatPoints(balance)), int(NotificationTone::warning),
           withIcon ? QStringLiteral("wallet") : QString());
}

void WrittenTestScreenModel::showErrorMessage(int code, const QString &message, const std::optional<QString> &relayCode)
{
    // The message is shown only in the last branch, and the relay code matters only for
    // kRelayError. Too few points lead to the balance warning in place of an error.
    const int error = int(NotificationTone::error);
    if (code == ApiError::kInsufficientPoints)
        showLowBalanceWarning(false);
    else if (code == WrittenTestCopilotViewModel::kConnectionLost)
        notice(tr("Network Error"), tr("The connection to the computer was interrupted. Reconnect and try again."), error);
    else if (code == WrittenTestCopilotViewModel::kRelayError)
        notice(tr("Network Error"), writtenTestRelayErrorMessage(relayCode), error);
    else
        notice(tr("An error occurred, please try again later."), message, error);
}

QCoro::Task<> WrittenTestScreenModel::checkBalance()
{
    QPointer<WrittenTestScreenModel> self = this;
    if (!m_session)
        co_return;
    // Waits for the refresh so that the comparison below sees the new balance and not the starting
    // zero. A balance equal to the limit also warns, and m_warningShown stops the timer from
    // repeating the warning at each check.
    co_await m_session->getUserBalance()->execute();
    if (!self || !m_session)
        co_return;
    if (m_session->userBalance() <= kLowBalance && !m_warningShown) {
        showLowBalanceWarning(true);
        m_warningShown = true;
    }
}

void WrittenTestScreenModel::takeScreenshot()
{
    // The pointer is a parameter and not a capture on purpose. Parameters are copied into the
    // coroutine, while captures belong to the lambda, which is gone when takeScreenshot() returns,
    // possibly before the request has finished.
    auto run = [](QPointer<WrittenTestScreenModel> self) -> QCoro::Task<> {
        if (!self->m_session)
            co_return;
        Command0<void> *command = self->m_session->requestScreenshot();
        co_await command->execute();
        // The command is a member of the session, so its result may be read only while the session
        // still exists.
        if (!self || !self->m_session)
            co_return;
        const auto &result = command->result();
        if (result && result->isError())
            self->notice(tr("An error occurred, please try again later."),
                         writtenTestScreenshotErrorMessage(result->error()), int(NotificationTone::error));
    };
    detach(run(this), this, "screenshot");
}

// Asks first only when a computer is connected; otherwise it leaves at once. While the question is
// open, further requests are ignored, so a repeated back press cannot open it twice.
void WrittenTestScreenModel::requestExit()
{
    if (m_exitDialogOpen)
        return;
    if (m_session && m_session->isConnectedToPc()) {
        m_exitDialogOpen = true;
        emit exitDialogOpenChanged();
        emit exitConfirmationRequested();
        return;
    }
    emit leaveRequested();
}

void WrittenTestScreenModel::answerExit(bool exit)
{
    // Accepts one answer per question; a second one finds the dialog closed and does nothing.
    if (!m_exitDialogOpen)
        return;
    m_exitDialogOpen = false;
    emit exitDialogOpenChanged();
    if (exit)
        detach(leaveAfterDisconnect(), this, "leave written test");
}

QCoro::Task<> WrittenTestScreenModel::leaveAfterDisconnect()
{
    QPointer<WrittenTestScreenModel> self = this;
    // The result is not looked at, so a disconnection that fails does not keep the user on the
    // screen.
    if (m_session)
        co_await m_session->disconnectFromPc();
    if (self)
        emit leaveRequested();
}

void WrittenTestScreenModel::copyAnswer(const QString &markdown)
{
    copyText(markdown);
}

void WrittenTestScreenModel::copyText(const QString &text)
{
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(text);
    if (m_services.notifications)
        m_services.notifications->showInfoToast(tr("Copied to clipboard"));
}

// Accepts a data URI, which is used as it stands, or Base64 with or without a prefix. Source and
// failure are both cleared first, so after a change exactly one of them is set.
void WrittenQuestionImageSource::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_source.clear();
    m_failure.clear();
    const QUrl uri(text);
    if (uri.scheme() == QLatin1String("data")) {
        m_source = uri;
    } else {
        // Takes what lies between the first comma and the next, so "image/png;base64,AAAA" gives
        // "AAAA"; text without a comma is taken whole.
        const QString payload = text.contains(QLatin1Char(',')) ? text.section(QLatin1Char(','), 1, 1) : text;
        const auto bytes =
            QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Decoding stops at an invalid character instead of skipping it, so damaged text is
        // reported as a failure. Text that decodes to no bytes counts as one too.
        if (!bytes || bytes.decoded.isEmpty())
            m_failure = QStringLiteral("FormatException: Invalid base64 data");
        else
            m_source = QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.decoded.toBase64()));
    }
    emit changed();
}
