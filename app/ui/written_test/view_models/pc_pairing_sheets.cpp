/*
 * Runs the dialogs that pair the phone with a computer: scanning a code, typing an address, a
 * failed connection and help with the desktop app. Each request creates what its screen needs,
 * signals the host to show it, then suspends until the user answers or the host reports the screen
 * closed. Scanned and typed text go through the same classifier, which yields a result or a reason
 * for refusal that becomes a message. Closed models are only set aside, and are deleted when the
 * next request starts, so their views can finish first.
 */
#include "pc_pairing_sheets.h"

#include "clock.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/language_change.h"
#include "utils/unicode_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

QRectF pcScannerScanWindow(QSizeF screen, qreal topInset)
{
    // The side is the width less 136, kept between 200 and 280. A 390x844 screen with a top inset
    // of 47 gives a side of 254, left 68 and top 47 + 56 + 64 = 167; 8% of the height would be
    // 67.5, above the limit of 64. A width of 320 would give 184, so 200 is used.
    const qreal side = std::clamp(std::min(screen.width() - 136.0, 280.0), 200.0, 280.0);
    const qreal left = (screen.width() - side) / 2.0;
    const qreal top = topInset + 56.0 + std::min(0.08 * screen.height(), 64.0);
    return QRectF(left, top, side, side);
}

PcAddressEntryModel::PcAddressEntryModel(PcScanAccept accept, std::optional<QString> lastAddress, QObject *parent)
    : QObject(parent), m_accept(accept), m_initial(unicode_text::trimmed(lastAddress.value_or(QString())))
{
    // The prefilled address is kept apart from the edited text, so helperText() can tell whether
    // the user has changed it.
    m_text = m_initial;
    // The title, the note and the error are read through tr() anew.
    followLanguageChanges(this, [this] { emit changed(); });
}

QString PcAddressEntryModel::title() const
{
    return acceptsWrittenTest() ? tr("Enter or paste address") : tr("Enter address manually");
}

void PcAddressEntryModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // An error describes the text that was submitted, so any edit removes it.
    m_text = text;
    m_error = {};
    emit changed();
}

bool PcAddressEntryModel::masked() const
{
    QString lead = m_text;
    while (!lead.isEmpty() && lead.front().isSpace())
        lead.remove(0, 1);
    return lead.toLower().startsWith(QLatin1String("ws://"));
}

QString PcAddressEntryModel::helperText() const
{
    // One note at most is shown: an error, which has its own place, silences the rest, and the
    // credential warning comes before the remark about the last address.
    if (!m_error.isEmpty())
        return {};
    if (masked())
        return tr("The written-test pairing address holds a temporary credential and is hidden.");
    if (!m_initial.isEmpty() && unicode_text::trimmed(m_text) == m_initial)
        return tr("Filled in with the last address you connected to. The address changes when the computer "
                  "changes networks.");
    return {};
}

void PcAddressEntryModel::clear()
{
    m_text.clear();
    m_error = {};
    emit changed();
}

void PcAddressEntryModel::paste(const QString &clipboardText)
{
    const QString text = unicode_text::trimmed(clipboardText);
    // An empty clipboard only sets the error; what the user had typed stays.
    if (text.isEmpty()) {
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("There is no address on the clipboard to paste"));
        emit changed();
        return;
    }
    m_text = text;
    m_error = {};
    emit changed();
}

void PcAddressEntryModel::pasteFromClipboard()
{
    // A missing clipboard is treated as an empty one, so the user gets the same message.
    paste(QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString());
}

void PcAddressEntryModel::submit()
{
    const QString text = unicode_text::trimmed(m_text);
    if (text.isEmpty()) {
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("Enter the connection address shown on the computer"));
        emit changed();
        return;
    }
    const PcScanClassification classified = classifyPcScan(text, m_accept);
    if (classified.result) {
        // Stored before the signal, since whoever waits for accepted() then reads the result from
        // this model.
        m_result = classified.result;
        emit accepted();
        return;
    }
    static const QRegularExpression bareIp(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    // The cases run from the most specific to the most general. The format messages at the end
    // would also fit the earlier cases, but would not tell the user what to correct.
    if (classified.rejection == PcScanRejection::writtenTestNotAccepted)
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("This is a written-test pairing address. Start relaying on the computer's "
                                     "home page, then enter the relay address"));
    else if (bareIp.match(text).hasMatch())
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("The address needs a port, e.g. 192.168.1.23:1212"));
    else if (acceptsWrittenTest() && text.toLower().startsWith(QLatin1String("ws://")))
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("The written-test pairing address is incomplete. Copy it again on the computer"));
    else if (acceptsWrittenTest())
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("The address format is wrong: an interview relay address looks like "
                                     "192.168.1.23:1212,\na written-test pairing address starts with ws://."));
    else
        m_error = LocalText::of<PcAddressEntryModel>(QT_TR_NOOP("The address format is wrong; it should look like 192.168.1.23:1212"));
    emit changed();
}

PcConnectScannerPage::PcConnectScannerPage(PcScanAccept accept, std::optional<QString> initialAddress,
                                           QrScannerRouteLifecycle *lifecycle, AddressEntry addressEntry,
                                           QObject *parent)
    : QObject(parent),
      m_accept(accept),
      m_initialAddress(std::move(initialAddress)),
      m_lifecycle(lifecycle),
      m_addressEntry(std::move(addressEntry))
{
    followLanguageChanges(this, [this] { emit textsChanged(); });
    // The page takes the lifecycle over, so both are destroyed together.
    m_lifecycle->setParent(this);
    connect(m_lifecycle, &QrScannerRouteLifecycle::detected, this, &PcConnectScannerPage::handleDetected);
    connect(m_lifecycle, &QrScannerRouteLifecycle::finished, this, &PcConnectScannerPage::done);
    // A refusal left from earlier scanning no longer applies once the camera is granted, so the
    // text is cleared.
    connect(m_lifecycle, &QrScannerRouteLifecycle::cameraPermissionGranted, this, [this]() {
        if (!m_rejection)
            return;
        m_rejection.reset();
        emit rejectionChanged();
        emit textsChanged();
    });
}

QString PcConnectScannerPage::title() const
{
    return acceptsWrittenTest() ? tr("Scan") : tr("Scan to connect computer");
}

QString PcConnectScannerPage::manualEntryLabel() const
{
    return acceptsWrittenTest() ? tr("Enter or paste address") : tr("Enter address manually");
}

QString PcConnectScannerPage::rejectionText() const
{
    if (!m_rejection)
        return {};
    return *m_rejection == PcScanRejection::writtenTestNotAccepted
        ? tr("This is a written-test pairing code.\nStart relaying on the computer's home page, then scan the relay "
             "code")
        : tr("This is not a Kestrova QR code from the computer");
}

QString PcConnectScannerPage::guideHeadline() const
{
    return acceptsWrittenTest() ? tr("Scan the Kestrova QR code on the computer")
                                : tr("Put the QR code on the computer inside the frame");
}

QStringList PcConnectScannerPage::guideLines() const
{
    QStringList lines;
    if (acceptsWrittenTest()) {
        lines << tr("Interview relay code: on the computer's home page choose \"Watch on phone (relay)\"\n"
                    "→ \"Start relay\"")
              << tr("Written-test pairing code: tap \"Written test\" on the computer");
    } else {
        lines << tr("On the computer: choose \"Watch on phone (relay)\" on the home page,\ntap \"Start relay\" and a "
                    "QR code appears");
    }
    lines << tr("The phone and computer must be on the same Wi-Fi");
    return lines;
}

void PcConnectScannerPage::handleDetected(const QString &text)
{
    const PcScanClassification classified = classifyPcScan(text, m_accept);
    if (classified.result) {
        // The page does not close itself here: the lifecycle takes the result and later signals
        // that it has finished, which the page passes on as done().
        m_lifecycle->completeScan(*classified.result);
        return;
    }
    // A camera can read the same code many times while it is in view. Only a different reason is
    // signalled and counted: two foreign codes in a row count once, a foreign code followed by a
    // written-test code twice.
    if (classified.rejection == m_rejection)
        return;
    m_rejection = classified.rejection;
    ++m_rejectionChanges;
    emit rejectionChanged();
    emit textsChanged();
}

void PcConnectScannerPage::openManualEntry()
{
    // Once a scan is completing, its result stands and manual entry may no longer replace it.
    if (m_lifecycle->phase() == QrScannerPhase::completing || !m_addressEntry)
        return;
    // Copied into the task so that it does not read the page's members when it runs later.
    const AddressEntry entry = m_addressEntry;
    const PcScanAccept accept = m_accept;
    const std::optional<QString> initial = m_initialAddress;
    detach(m_lifecycle->runWithCameraPaused([entry, accept, initial]() { return entry(accept, initial); }), this,
           "manual address entry");
}

DesktopAppHelpModel::DesktopAppHelpModel(QString downloadUrl, std::optional<QString> maskedPhone, Clock *clock,
                                         QObject *parent)
    : QObject(parent),
      m_url(std::move(downloadUrl)),
      m_maskedPhone(std::move(maskedPhone)),
      m_clock(clock ? clock : Clock::system())
{
}

QString DesktopAppHelpModel::shownAddress() const
{
    const QUrl url(m_url);
    // Leaves out the scheme, port and query to keep the line short enough to read and type;
    // copyLink() copies the full address.
    return url.host() + url.path();
}

QString DesktopAppHelpModel::accountLine() const
{
    // With no phone known there is no account to name, so the line is empty.
    if (!m_maskedPhone || m_maskedPhone->isEmpty())
        return {};
    return tr("After installing, sign in with %1; points and resumes are shared.").arg(*m_maskedPhone);
}

void DesktopAppHelpModel::copyLink()
{
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(m_url);
    if (!m_clock)
        return;
    if (!m_timer) {
        m_timer = m_clock->createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, [this]() {
            m_copied = false;
            emit copiedChanged();
        });
    }
    // Starting again on a repeated tap prolongs the "copied" state from that tap. The signal is
    // sent only when the state changes, not on each tap.
    m_timer->start(kCopiedMs);
    if (!m_copied) {
        m_copied = true;
        emit copiedChanged();
    }
}

PcPairingSheets::PcPairingSheets(Platform platform, QObject *parent) : QObject(parent), m_platform(std::move(platform))
{
}

QCoro::Task<std::optional<PcScanResult>> PcPairingSheets::showScanner(PcScanAccept accept,
                                                                      std::optional<QString> prefill)
{
    dropRetired();
    // Without a host no one would show the page or report it closed, so waiting would never end.
    if (!m_host)
        co_return std::nullopt;
    QPointer<PcPairingSheets> self = this;
    auto *lifecycle = new QrScannerRouteLifecycle(m_platform.gateway, m_platform.createController,
                                                  m_platform.lifecycle);
    auto *page = new PcConnectScannerPage(
        accept, prefill, lifecycle,
        [self](PcScanAccept a, std::optional<QString> p) -> QCoro::Task<std::optional<PcScanResult>> {
            if (!self)
                co_return std::nullopt;
            co_return co_await self->showAddressEntry(a, p);
        },
        this);
    auto done = Completion::create();
    std::optional<PcScanResult> result;
    // Connected before startUp(), so a scan that ends during the start is not lost. The result is
    // copied out here, and the waiting code needs neither the page nor the lifecycle afterwards.
    connect(lifecycle, &QrScannerRouteLifecycle::finished, page, [&result, done, lifecycle]() {
        result = lifecycle->result();
        done->complete();
    });
    // The host receives the page before the camera starts, so its view can follow the lifecycle
    // from the first phase.
    emit scannerRequested(page);
    lifecycle->startUp();
    co_await *done;
    // The page goes when the host reports its screen closed.
    co_return result;
}

QCoro::Task<std::optional<PcScanResult>> PcPairingSheets::showAddressEntry(PcScanAccept accept,
                                                                           std::optional<QString> prefill)
{
    dropRetired();
    if (!m_host)
        co_return std::nullopt;
    QPointer<PcPairingSheets> self = this;
    auto *entry = new PcAddressEntryModel(accept, prefill, this);
    auto done = Completion::create();
    // Lets dismissed() find this wait and end it when the sheet is closed without an accepted
    // address; the result is then empty.
    m_open.insert(entry, done);
    connect(entry, &PcAddressEntryModel::accepted, entry, [done]() { done->complete(); });
    emit addressEntryRequested(entry);
    co_await *done;
    // The entry model is a child of this object, so it may be read only while this object still
    // exists.
    if (!self)
        co_return std::nullopt;
    // The model goes when the host reports its sheet closed.
    const std::optional<PcScanResult> result = entry->result();
    co_return result;
}

QCoro::Task<std::optional<PcConnectFailureAction>> PcPairingSheets::showConnectFailure(QString address)
{
    dropRetired();
    if (!m_host)
        co_return std::nullopt;
    QPointer<PcPairingSheets> self = this;
    m_failureAnswered = Completion::create();
    // Forgets the answer to an earlier question, so it cannot be returned for this one.
    m_failureAction.reset();
    // The local copy keeps the completion alive after answerConnectFailure() has emptied the
    // member.
    const auto done = m_failureAnswered;
    emit connectFailureRequested(address);
    co_await *done;
    if (!self)
        co_return std::nullopt;
    co_return m_failureAction;
}

void PcPairingSheets::answerConnectFailure(int action)
{
    // With no question open, for example on a second tap, the answer is ignored.
    if (!m_failureAnswered)
        return;
    // 0 means rescan and 1 manual entry; any other number, such as -1, means closed without a
    // choice.
    m_failureAction = action == 0   ? std::optional(PcConnectFailureAction::rescan)
                      : action == 1 ? std::optional(PcConnectFailureAction::manualEntry)
                                    : std::nullopt;
    // The action is set and the member emptied before completing, because the waiting code may
    // resume within this call, read the action and ask a new question.
    std::exchange(m_failureAnswered, nullptr)->complete();
}

QCoro::Task<> PcPairingSheets::showDesktopAppNotInstalled(std::optional<QString> maskedPhone)
{
    dropRetired();
    if (!m_host)
        co_return;
    QPointer<PcPairingSheets> self = this;
    auto *help = new DesktopAppHelpModel(m_platform.downloadUrl, maskedPhone, m_platform.clock, this);
    auto done = Completion::create();
    m_open.insert(help, done);
    emit desktopAppHelpRequested(help);
    // The help sheet has no answer to give, so the wait ends only when the host reports it
    // dismissed.
    co_await *done;
}

void PcPairingSheets::dismissed(QObject *model)
{
    if (auto *page = qobject_cast<PcConnectScannerPage *>(model)) {
        // Gone once its route has closed: a scan still running is cancelled first.
        page->lifecycle()->cancelScan();
        retire(page);
        return;
    }
    // Taking the entry out means a repeated report for the same model finds nothing left to
    // complete.
    const auto done = m_open.take(model);
    if (done)
        done->complete();
    retire(model);
}

void PcPairingSheets::retire(QObject *model)
{
    // Its view may still be tearing down this turn: the model goes with the next request.
    if (model && model->parent() == this && !m_retired.contains(model))
        m_retired.append(model);
}

void PcPairingSheets::dropRetired()
{
    // The list is emptied before the loop, so models retired from now on wait for the following
    // request. The guarded pointers skip those already destroyed by other means.
    for (const QPointer<QObject> &model : std::exchange(m_retired, {})) {
        if (model)
            model->deleteLater();
    }
}
