/*
 * Drives one desktop relay from network choice through permission checks to a running service, and
 * offers its state to QML. start() lists the networks, ends a running sound check, asks for screen
 * recording if the purpose is the written test, then starts the service and connects to its
 * signals; stop() undoes this. State changes go through setState() and notify(), which rebuild the
 * network rows and the pairing countdown before changed() is sent. The coroutines share generation
 * counters raised by newer calls and by dispose(), so a step that was overtaken during an await
 * leaves the state alone.
 */
#include "pc_relay_view_model.h"

#include "application/pc_relay/desktop_pc_relay_service.h"
#include "application/pc_relay/relay_network_preference.h"
#include "platform/audio/interview_audio_source.h"
#include "utils/command_run.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include "clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <cmath>

// Maps loudness to a meter height from 0 to 1. The stronger of the scaled RMS and peak wins, and
// the power lifts quiet sound so it can be seen: rms 0.02 and peak 0.05 give max(0.28, 0.20) =
// 0.28, drawn at about 0.50. A peak of 0.25 already fills the meter.
double pcRelayVisualLevel(double rms, double peak)
{
    const double value = std::clamp(std::max(14.0 * std::clamp(rms, 0.0, 1.0), 4.0 * std::clamp(peak, 0.0, 1.0)), 0.0, 1.0);
    return value >= 1.0 ? 1.0 : std::pow(value, 0.55);
}

// Either measure is enough: a short click with rms 0.001 and peak 0.02 counts as heard.
bool pcRelayLevelHeard(double rms, double peak)
{
    return rms > 0.002 || peak > 0.01;
}

PcRelayViewModel::PcRelayViewModel(DesktopPcRelayService *service, DesktopAudioCaptureClient *capture, Clock *clock,
                                   PcRelayPurpose purpose, bool preselectPreferredNetwork, QObject *parent)
    : QObject(parent), m_service(service), m_capture(capture), m_clock(clock), m_purpose(purpose),
      m_preselectPreferred(preselectPreferredNetwork),
      m_networkRows(new RowList<PcRelayNetworkRow>({rowRole("key", &PcRelayNetworkRow::key),
                                                    rowRole("label", &PcRelayNetworkRow::label),
                                                    rowRole("displayName", &PcRelayNetworkRow::displayName),
                                                    rowRole("address", &PcRelayNetworkRow::address),
                                                    rowRole("interfaceName", &PcRelayNetworkRow::interfaceName),
                                                    rowRole("selected", &PcRelayNetworkRow::selected)},
                                                   this)),
      m_pairingTimer(clock->createTimer(this)),
      m_startCommand(new Command0<void>([this] { return ranToEnd(start()); }, this)),
      m_stopCommand(new Command0<void>([this] { return ranToEnd(stop()); }, this)),
      m_refreshNetworksCommand(new Command0<void>([this] { return ranToEnd(refreshNetworkCandidates()); }, this)),
      m_refreshPairingCommand(new Command0<void>([this] { return ranToEnd(refreshSecurePairing()); }, this)),
      m_screenshotCheckCommand(new Command0<void>(
          [this]() -> QCoro::Task<Result<void>> {
              // The refusal shows as the permission message, not as the command's error.
              if (m_screenshotPermissionGranted)
                  co_await checkScreenshotPermissions();
              else
                  co_await requestScreenshotPermissions();
              co_return Result<void>::ok();
          },
          this)),
      // The panel shows a refusal or a failed check as audioCheckError, not as the command's error.
      m_audioPermissionCheckCommand(new Command0<void>(
          [this]() -> QCoro::Task<Result<void>> {
              co_await checkAudioPermissions();
              co_return Result<void>::ok();
          },
          this)),
      m_audioPermissionRequestCommand(new Command0<void>(
          [this]() -> QCoro::Task<Result<void>> {
              co_await requestAudioPermissions();
              co_return Result<void>::ok();
          },
          this)),
      m_audioCheckCommand(new Command0<void>(
          [this]() -> QCoro::Task<Result<void>> {
              co_await startAudioCheck();
              co_return Result<void>::ok();
          },
          this))
{
    // Takes ownership, so the service must not be null. dispose() gives it up again to let the
    // clean-up outlast this object.
    service->setParent(this);
    // The network error and the status texts are read through tr() anew.
    followLanguageChanges(this, [this] { notify(); });
    m_pairingTimer->setInterval(1'000);
    connect(m_pairingTimer, &ClockTimer::timeout, this, [this] {
        // pairingExpired() and pairingRemaining() read this stored time, not the clock, so it has
        // to move before the test below.
        m_pairingNowMs = m_clock->nowMs();
        if (pairingExpired())
            m_pairingTimer->stop();
        // Sent on the expiring tick as well, or the view would never change to "Expired".
        emit pairingClockChanged();
    });
}

namespace {

// The service outlives its view model until its own clean-up has ended.
QCoro::Task<> disposeAndDelete(QPointer<DesktopPcRelayService> service)
{
    if (service)
        co_await service->dispose();
    if (service)
        service->deleteLater();
}

} // namespace

PcRelayViewModel::~PcRelayViewModel()
{
    dispose();
}

// Tells the view whether to offer a start. start() itself checks less, because it lists the
// networks again and ends a sound check on its own.
bool PcRelayViewModel::canStartRelay() const
{
    return m_state != State::starting && m_state != State::running && m_state != State::stopping && !busyWithChecks()
        && m_candidatesLoaded && m_selected.has_value();
}

// Explains only a start blocked by the networks; it stays empty while another state, a check or an
// unfinished first listing is in the way. A network error comes before the request to choose among
// several.
QString PcRelayViewModel::startBlockedReason() const
{
    if (canStartRelay() || (m_state != State::idle && m_state != State::failed) || busyWithChecks()
        || !m_candidatesLoaded)
        return {};
    if (m_networkError)
        return m_networkError->text();
    if (!m_selected && m_candidates.size() > 1)
        return severalNetworksText().text();
    return {};
}

bool PcRelayViewModel::canPreflightScreenshot() const
{
    return m_purpose == PcRelayPurpose::writtenTest && (m_state == State::idle || m_state == State::failed);
}

// Connecting uses up a written-test pairing. Once that phone has left, the code on show is of no
// more use and a new one is needed.
bool PcRelayViewModel::requiresSecurePairingRefresh() const
{
    return m_purpose == PcRelayPurpose::writtenTest && m_securePairingConsumed && !m_clientConnected;
}

// Brings the derived data up to date before the signal, so slots of changed() read rows and a
// countdown that match the state. Silent after disposal.
void PcRelayViewModel::notify()
{
    if (m_disposed)
        return;
    updateNetworkRows();
    updatePairingClock();
    emit changed();
}

void PcRelayViewModel::updateNetworkRows()
{
    QList<PcRelayNetworkRow> rows;
    for (const PcRelayBindCandidate &candidate : std::as_const(m_candidates)) {
        const QString address = candidate.address.toString();
        // The key joins interface name and address, because one interface can carry several
        // addresses.
        rows.append({candidate.interfaceName + QLatin1Char('|') + address,
                     address + QStringLiteral(" \u00b7 ") + candidate.interfaceName, relayNetworkDisplayName(candidate),
                     address, candidate.interfaceName, m_selected && candidate.matches(*m_selected)});
    }
    m_networkRows->setRows(rows);
}

// The countdown runs while a code with an expiry is on offer; a new code restarts it.
void PcRelayViewModel::updatePairingClock()
{
    // An endpoint without an expiry, or a relay that is not running, needs no ticking.
    const bool shown = m_endpoint && m_endpoint->pairingExpiresAtMs && m_state == State::running;
    // Refreshed before pairingExpired() is asked, or a new code would be judged by an old time.
    m_pairingNowMs = m_clock->nowMs();
    if (shown && !pairingExpired()) {
        if (!m_pairingTimer->isActive())
            m_pairingTimer->start();
    } else {
        m_pairingTimer->stop();
    }
    // A new code or none: the remaining time reads differently even when the clock has not moved.
    emit pairingClockChanged();
}

int PcRelayViewModel::selectedNetworkIndex() const
{
    if (!m_selected)
        return -1;
    for (int i = 0; i < m_candidates.size(); ++i)
        if (m_candidates.at(i).matches(*m_selected))
            return i;
    return -1;
}

QString PcRelayViewModel::selectedNetworkLabel() const
{
    return m_selected ? m_selected->address.toString() + QStringLiteral(" \u00b7 ") + m_selected->interfaceName : QString();
}

QString PcRelayViewModel::selectedNetworkName() const
{
    return m_selected ? relayNetworkDisplayName(*m_selected) : QString();
}

QString PcRelayViewModel::pairingRemaining() const
{
    if (!m_endpoint || !m_endpoint->pairingExpiresAtMs)
        return remainingLabel(std::nullopt);
    // Uses the stored time of the last tick, so the text and pairingExpired() always agree.
    return remainingLabel(*m_endpoint->pairingExpiresAtMs - m_pairingNowMs);
}

bool PcRelayViewModel::pairingExpired() const
{
    return m_endpoint && m_endpoint->pairingExpiresAtMs && m_pairingNowMs >= *m_endpoint->pairingExpiresAtMs;
}

// No value means the code has no known expiry, while zero or less means it has run out.
QString PcRelayViewModel::remainingLabel(std::optional<qint64> remainingMs)
{
    if (!remainingMs)
        return tr("Short-lived");
    if (*remainingMs <= 0)
        return tr("Expired");
    // Rounded up, so "Expired" shows only when no time is left: 1 ms reads 00:01, and 61,001 ms
    // gives 62 seconds, shown as 01:02.
    const qint64 seconds = (*remainingMs + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Keeps only scheme, host and port for display. User info, path and query are left out, and an
// address that cannot be parsed is hidden whole rather than shown raw.
QString PcRelayViewModel::redactedPairingEndpoint(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return tr("Pairing address hidden");
    QString shown = url.scheme() + QStringLiteral("://") + url.host();
    // QUrl gives -1 when the address names no port.
    if (url.port() >= 0)
        shown += QLatin1Char(':') + QString::number(url.port());
    return shown + QStringLiteral("/\u2026");
}

void PcRelayViewModel::selectNetworkAt(int index)
{
    // The index comes from the view and may be -1 or belong to a longer, older list; it is then
    // ignored.
    if (index >= 0 && index < m_candidates.size())
        selectNetworkCandidate(m_candidates.at(index));
}

double PcRelayViewModel::liveLevel(bool microphone) const
{
    return liveAudioLevel(microphone ? DesktopAudioCaptureSource::microphone : DesktopAudioCaptureSource::system).level;
}

bool PcRelayViewModel::liveLevelHeard(bool microphone) const
{
    return liveAudioLevel(microphone ? DesktopAudioCaptureSource::microphone : DesktopAudioCaptureSource::system).heard;
}

void PcRelayViewModel::copyAddress() const
{
    if (m_endpoint)
        QGuiApplication::clipboard()->setText(address());
}

void PcRelayViewModel::copyPairingAddress() const
{
    if (m_endpoint)
        QGuiApplication::clipboard()->setText(pairingAddress());
}

// The one way to change the state after construction, so the countdown and the view follow each
// change.
void PcRelayViewModel::setState(State state)
{
    m_state = state;
    notify();
}

QCoro::Task<> PcRelayViewModel::refreshNetworkCandidates()
{
    // The networks stay as they are while a relay uses one. start() calls listCandidates()
    // directly, as its own state would be refused here.
    if (m_disposed || m_state == State::starting || m_state == State::running || m_state == State::stopping)
        co_return;
    co_await listCandidates();
}

// Returns whether a network was found, not whether one is selected: with several and no preference
// the result is true and m_selected may be empty. The caller has to test both.
QCoro::Task<bool> PcRelayViewModel::listCandidates()
{
    // Only the newest listing may clear the loading flag at the end; dispose() raises the number
    // too.
    const quint64 generation = ++m_listingGeneration;
    m_candidatesLoading = true;
    m_networkError.reset();
    notify();
    bool found = false;
    try {
        const QList<PcRelayBindCandidate> candidates = m_service->listBindCandidates();
        std::optional<PcRelayBindCandidate> selection;
        // The earlier choice is looked up in the new list, so it survives a refresh only while
        // that network still exists.
        for (const PcRelayBindCandidate &candidate : candidates)
            if (m_selected && candidate.matches(*m_selected)) {
                selection = candidate;
                break;
            }
        // A single network needs no choice. With two or more, the preferred one is taken only if
        // the constructor asked for that; otherwise the selection stays empty and the user must
        // choose.
        if (!selection && candidates.size() == 1)
            selection = candidates.first();
        else if (!selection && m_preselectPreferred)
            selection = preferredRelayBindCandidate(candidates);
        m_candidates = candidates;
        m_selected = selection;
        m_candidatesLoaded = true;
        if (candidates.isEmpty())
            m_networkError = LocalText::of<PcRelayViewModel>(
                QT_TR_NOOP("No usable IPv4 address found. Connect to Wi-Fi or a wired network and refresh."));
        // During a start the message belongs to start(), which sets or clears it itself.
        if (m_state != State::starting)
            m_errorMessage = LocalText();
        found = !candidates.isEmpty();
    } catch (const AppException &) {
        m_candidates.clear();
        m_selected.reset();
        // A failed listing counts as loaded too, since startBlockedReason() shows the network
        // error only then.
        m_candidatesLoaded = true;
        m_networkError = LocalText::of<PcRelayViewModel>(
            QT_TR_NOOP("Could not read the computer's network interfaces. Check the network and refresh."));
        if (m_state != State::starting)
            m_errorMessage = LocalText();
    }
    notify();
    if (generation == m_listingGeneration) {
        m_candidatesLoading = false;
        notify();
    }
    co_return found;
}

void PcRelayViewModel::selectNetworkCandidate(const PcRelayBindCandidate &candidate)
{
    if (m_disposed || m_state == State::starting || m_state == State::stopping || m_state == State::running
        || busyWithChecks())
        return;
    // The listed entry is stored, not the caller's copy, and a network that is no longer listed
    // changes nothing.
    for (const PcRelayBindCandidate &known : m_candidates)
        if (known.matches(candidate)) {
            m_selected = known;
            m_errorMessage = LocalText();
            notify();
            return;
        }
}

LocalText PcRelayViewModel::severalNetworksText()
{
    return LocalText::of<PcRelayViewModel>(
        QT_TR_NOOP("Several network interfaces found. Choose the one on the same local network as your phone."));
}

// Goes from the errors with a text of their own to the general one at the end. The results stay
// LocalText, so they can be read again after a language change.
LocalText PcRelayViewModel::startErrorText(const AppException &error)
{
    if (const auto *audio = dynamic_cast<const InterviewAudioSourceException *>(&error); audio && !audio->message.isEmpty())
        return LocalText::fixed(audio->message);
    if (dynamic_cast<const PcRelayNetworkEnumerationException *>(&error))
        return LocalText::of<PcRelayViewModel>(
            QT_TR_NOOP("Could not read the computer's network interfaces. Check the network and refresh."));
    // The system's own error number, where the refused call gave one.
    const auto codePart = [](std::optional<int> code) {
        // Without a code the part is empty and the sentence closes up; with code 13 it reads "
        // (system error 13)".
        return code ? LocalText::of<PcRelayViewModel>(QT_TR_NOOP(" (system error %1)")).arg(*code) : LocalText();
    };
    if (const auto *bind = dynamic_cast<const PcRelayBindException *>(&error))
        return LocalText::of<PcRelayViewModel>(QT_TR_NOOP("Could not start the relay on %1%2. Refresh the network "
                                                          "interfaces or choose another one and try again."))
            .arg(bind->address.toString())
            .arg(codePart(bind->systemCode));
    if (const auto *socket = dynamic_cast<const PcRelaySocketException *>(&error))
        return LocalText::of<PcRelayViewModel>(
                   QT_TR_NOOP("The relay's network could not start%1. Refresh the network interfaces and try again."))
            .arg(codePart(socket->systemCode));
    return LocalText::of<PcRelayViewModel>(QT_TR_NOOP("Could not start the relay: %1")).arg(error.toString());
}

// Ends in running, or in failed with a reason on show. Each await can outlast this object or be
// overtaken, so self, disposal and generation are tested after it before going on.
QCoro::Task<> PcRelayViewModel::start()
{
    if (m_disposed || m_state == State::starting || m_state == State::running || m_state == State::stopping
        || m_screenshotPermissionBusy)
        co_return;
    const quint64 generation = ++m_startGeneration;
    setState(State::starting);
    const QPointer<PcRelayViewModel> self(this);
    // Listed again on each start, because the networks may have changed since they were last
    // shown.
    const bool found = co_await listCandidates();
    if (!self || m_disposed || generation != m_startGeneration)
        co_return;
    if (!found) {
        // m_networkError already tells why, so an older message is removed instead of standing
        // beside it.
        m_errorMessage = LocalText();
        setState(State::failed);
        co_return;
    }
    if (!m_selected) {
        m_errorMessage = severalNetworksText();
        setState(State::failed);
        co_return;
    }
    // The check's host capture must end before the relay captures.
    if (m_audioCheckRunning || m_audioCheckSubscription.isActive()) {
        co_await stopAudioCheck();
        if (!self || m_disposed || generation != m_startGeneration)
            co_return;
    }
    m_errorMessage = LocalText();
    if (m_purpose == PcRelayPurpose::writtenTest) {
        // Only the written test sends the screen, so an interview relay never asks for this.
        const Result<void> permission = co_await requestScreenshotPermissions();
        if (!self || m_disposed || generation != m_startGeneration)
            co_return;
        if (permission.isError()) {
            m_errorMessage = m_screenshotPermissionMessage.value_or(LocalText::of<PcRelayViewModel>(
                QT_TR_NOOP("Allow screen recording to start relaying written-test screenshots.")));
            setState(State::failed);
            co_return;
        }
    }

    const QPointer<DesktopPcRelayService> service = m_service;
    // Copied before the await, as are the service pointer above it; the members must not be relied
    // on while the service starts.
    const QHostAddress address = m_selected->address;
    std::optional<PcRelayServerEndpoint> endpoint;
    std::optional<LocalText> failure;
    try {
        endpoint = co_await service->start(address, m_purpose == PcRelayPurpose::interview);
    } catch (const AppException &e) {
        // Kept as text for now, so that the test for an overtaken start comes before the state is
        // changed.
        failure = startErrorText(e);
    } catch (const std::exception &e) {
        failure = LocalText::of<PcRelayViewModel>(QT_TR_NOOP("Could not start the relay: %1"))
                      .arg(QString::fromUtf8(e.what()));
    }
    if (!self || m_disposed || generation != m_startGeneration) {
        // Overtaken after the relay came up: it must not run on unseen.
        if (endpoint && service && self && !m_disposed && m_state != State::starting)
            co_await service->stop();
        co_return;
    }
    if (failure) {
        m_endpoint.reset();
        m_clientConnected = false;
        m_errorMessage = *failure;
        setState(State::failed);
        co_return;
    }

    // Connections of an earlier run would deliver the same signals a second time.
    cancelRelaySubscriptions();
    m_securePairingConsumed = false;
    m_relayConnections << connect(service, &DesktopPcRelayService::clientConnectedChanged, this, [this](bool connected) {
        m_clientConnected = connected;
        // Remembered after the phone leaves, unlike m_clientConnected;
        // requiresSecurePairingRefresh() rests on the difference.
        if (connected && m_purpose == PcRelayPurpose::writtenTest)
            m_securePairingConsumed = true;
        notify();
    });
    m_relayConnections << connect(service, &DesktopPcRelayService::screenshotSent, this, [this] {
        // A screenshot that got through makes the message of an earlier failure out of date.
        m_errorMessage = LocalText();
        notify();
    });
    m_relayConnections << connect(service, &DesktopPcRelayService::screenshotFailed, this, [this](const QString &message) {
        m_errorMessage = LocalText::fixed(message);
        notify();
    });
    resetRelayLevels();
    if (m_purpose == PcRelayPurpose::interview)
        m_relayConnections << connect(service, &DesktopPcRelayService::audioLevel, this,
                                      [this](const DesktopAudioLevelEvent &event) {
                                          const bool heard = pcRelayLevelHeard(event.rms, event.peak);
                                          // Stores the level with its time and sends no signal;
                                          // the view reads it through liveLevel(). The key has to
                                          // match the one liveAudioLevel() looks up.
                                          m_relayLevels[int(event.source)] =
                                              TimedLevel{m_clock->elapsedMs(), {pcRelayVisualLevel(event.rms, event.peak), heard}};
                                          bool &flag = event.source == DesktopAudioCaptureSource::microphone ? m_microphoneHeard
                                                                                                              : m_systemHeard;
                                          // Only the first sound heard from a source in this run
                                          // notifies, so the stream of level events does not
                                          // rebuild rows and bindings.
                                          if (heard && !flag) {
                                              flag = true;
                                              notify();
                                          }
                                      });
    // Set before the state, because setState() starts the countdown from the endpoint's expiry.
    m_endpoint = endpoint;
    setState(State::running);
}

// Also leads from failed back to idle, clearing the message. It does nothing while a start is
// under way or a check is busy.
QCoro::Task<> PcRelayViewModel::stop()
{
    if (m_disposed || m_state == State::starting || m_state == State::stopping || m_state == State::idle
        || busyWithChecks())
        co_return;
    ++m_startGeneration;
    setState(State::stopping);
    // Cut before the service stops, so signals sent during the shutdown cannot alter the state.
    cancelRelaySubscriptions();
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopPcRelayService> service = m_service;
    if (service)
        co_await service->stop();
    if (!self || m_disposed)
        co_return;
    resetRelayLevels();
    m_endpoint.reset();
    m_clientConnected = false;
    m_securePairingConsumed = false;
    m_errorMessage = LocalText();
    setState(State::idle);
}

// Gets a new code by a full restart, which drops a connected phone and goes through the network
// and permission steps again.
QCoro::Task<> PcRelayViewModel::refreshSecurePairing()
{
    if (m_purpose != PcRelayPurpose::writtenTest || m_disposed || m_state != State::running || busyWithChecks())
        co_return;
    const QPointer<PcRelayViewModel> self(this);
    co_await stop();
    if (!self || m_disposed)
        co_return;
    co_await start();
}

QCoro::Task<Result<void>> PcRelayViewModel::screenshotPermission(bool request)
{
    // An interview relay needs no screen recording, so it passes without asking the service.
    if (m_purpose == PcRelayPurpose::interview || m_disposed)
        co_return Result<void>::ok();
    // The latest request wins. An overtaken one returns ok without having learned anything and
    // leaves the busy flag to the newer one, so callers must test their own generation.
    const quint64 generation = ++m_permissionGeneration;
    m_screenshotPermissionBusy = true;
    notify();
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopPcRelayService> service = m_service;
    std::optional<DesktopScreenshotPermissionStatus> status;
    QString failure;
    try {
        if (request)
            status = co_await service->requestScreenshotPermissions();
        else
            status = co_await service->checkScreenshotPermissions();
    } catch (const AppException &e) {
        failure = e.toString();
    }
    if (!self || m_disposed || generation != m_permissionGeneration)
        co_return Result<void>::ok();
    // Set after a failed check as well: it says that an answer arrived, not that it was a good
    // one.
    m_hasScreenshotPermissionStatus = true;
    m_screenshotPermissionBusy = false;
    // No status means that the call threw. It counts as not granted, with the failure's text in
    // the message.
    if (!status) {
        m_screenshotPermissionGranted = false;
        m_screenshotPermissionMessage =
            LocalText::of<PcRelayViewModel>(QT_TR_NOOP("Could not check the screen recording permission: %1"))
                .arg(failure);
    } else {
        m_screenshotPermissionGranted = status->screenCaptureGranted;
        if (m_screenshotPermissionGranted)
            m_screenshotPermissionMessage.reset();
        else
            m_screenshotPermissionMessage = LocalText::of<PcRelayViewModel>(QT_TR_NOOP(
                "Allow screen recording so the computer can send written-test screenshots to your phone."));
    }
    notify();
    if (m_screenshotPermissionGranted)
        co_return Result<void>::ok();
    // The message always has a value here, since both ways to a refusal above have set it.
    const QString message = m_screenshotPermissionMessage->text();
    co_return Result<void>::error(
        std::make_shared<PlatformException>(QStringLiteral("screen_capture_permission_denied"), message));
}

PcRelayLiveLevel PcRelayViewModel::liveAudioLevel(DesktopAudioCaptureSource source) const
{
    const auto found = m_relayLevels.constFind(int(source));
    // A source that fell silent sends no zero, so a reading older than kLiveLevelFreshMs counts as
    // silence; one exactly that old still shows.
    if (found == m_relayLevels.constEnd() || m_clock->elapsedMs() - found->atMs > kLiveLevelFreshMs)
        return {};
    return found->level;
}

// Clears the heard flags with the levels, so the next run notifies again on its first sound.
void PcRelayViewModel::resetRelayLevels()
{
    m_relayLevels.clear();
    m_systemHeard = false;
    m_microphoneHeard = false;
}

void PcRelayViewModel::cancelRelaySubscriptions()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_relayConnections))
        disconnect(connection);
    m_relayConnections.clear();
}

// Called by the destructor too, and does its work once. Raising the three counters makes the
// waiting coroutines give up at their next test.
void PcRelayViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_startGeneration;
    ++m_permissionGeneration;
    ++m_listingGeneration;
    cancelRelaySubscriptions();
    m_pairingTimer->stop();
    m_audioCheckSubscription.cancel();
    if (m_audioCheckRunning && m_capture)
        detach(stopAudioCheck(false), nullptr, "relay sound check stop");
    if (m_service) {
        m_service->disconnect(this);
        // Without this the destructor would delete the service as a child while its own clean-up
        // is still running. From here disposeAndDelete() is the one to delete it.
        m_service->setParent(nullptr);
        detach(disposeAndDelete(m_service), nullptr, "relay service dispose");
    }
}
