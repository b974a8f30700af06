#pragma once

#include "ui/core/models/row_list_model.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppAnalyticsService;
class AppRouter;
class Completion;
class MockInterviewAudioEngineFactory;

// One topic the trial will focus on: its number (1 to 3) and title.
struct OnboardingReadyTopic {
    int number = 0;
    QString title;
    bool operator==(const OnboardingReadyTopic &) const = default;
};

// The ready page's own state, one per page: the microphone check with a fresh engine client,
// the trial's preparation through the flow, the live mock interview pushed on the router and
// its end handed back to the flow, and the two ways out by skipping (a computer without echo
// cancellation, an account whose trial is used). The page asks for its end dialog through
// endDialogRequested and answers with endDialogClosed.
class OnboardingReadyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding page")
    Q_PROPERTY(QString jobLine READ jobLine NOTIFY changed FINAL)
    // The first three topics of the prepared plan; the card shows only when there are any.
    Q_PROPERTY(RowListModel *topics READ topics CONSTANT FINAL)
    // Shown above the start button: the microphone's problem, else the flow's trial problem.
    Q_PROPERTY(QString problem READ problem NOTIFY changed FINAL)
    // The microphone was refused: the way to the system's settings is offered.
    Q_PROPERTY(bool offersSettings READ offersSettings NOTIFY changed FINAL)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed FINAL)
    // A start runs, or the flow prepares the trial: the button shows its spinner.
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *start READ startCommand CONSTANT FINAL)
public:
    // Its names go to analytics.
    enum class MicResult { granted, denied, unsupported, error };
    static QString nameOf(MicResult result);

    struct Services {
        MockInterviewAudioEngineFactory *engines = nullptr;
        AppAnalyticsService *analytics = nullptr; // optional
        QPointer<AppRouter> router;
    };
    // The screen's way out by skipping, with the reason.
    using Skip = std::function<QCoro::Task<>(QString reason)>;

    OnboardingReadyModel(OnboardingFlowViewModel *flow, Services services, Skip onSkip, QObject *parent = nullptr);
    ~OnboardingReadyModel() override;

    QString jobLine() const;
    RowListModel *topics() const { return m_topics; }
    QString problem() const;
    bool offersSettings() const { return m_micResult == MicResult::denied; }
    QString startLabel() const;
    bool loading() const;
    CommandBase *startCommand() const { return m_start; }
    bool busy() const { return m_busy; }
    std::optional<MicResult> micResult() const { return m_micResult; }
    const QList<OnboardingReadyTopic> &topicRows() const;

    Q_INVOKABLE void openSettings();
    // The end dialog was closed.
    Q_INVOKABLE void endDialogClosed();
    // The page has gone: whatever still runs stops at its next step.
    Q_INVOKABLE void dispose();

    QCoro::Task<> _start();
    QCoro::Task<MicResult> _checkMicrophone();

signals:
    void changed();
    void endDialogRequested(const QString &title, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool gone(const QPointer<OnboardingReadyModel> &self) const { return !self || m_disposed; }
    void refresh();
    void setBusy(bool busy);
    QCoro::Task<> _showEndDialog(QString text, QString title);
    QCoro::Task<> _runStart();
    QCoro::Task<> _openLive(OnboardingMockLaunch launch);

    QPointer<OnboardingFlowViewModel> m_flow;
    Services m_services;
    Skip m_onSkip;
    RowList<OnboardingReadyTopic> *m_topics;
    Command0<void> *m_start;
    bool m_busy = false;
    bool m_disposed = false;
    std::optional<MicResult> m_micResult;
    // What the live screen reported of the trial's end; none when it was left before the end.
    std::optional<QString> m_endReason;
    std::shared_ptr<Completion> m_dialogClosed;
};
