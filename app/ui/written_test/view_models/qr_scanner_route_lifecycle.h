#pragma once

#include "platform/relay/pc_scan_result.h"
#include "utils/app_exception.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppLifecycle;
class CameraQrScanner;
class Completion;

enum class QrScannerPhase { checkingPermission, requestingPermission, starting, active, completing, denied, blocked, unavailable };
enum class WrittenTestCameraPermission { granted, denied, permanentlyDenied, restricted };
enum class WrittenTestScannerFailure { permissionDenied, unavailable };

QString toString(WrittenTestCameraPermission permission);
QString toString(WrittenTestScannerFailure failure);

// The camera permission as the scanner knows it.
class WrittenTestCameraGateway {
public:
    virtual ~WrittenTestCameraGateway() = default;
    virtual QCoro::Task<WrittenTestCameraPermission> status() = 0;
    virtual QCoro::Task<WrittenTestCameraPermission> request() = 0;
    // Opens the app's page of the system settings; false when there is none.
    virtual QCoro::Task<bool> openSettings() = 0;
};

// This platform has no runtime camera permission (Qt 6.4 has no permission API): every
// answer is granted, and a missing camera shows when the camera starts. There is no
// settings page to open.
class PermissionHandlerWrittenTestCameraGateway : public WrittenTestCameraGateway {
public:
    QCoro::Task<WrittenTestCameraPermission> status() override;
    QCoro::Task<WrittenTestCameraPermission> request() override;
    QCoro::Task<bool> openSettings() override;
};

// A camera that could not start, with the failure the lifecycle acts on.
class WrittenTestScannerStartException : public AppException {
public:
    explicit WrittenTestScannerStartException(WrittenTestScannerFailure failure) : failure(failure) {}
    QString toString() const override { return QStringLiteral("WrittenTestScannerStartException(") + ::toString(failure) + QLatin1Char(')'); }
    KESTROVA_EXCEPTION_SHARE(WrittenTestScannerStartException)
    WrittenTestScannerFailure failure;
};

// The camera QR scanner the lifecycle drives: start (throws WrittenTestScannerStartException),
// stop, and what the preview reports.
class WrittenTestQrScannerController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual void dispose() {}
    // Set once a failure was reported for the current start; cleared by every start.
    bool errorReported = false;
signals:
    void detected(const QStringList &texts);
    void failed(WrittenTestScannerFailure failure);
};

// The controller over this build's camera scanner.
class MobileWrittenTestQrScannerController : public WrittenTestQrScannerController {
    Q_OBJECT
public:
    explicit MobileWrittenTestQrScannerController(QObject *parent = nullptr);
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    void dispose() override;
    CameraQrScanner *scanner() const { return m_scanner; }

private:
    CameraQrScanner *m_scanner;
};

// The pairing scanner's camera, permission and exit: starts and stops the camera with the
// app's foreground state and the overlays the screen opens, and ends the route exactly once,
// with a result or none (finished()).
class QrScannerRouteLifecycle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the scanner page")
    Q_PROPERTY(Phase phase READ qmlPhase NOTIFY changed FINAL)
    Q_PROPERTY(bool cameraInterrupted READ cameraInterrupted NOTIFY changed FINAL)
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT FINAL)

public:
    enum class Phase { CheckingPermission, RequestingPermission, Starting, Active, Completing, Denied, Blocked, Unavailable };
    Q_ENUM(Phase)

    using ControllerFactory = std::function<WrittenTestQrScannerController *()>;
    // A scheduled start runs after this turn of the event loop, once the preview exists.
    using NextFrame = std::function<void(QObject *context, std::function<void()>)>;

    QrScannerRouteLifecycle(std::shared_ptr<WrittenTestCameraGateway> gateway, ControllerFactory createController,
                            AppLifecycle *lifecycle = nullptr, NextFrame nextFrame = {}, QObject *parent = nullptr);
    ~QrScannerRouteLifecycle() override;

    // The screen's start-up: checks the permission, asking when needed.
    void startUp();
    void dispose();

    QrScannerPhase phase() const { return m_phase; }
    std::optional<WrittenTestCameraPermission> permission() const { return m_permission; }
    bool cameraInterrupted() const { return m_cameraInterrupted; }
    bool cameraRunning() const { return m_cameraRunning; }
    bool pausedForOverlay() const { return m_pausedForOverlay; }
    bool scanCompleted() const { return m_scanCompleted; }
    bool scanCancelled() const { return m_scanCancelled; }
    WrittenTestQrScannerController *controller() const { return m_controller; }
    bool isFinished() const { return m_finished; }
    // What the route closed with (after finished()).
    const std::optional<PcScanResult> &result() const { return m_result; }

    void completeScan(PcScanResult result);
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void retryCameraPermission();
    Q_INVOKABLE void openCameraSettings();
    // Stops the camera while operation runs (a sheet over the scanner); a result completes the
    // scan, none starts the camera again when it was live.
    QCoro::Task<> runWithCameraPaused(std::function<QCoro::Task<std::optional<PcScanResult>>()> operation);
    void setAppResumed(bool resumed);

signals:
    void changed();
    // The permission was found granted, just before the camera starts.
    void cameraPermissionGranted();
    // A scanned text while the scanner is active and not paused.
    void detected(const QString &text);
    // The route closes, with result() or none; emitted once.
    void finished();

private:
    QrScannerPhase m_phase = QrScannerPhase::checkingPermission;
    Phase qmlPhase() const { return Phase(int(m_phase)); }
    QObject *controllerObject() const { return m_controller; }
    void setPhase(QrScannerPhase phase);
    QCoro::Task<> checkPermission(bool allowRequest);
    void applyPermission(WrittenTestCameraPermission permission);
    bool canStart() const;
    void scheduleCameraStart();
    QCoro::Task<> startCamera();
    QCoro::Task<> stopCamera();
    void onScannerFailure(WrittenTestScannerFailure failure);
    void onDetected(const QStringList &texts);
    QCoro::Task<> closeRoute(std::optional<PcScanResult> result);

    std::shared_ptr<WrittenTestCameraGateway> m_gateway;
    QPointer<WrittenTestQrScannerController> m_controller;
    QPointer<AppLifecycle> m_lifecycle;
    NextFrame m_nextFrame;
    std::optional<WrittenTestCameraPermission> m_permission;
    bool m_appResumed = true;
    bool m_cameraStartScheduled = false;
    bool m_cameraStarting = false;
    bool m_cameraRunning = false;
    std::shared_ptr<Completion> m_startInFlight;
    bool m_pausedForOverlay = false;
    bool m_scanCompleted = false;
    bool m_scanCancelled = false;
    bool m_popAllowed = false;
    bool m_cameraInterrupted = false;
    bool m_finished = false;
    std::optional<PcScanResult> m_result;
    bool m_disposed = false;
    int m_permissionGeneration = 0;
    int m_cameraGeneration = 0;
};
