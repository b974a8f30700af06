#pragma once

#include "ui/onboarding/view_models/onboarding_analysis_model.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "ui/onboarding/view_models/onboarding_ready_model.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppAnalyticsService;
class AppRouter;
class MockInterviewAudioEngineFactory;
Q_MOC_INCLUDE("ui/onboarding/view_models/onboarding_target_job_model.h")

class JdClipboardReader;
class NotificationManager;
class OnboardingTargetJobModel;
class PaywallService;

// A dropped or picked resume file, checked by the one resume file check: an error text for
// the user, or nothing once onImport has taken the file. Only the first item counts.
QCoro::Task<std::optional<QString>> importDroppedResume(QList<QFileInfo> items,
                                                        std::function<QCoro::Task<>(QString path, QString name)> onImport);

// The onboarding screen's own state around its flow view model, which it owns: the top
// bar, the skip confirmation, leaving through the paywall once the flow is finished or
// skipped, and the import page's file pick and drop.
class OnboardingPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding route")
    Q_PROPERTY(OnboardingFlowViewModel *flow READ flow CONSTANT FINAL)
    // Loading, or settling a trial's end: a spinner instead of the page.
    Q_PROPERTY(bool busy READ busy NOTIFY changed FINAL)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed FINAL)
    Q_PROPERTY(bool showSkip READ showSkip NOTIFY changed FINAL)
    // How many of the three progress pills are filled.
    Q_PROPERTY(int progressCount READ progressCount NOTIFY changed FINAL)
    // A file pick or drop is being handled.
    Q_PROPERTY(bool importBusy READ importBusy NOTIFY changed FINAL)
    // Where the pickers of its pages open.
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT FINAL)
public:
    struct Services {
        PaywallService *paywall = nullptr;
        NotificationManager *notifications = nullptr;
        // The ready page's microphone check and its report.
        MockInterviewAudioEngineFactory *engines = nullptr;
        AppAnalyticsService *analytics = nullptr; // optional
        JdClipboardReader *clipboard = nullptr;  // the target job page's; default the system's
        std::function<QString()> languageCode;   // "zh" or "en"
    };

    OnboardingPage(OnboardingFlowViewModel *flow, Services services, QObject *parent = nullptr);
    ~OnboardingPage() override;

    OnboardingFlowViewModel *flow() const { return m_flow; }
    bool busy() const;
    bool showBack() const;
    bool showSkip() const;
    int progressCount() const;
    bool importBusy() const { return m_importBusy; }
    static QUrl pickerFolder();

    // Starts the flow; the screen calls it once it shows.
    Q_INVOKABLE void open();
    // The skip button, and the system back on most steps: asks first.
    Q_INVOKABLE void confirmSkip();
    // The confirmation's answer.
    Q_INVOKABLE void answerSkip(bool skip);
    // A back gesture or key that popped nothing.
    Q_INVOKABLE void systemBack();
    // The import page: the button opens the picker once; the picker's answer, or a drop.
    Q_INVOKABLE void pickResume();
    Q_INVOKABLE void resumePicked(const QUrl &file);
    Q_INVOKABLE void pickCancelled();
    Q_INVOKABLE void dropResume(const QList<QUrl> &files);
    // A step page with state of its own gets a model made for each showing; the screen drops
    // the previous one whenever the step's page changes.
    Q_INVOKABLE void dropStepModel();
    Q_INVOKABLE OnboardingTargetJobModel *newTargetJobModel();
    Q_INVOKABLE OnboardingAnalysisModel *newAnalysisModel();
    // The ready page's pushes the trial's live route on the router.
    Q_INVOKABLE OnboardingReadyModel *newReadyModel(AppRouter *router);

    // Skips with the reason (also the ready page's way out); leaves when it was accepted.
    QCoro::Task<> endWithSkip(QString reason);

signals:
    void changed();
    void skipConfirmationRequested();
    void filePickRequested();
    // Leave the onboarding: pop it, or go home when nothing is below it.
    void leaveRequested();

private:
    void finishOnceOver();
    QCoro::Task<> _complete();
    QCoro::Task<> _leave(QString source);
    QCoro::Task<> _importFile(QList<QFileInfo> items, const char *what);
    void showError(const QString &message);
    void setImportBusy(bool busy);
    template <typename Model>
    Model *adoptStepModel(Model *model);

    OnboardingFlowViewModel *m_flow;
    Services m_services;
    bool m_completing = false;
    bool m_leaving = false;
    bool m_importBusy = false;
    QPointer<QObject> m_stepModel;
};
