#pragma once

#include "platform/relay/pc_scan_result.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/written_test/view_models/qr_scanner_route_lifecycle.h"
#include "utils/local_text.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Completion;

// The square the scanner reads codes in, for a screen of this size under this top inset.
QRectF pcScannerScanWindow(QSizeF screen, qreal topInset);

// The address entry sheet's state: the typed text, its error and note, and the submit that
// classifies it. The sheet closes when result() is set (accepted()).
class PcAddressEntryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing sheets")
    Q_PROPERTY(bool acceptsWrittenTest READ acceptsWrittenTest CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString initialText READ initialText CONSTANT FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(QString helperText READ helperText NOTIFY changed FINAL)
    Q_PROPERTY(bool masked READ masked NOTIFY changed FINAL)
    Q_PROPERTY(bool autoFocus READ autoFocus CONSTANT FINAL)

public:
    PcAddressEntryModel(PcScanAccept accept, std::optional<QString> lastAddress, QObject *parent = nullptr);

    bool acceptsWrittenTest() const { return m_accept == PcScanAccept::interviewAndWrittenTest; }
    QString title() const;
    QString initialText() const { return m_initial; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString errorText() const { return m_error.text(); }
    QString helperText() const;
    bool masked() const;
    bool autoFocus() const { return m_initial.isEmpty() && m_accept == PcScanAccept::interviewOnly; }

    Q_INVOKABLE void clear();
    // The clipboard's text, trimmed: the whole field, or the empty-clipboard error.
    Q_INVOKABLE void paste(const QString &clipboardText);
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void submit();

    const std::optional<PcScanResult> &result() const { return m_result; }

signals:
    void changed();
    void accepted();

private:
    PcScanAccept m_accept;
    QString m_initial;
    QString m_text;
    LocalText m_error;
    std::optional<PcScanResult> m_result;
};

// The phone's pairing scanner page: its camera lifecycle, the codes it accepts, the rejection
// shown and the manual entry over the paused camera.
class PcConnectScannerPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing sheets")
    Q_PROPERTY(QrScannerRouteLifecycle *lifecycle READ lifecycle CONSTANT FINAL)
    Q_PROPERTY(bool acceptsWrittenTest READ acceptsWrittenTest CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString manualEntryLabel READ manualEntryLabel NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString rejectionText READ rejectionText NOTIFY textsChanged FINAL)
    Q_PROPERTY(QStringList guideLines READ guideLines NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString guideHeadline READ guideHeadline NOTIFY textsChanged FINAL)

public:
    // Asks for the typed address over the paused camera.
    using AddressEntry = std::function<QCoro::Task<std::optional<PcScanResult>>(PcScanAccept, std::optional<QString>)>;

    PcConnectScannerPage(PcScanAccept accept, std::optional<QString> initialAddress,
                         QrScannerRouteLifecycle *lifecycle, AddressEntry addressEntry, QObject *parent = nullptr);

    QrScannerRouteLifecycle *lifecycle() const { return m_lifecycle; }
    bool acceptsWrittenTest() const { return m_accept == PcScanAccept::interviewAndWrittenTest; }
    QString title() const;
    QString manualEntryLabel() const;
    QString rejectionText() const;
    std::optional<PcScanRejection> rejection() const { return m_rejection; }
    QStringList guideLines() const;
    QString guideHeadline() const;
    int rejectionChanges() const { return m_rejectionChanges; }

    Q_INVOKABLE QRectF scanWindow(qreal width, qreal height, qreal topInset) const
    {
        return pcScannerScanWindow({width, height}, topInset);
    }
    Q_INVOKABLE void openManualEntry();
    void handleDetected(const QString &text);

signals:
    void rejectionChanged();
    // The rejection or the language changed: the texts read anew.
    void textsChanged();
    // The scanner's route closes (its result is with the lifecycle's finished()).
    void done();

private:
    PcScanAccept m_accept;
    std::optional<QString> m_initialAddress;
    QrScannerRouteLifecycle *m_lifecycle;
    AddressEntry m_addressEntry;
    std::optional<PcScanRejection> m_rejection;
    int m_rejectionChanges = 0;
};

// The help sheet for a user without the desktop program: the download address, its copy
// with a 2-second confirmation, and the account line.
class DesktopAppHelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing sheets")
    Q_PROPERTY(QString downloadUrl READ downloadUrl CONSTANT FINAL)
    Q_PROPERTY(QString shownAddress READ shownAddress CONSTANT FINAL)
    Q_PROPERTY(QString accountLine READ accountLine CONSTANT FINAL)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged FINAL)
public:
    static constexpr qint64 kCopiedMs = 2'000;
    DesktopAppHelpModel(QString downloadUrl, std::optional<QString> maskedPhone, Clock *clock, QObject *parent = nullptr);
    QString downloadUrl() const { return m_url; }
    // Host and path, no scheme.
    QString shownAddress() const;
    QString accountLine() const;
    bool copied() const { return m_copied; }
    // Puts the address on the clipboard and shows "copied" for 2 seconds (restarted by a new copy).
    Q_INVOKABLE void copyLink();
    // No share sheet on this platform: the address is copied instead.
    Q_INVOKABLE void shareLink() { copyLink(); }
signals:
    void copiedChanged();
private:
    QString m_url;
    std::optional<QString> m_maskedPhone;
    QPointer<Clock> m_clock;
    bool m_copied = false;
    class ClockTimer *m_timer = nullptr;
};

// The pairing sheets and the scanner for the home's phone layout: an awaitable service with
// one host (PcPairingHost.qml), which shows each request and answers it.
class PcPairingSheets : public QObject, public PcPairingScreens {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the phone build")
public:
    struct Platform {
        std::shared_ptr<WrittenTestCameraGateway> gateway;
        QrScannerRouteLifecycle::ControllerFactory createController;
        AppLifecycle *lifecycle = nullptr;
        Clock *clock = nullptr;
        QString downloadUrl;
    };
    explicit PcPairingSheets(Platform platform, QObject *parent = nullptr);

    QCoro::Task<std::optional<PcScanResult>> showScanner(PcScanAccept accept, std::optional<QString> prefill) override;
    QCoro::Task<std::optional<PcScanResult>> showAddressEntry(PcScanAccept accept,
                                                              std::optional<QString> prefill) override;
    QCoro::Task<std::optional<PcConnectFailureAction>> showConnectFailure(QString address) override;
    QCoro::Task<> showDesktopAppNotInstalled(std::optional<QString> maskedPhone) override;

    Q_INVOKABLE void registerHost(QObject *host) { m_host = host; }
    // The host's answers. 0 rescan, 1 manual entry, -1 dismissed.
    Q_INVOKABLE void answerConnectFailure(int action);
    // A sheet or the scanner has closed, however it closed: a wait still open ends without a
    // result, and the model goes.
    Q_INVOKABLE void dismissed(QObject *model);

signals:
    void scannerRequested(PcConnectScannerPage *page);
    void addressEntryRequested(PcAddressEntryModel *entry);
    void connectFailureRequested(const QString &address);
    void desktopAppHelpRequested(DesktopAppHelpModel *help);

private:
    void retire(QObject *model);
    void dropRetired();

    Platform m_platform;
    QList<QPointer<QObject>> m_retired;
    QPointer<QObject> m_host;
    std::shared_ptr<Completion> m_failureAnswered;
    std::optional<PcConnectFailureAction> m_failureAction;
    QHash<QObject *, std::shared_ptr<Completion>> m_open;
};
