/*
 * Runs the camera side of a scanner route: permission, start, pause, stop and the close that hands
 * over a result. startUp() leads through checkPermission() and applyPermission() to a start on the
 * next frame, and codes then flow from the controller through onDetected() until completeScan() or
 * cancelScan() stops the camera and emits finished(). Nearly every step is a coroutine that can be
 * overtaken while it waits, so shared flags and two generation counters decide whether its outcome
 * still counts. The gateway and controller classes here adapt the platform's camera to that flow.
 */
#include "qr_scanner_route_lifecycle.h"

#include "platform/app_lifecycle.h"
#include "platform/camera/camera_qr_scanner.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcQrScanner, "kestrova.writtentest.scanner", QtInfoMsg)

QString toString(WrittenTestCameraPermission permission)
{
    // The enum value is the index, so this list must keep the enum's order and length.
    static const char *names[] = {"granted", "denied", "permanentlyDenied", "restricted"};
    return QStringLiteral("WrittenTestCameraPermission.") + QLatin1String(names[int(permission)]);
}

QString toString(WrittenTestScannerFailure failure)
{
    return QStringLiteral("WrittenTestScannerFailure.")
        + (failure == WrittenTestScannerFailure::permissionDenied ? QStringLiteral("permissionDenied")
                                                                   : QStringLiteral("unavailable"));
}

QCoro::Task<WrittenTestCameraPermission> PermissionHandlerWrittenTestCameraGateway::status()
{
    // With this gateway applyPermission() goes straight to the starting phase; a refusal by the
    // camera itself arrives as a start or scanner failure instead.
    co_return WrittenTestCameraPermission::granted;
}

QCoro::Task<WrittenTestCameraPermission> PermissionHandlerWrittenTestCameraGateway::request()
{
    co_return WrittenTestCameraPermission::granted;
}

QCoro::Task<bool> PermissionHandlerWrittenTestCameraGateway::openSettings()
{
    qCInfo(lcQrScanner) << "No system settings page for the camera on this platform";
    // False makes openCameraSettings() drop the stored permission and show the unavailable phase.
    co_return false;
}

MobileWrittenTestQrScannerController::MobileWrittenTestQrScannerController(QObject *parent)
    : WrittenTestQrScannerController(parent), m_scanner(new CameraQrScanner(this))
{
    connect(m_scanner, &CameraQrScanner::detected, this, &WrittenTestQrScannerController::detected);
    connect(m_scanner, &CameraQrScanner::failed, this, [this](const QString &code) {
        // One failure is passed on per start; further ones are swallowed until start() clears the
        // flag.
        if (errorReported)
            return;
        errorReported = true;
        emit failed(code == QLatin1String("permission_denied") ? WrittenTestScannerFailure::permissionDenied
                                                                : WrittenTestScannerFailure::unavailable);
    });
}

QCoro::Task<> MobileWrittenTestQrScannerController::start()
{
    errorReported = false;
    try {
        co_await m_scanner->start();
    } catch (const CameraScannerException &e) {
        // Callers see one exception type with a failure value, so the scanner's string codes stay
        // inside this class. Codes other than "permission_denied" count as unavailable.
        throw WrittenTestScannerStartException(e.code == QLatin1String("permission_denied")
                                                   ? WrittenTestScannerFailure::permissionDenied
                                                   : WrittenTestScannerFailure::unavailable);
    }
}

QCoro::Task<> MobileWrittenTestQrScannerController::stop()
{
    m_scanner->stop();
    co_return;
}

void MobileWrittenTestQrScannerController::dispose()
{
    m_scanner->stop();
}

QrScannerRouteLifecycle::QrScannerRouteLifecycle(std::shared_ptr<WrittenTestCameraGateway> gateway,
                                                 ControllerFactory createController, AppLifecycle *lifecycle,
                                                 NextFrame nextFrame, QObject *parent)
    : QObject(parent),
      m_gateway(std::move(gateway)),
      m_lifecycle(lifecycle),
      m_nextFrame(nextFrame ? std::move(nextFrame) : NextFrame([](QObject *context, std::function<void()> run) {
          // A zero timer stands in for the next frame when no scheduler is given. Passing the
          // context drops the call if that object is destroyed first.
          QTimer::singleShot(0, context, std::move(run));
      }))
{
    m_controller = createController ? createController() : nullptr;
    if (m_controller) {
        // A controller without a parent is adopted and deleted with this object; one that has a
        // parent stays with its owner.
        if (!m_controller->parent())
            m_controller->setParent(this);
        connect(m_controller, &WrittenTestQrScannerController::detected, this, &QrScannerRouteLifecycle::onDetected);
        connect(m_controller, &WrittenTestQrScannerController::failed, this,
                &QrScannerRouteLifecycle::onScannerFailure);
    }
}

QrScannerRouteLifecycle::~QrScannerRouteLifecycle()
{
    dispose();
}

// Emits changed() just for a real phase change, so code that alters other visible state, such as
// the running or interrupted flag, emits it itself.
void QrScannerRouteLifecycle::setPhase(QrScannerPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    if (!m_disposed)
        emit changed();
}

void QrScannerRouteLifecycle::startUp()
{
    // Without an app lifecycle the app counts as resumed, otherwise canStart() would hold the
    // camera back for good.
    m_appResumed = !m_lifecycle || m_lifecycle->isForeground() || m_lifecycle->state() == Qt::ApplicationActive;
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                [this](Qt::ApplicationState state) { setAppResumed(state == Qt::ApplicationActive); });
    detach(checkPermission(true), this, "camera permission");
}

QCoro::Task<> QrScannerRouteLifecycle::checkPermission(bool allowRequest)
{
    QPointer<QrScannerRouteLifecycle> self = this;
    // A newer check makes older ones stale: if check 1 is still waiting when check 2 begins, the
    // counter is 2 and check 1 returns without touching the phase.
    const int generation = ++m_permissionGeneration;
    if (allowRequest)
        setPhase(QrScannerPhase::checkingPermission);
    // Asked after each wait. self comes first because the members must not be read once the object
    // is gone.
    const auto current = [&]() {
        return self && !m_disposed && generation == m_permissionGeneration && !m_scanCompleted && !m_scanCancelled;
    };
    try {
        WrittenTestCameraPermission status = co_await m_gateway->status();
        if (!current())
            co_return;
        // The user is prompted on this path alone. Checks made on resume or after a failure pass
        // false and just read the status, leaving the current phase up meanwhile.
        if (status == WrittenTestCameraPermission::denied && allowRequest) {
            setPhase(QrScannerPhase::requestingPermission);
            status = co_await m_gateway->request();
            if (!current())
                co_return;
        }
        applyPermission(status);
    } catch (const std::exception &) {
        if (!current())
            co_return;
        // Without a stored permission startCamera() refuses to run.
        m_permission.reset();
        setPhase(QrScannerPhase::unavailable);
    }
}

void QrScannerRouteLifecycle::applyPermission(WrittenTestCameraPermission permission)
{
    m_permission = permission;
    switch (permission) {
    // checkPermission() makes no request for these two, unlike denied, so they get a phase of
    // their own.
    case WrittenTestCameraPermission::permanentlyDenied:
    case WrittenTestCameraPermission::restricted:
        setPhase(QrScannerPhase::blocked);
        break;
    case WrittenTestCameraPermission::denied:
        setPhase(QrScannerPhase::denied);
        break;
    case WrittenTestCameraPermission::granted:
        setPhase(QrScannerPhase::starting);
        emit cameraPermissionGranted();
        scheduleCameraStart();
        break;
    }
}

bool QrScannerRouteLifecycle::canStart() const
{
    return !m_disposed && m_appResumed && !m_pausedForOverlay && !m_scanCompleted && !m_scanCancelled;
}

void QrScannerRouteLifecycle::scheduleCameraStart()
{
    // Scheduled, starting, in flight and running each block another start, so repeated calls lead
    // to one start at most.
    if (!canStart() || m_cameraStartScheduled || m_cameraStarting || m_startInFlight || m_cameraRunning)
        return;
    m_cameraStartScheduled = true;
    QPointer<QrScannerRouteLifecycle> self = this;
    m_nextFrame(this, [self]() {
        if (!self)
            return;
        // Cleared before the checks below, so that an early return does not block later
        // scheduling. The checks are repeated because a pause, stop or close may have come in
        // before the frame.
        self->m_cameraStartScheduled = false;
        if (!self->canStart() || self->m_cameraStarting || self->m_startInFlight || self->m_cameraRunning)
            return;
        // Lets stopCamera() and dispose() wait until this start has fully settled.
        auto inFlight = Completion::create();
        self->m_startInFlight = inFlight;
        // The pointers are parameters, not captures: parameters are copied into the coroutine's
        // frame, while captures would die with the lambda object at the first suspension.
        auto run = [](QPointer<QrScannerRouteLifecycle> owner, std::shared_ptr<Completion> done) -> QCoro::Task<> {
            co_await owner->startCamera();
            // Completed before the owner is checked, so waiters are released even if the route has
            // been destroyed.
            done->complete();
            if (!owner || owner->m_startInFlight != done)
                co_return;
            owner->m_startInFlight.reset();
            // A request to start made while this one was in flight was turned away by
            // scheduleCameraStart(). A phase still at starting shows that one is wanted, for
            // instance after a quick background and return, so it is scheduled again here.
            if (owner->m_appResumed && owner->m_phase == QrScannerPhase::starting && !owner->m_scanCancelled)
                owner->scheduleCameraStart();
        };
        detach(run(self, inFlight), self, "camera start");
    });
}

QCoro::Task<> QrScannerRouteLifecycle::startCamera()
{
    if (!canStart() || m_permission != WrittenTestCameraPermission::granted || m_cameraStarting || m_cameraRunning
        || !m_controller)
        co_return;
    QPointer<QrScannerRouteLifecycle> self = this;
    // stopCamera() and dispose() raise this counter. A start that took 1 and finds 2 after its
    // wait has been overtaken and must not mark the camera as running.
    const int generation = ++m_cameraGeneration;
    m_cameraStarting = true;
    QPointer<WrittenTestQrScannerController> controller = m_controller;
    std::optional<WrittenTestScannerFailure> failure;
    try {
        co_await controller->start();
    } catch (const WrittenTestScannerStartException &e) {
        failure = e.failure;
    } catch (const std::exception &) {
        failure = WrittenTestScannerFailure::unavailable;
    }
    if (!self)
        co_return;
    m_cameraStarting = false;
    if (failure) {
        onScannerFailure(*failure);
        co_return;
    }
    if (generation != m_cameraGeneration || !canStart()) {
        // The start succeeded too late, so the camera it opened is closed again here.
        if (controller)
            co_await controller->stop();
        co_return;
    }
    m_cameraRunning = true;
    m_cameraInterrupted = false;
    setPhase(QrScannerPhase::active);
    // The running and interrupted flags changed too, and setPhase() is silent if the phase was
    // already active.
    emit changed();
}

// Stops at once, then waits for a start still in flight and stops again, since that start could
// open the camera after the first stop. When this returns, the start has settled.
QCoro::Task<> QrScannerRouteLifecycle::stopCamera()
{
    ++m_cameraGeneration;
    m_cameraRunning = false;
    QPointer<WrittenTestQrScannerController> controller = m_controller;
    const std::shared_ptr<Completion> inFlight = m_startInFlight;
    if (controller)
        co_await controller->stop();
    if (inFlight) {
        co_await *inFlight;
        if (controller)
            co_await controller->stop();
    }
}

void QrScannerRouteLifecycle::onScannerFailure(WrittenTestScannerFailure failure)
{
    if (m_disposed || m_scanCompleted || m_scanCancelled)
        return;
    m_cameraRunning = false;
    // The status is read again without a prompt, and applyPermission() picks the phase from it.
    if (failure == WrittenTestScannerFailure::permissionDenied)
        detach(checkPermission(false), this, "camera permission");
    else
        setPhase(QrScannerPhase::unavailable);
}

void QrScannerRouteLifecycle::onDetected(const QStringList &texts)
{
    if (m_scanCompleted || m_scanCancelled || m_pausedForOverlay || m_phase != QrScannerPhase::active)
        return;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        emit detected(text);
        // A slot may complete or cancel the scan during the emit. For the batch "", A, B the empty
        // text is skipped, and if A completes the scan, B is not emitted.
        if (m_scanCompleted || m_scanCancelled || m_phase != QrScannerPhase::active)
            return;
    }
}

void QrScannerRouteLifecycle::setAppResumed(bool resumed)
{
    m_appResumed = resumed;
    if (!resumed) {
        // Any state other than active lands here. The phase is left as it is and the interrupted
        // flag marks the pause until a start succeeds.
        m_cameraInterrupted = true;
        emit changed();
        detach(stopCamera(), this, "camera stop");
    } else {
        // The permission may have changed while the app was away, so the camera restarts through a
        // fresh check, not directly.
        detach(checkPermission(false), this, "camera permission");
    }
}

void QrScannerRouteLifecycle::completeScan(PcScanResult result)
{
    if (m_scanCompleted || m_scanCancelled)
        return;
    // Set before the first wait, so a second code or a cancel during the close is ignored: the
    // first outcome wins.
    m_scanCompleted = true;
    setPhase(QrScannerPhase::completing);
    detach(closeRoute(std::move(result)), this, "scanner close");
}

void QrScannerRouteLifecycle::cancelScan()
{
    if (m_scanCompleted || m_scanCancelled)
        return;
    m_scanCancelled = true;
    m_cameraInterrupted = true;
    emit changed();
    detach(closeRoute(std::nullopt), this, "scanner close");
}

QCoro::Task<> QrScannerRouteLifecycle::closeRoute(std::optional<PcScanResult> result)
{
    QPointer<QrScannerRouteLifecycle> self = this;
    // The camera is stopped before finished() goes out, and the result and the pop flag are set
    // before it too, so listeners can read both.
    co_await stopCamera();
    if (!self || m_finished)
        co_return;
    m_popAllowed = true;
    m_finished = true;
    m_result = std::move(result);
    emit finished();
}

QCoro::Task<> QrScannerRouteLifecycle::runWithCameraPaused(
    std::function<QCoro::Task<std::optional<PcScanResult>>()> operation)
{
    if (m_pausedForOverlay || m_scanCompleted || m_scanCancelled)
        co_return;
    QPointer<QrScannerRouteLifecycle> self = this;
    // Set before the stop, so canStart() refuses any start while the overlay is open, including
    // one prompted by the app resuming.
    m_pausedForOverlay = true;
    // Read before the wait: the camera comes back afterwards if it was live or about to be, not
    // from a denied or unavailable phase.
    const bool wasLive = m_phase == QrScannerPhase::active || m_phase == QrScannerPhase::starting;
    co_await stopCamera();
    if (!self)
        co_return;
    std::optional<PcScanResult> result;
    try {
        result = co_await operation();
    } catch (...) {
        // Cleared on failure as well, or later overlays and starts would be refused.
        if (self)
            m_pausedForOverlay = false;
        throw;
    }
    if (!self)
        co_return;
    m_pausedForOverlay = false;
    if (result) {
        // A result from the overlay closes the route just as a scanned code does, without
        // restarting the camera.
        completeScan(std::move(*result));
        co_return;
    }
    if (wasLive && m_permission == WrittenTestCameraPermission::granted && m_appResumed) {
        setPhase(QrScannerPhase::starting);
        scheduleCameraStart();
    }
}

void QrScannerRouteLifecycle::retryCameraPermission()
{
    detach(checkPermission(true), this, "camera permission");
}

void QrScannerRouteLifecycle::openCameraSettings()
{
    auto run = [](QPointer<QrScannerRouteLifecycle> self) -> QCoro::Task<> {
        bool opened = false;
        try {
            opened = co_await self->m_gateway->openSettings();
        } catch (...) {
            opened = false;
        }
        if (!self)
            co_return;
        if (!opened && !self->m_scanCompleted && !self->m_scanCancelled) {
            self->m_permission.reset();
            self->setPhase(QrScannerPhase::unavailable);
        }
        // If the settings took the app to the background, this is skipped and setAppResumed() does
        // the check on return.
        if (self->m_appResumed)
            co_await self->checkPermission(false);
    };
    detach(run(this), this, "camera settings");
}

void QrScannerRouteLifecycle::dispose()
{
    if (m_disposed)
        return;
    // Set first: from here canStart() is false and setPhase() emits nothing. Raising both counters
    // then makes pending checks and starts stale.
    m_disposed = true;
    if (m_lifecycle)
        m_lifecycle->disconnect(this);
    ++m_permissionGeneration;
    ++m_cameraGeneration;
    QPointer<WrittenTestQrScannerController> controller = m_controller;
    if (!controller)
        return;
    // Takes the controller and the pending start as parameters because it may outlive this object,
    // which the destructor also disposes. The second stop covers a start that finished after the
    // first, and the controller is disposed last, if it still exists.
    auto run = [](QPointer<WrittenTestQrScannerController> c, std::shared_ptr<Completion> inFlight) -> QCoro::Task<> {
        if (c)
            co_await c->stop();
        if (inFlight)
            co_await *inFlight;
        if (c) {
            co_await c->stop();
            c->dispose();
        }
    };
    detach(run(controller, m_startInFlight), nullptr, "scanner dispose");
}
