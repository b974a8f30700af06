#pragma once

#include "ui/written_test/view_models/written_test_copilot_view_model.h"

#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ClockTimer;
class NotificationManager;
class QQuickItem;
class ScreenAwake;

// The written-test screen's own rules over a session it does not own: the title, the balance
// check every 15 seconds with one warning at 150 points or less, each new screenshot taken
// (cropped when asked) one at a time, the session's errors shown once each, and the guarded exit.
class WrittenTestScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(WrittenTestCopilotViewModel *session READ session CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged FINAL)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged FINAL)

public:
    static constexpr qint64 kBalanceCheckMs = 15'000;
    static constexpr qint64 kLowBalance = 150;
    static constexpr int kNoticeSeconds = 5;

    // Crops a screenshot: a PNG data URI, none when the user cancels, or an Error.
    using Crop = std::function<QCoro::Task<Result<std::optional<QString>>>(QString)>;

    struct Services {
        NotificationManager *notifications = nullptr; // optional
        Clock *clock = nullptr;                       // the system clock when absent
        bool keepAwake = false;                       // the screen stays on while the page lives
        Crop crop;                                    // the interactive cropper when empty (see setCropHost)
    };

    WrittenTestScreenModel(WrittenTestCopilotViewModel *session, Services services, QObject *parent = nullptr);
    ~WrittenTestScreenModel() override;

    WrittenTestCopilotViewModel *session() const { return m_session; }
    QString title() const;
    bool processing() const { return m_processing; }
    bool exitDialogOpen() const { return m_exitDialogOpen; }
    bool warningShown() const { return m_warningShown; }

    // The item the interactive cropper opens over.
    Q_INVOKABLE void setCropHost(QQuickItem *host);
    Q_INVOKABLE void takeScreenshot();
    // Back button and back gesture.
    Q_INVOKABLE void requestExit();
    Q_INVOKABLE void answerExit(bool exit);
    Q_INVOKABLE void copyAnswer(const QString &markdown);
    Q_INVOKABLE void copyText(const QString &text);

    QCoro::Task<> checkBalance();

signals:
    void titleChanged();
    void processingChanged();
    void exitDialogOpenChanged();
    void exitConfirmationRequested();
    // The page leaves (pops without a value).
    void leaveRequested();

private:
    void onSessionChanged();
    QCoro::Task<> checkForNewScreenshot();
    void checkForNewErrors();
    void showErrorMessage(int code, const QString &message, const std::optional<QString> &relayCode);
    void showLowBalanceWarning(bool withIcon);
    void notice(const QString &title, const QString &message, int tone, const QString &icon = {});
    void setProcessing(bool processing);
    QCoro::Task<> leaveAfterDisconnect();

    QPointer<WrittenTestCopilotViewModel> m_session;
    Services m_services;
    Clock *m_clock;
    ClockTimer *m_balanceTimer = nullptr;
    bool m_warningShown = false;
    bool m_processing = false;
    bool m_exitDialogOpen = false;
    ScreenAwake *m_screenAwake = nullptr;
};

// A question image as the page draws it: a data URI, or bare Base64 (the second comma piece
// when there is a comma) taken as PNG. A text that does not decode gives the failure instead.
class WrittenQuestionImageSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed FINAL)
    Q_PROPERTY(QUrl source READ source NOTIFY changed FINAL)
    Q_PROPERTY(QString failure READ failure NOTIFY changed FINAL)
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString &text);
    QUrl source() const { return m_source; }
    QString failure() const { return m_failure; }
signals:
    void changed();
private:
    QString m_text;
    QUrl m_source;
    QString m_failure;
};
