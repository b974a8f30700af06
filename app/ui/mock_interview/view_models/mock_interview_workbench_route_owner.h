#pragma once

#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppLifecycle;
class AppRouter;

// The "/mock-interview" page: owns the workbench for as long as the route lives, loads it,
// preselects the JD analysis the caller named, follows the app's foreground, and turns the
// screen's requests into routes (the create page, the materials, the JD analysis and the live
// interview, after which the plans are read again).
class MockInterviewWorkbenchRouteOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    Q_PROPERTY(MockInterviewWorkbenchViewModel *workbench READ workbench CONSTANT FINAL)
    // Argument: the plan's attempt id. Prepares the session and opens the live page.
    Q_PROPERTY(CommandBase *openPlan READ openPlanCommand CONSTANT FINAL)
public:
    MockInterviewWorkbenchRouteOwner(MockInterviewWorkbenchViewModel *workbench, std::optional<qint64> jdAttempt,
                                     AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);
    ~MockInterviewWorkbenchRouteOwner() override;

    MockInterviewWorkbenchViewModel *workbench() const { return m_workbench; }
    Command1<void, qint64> *openPlanCommand() const { return m_openPlan; }

    // Loads, then preselects; the page calls it once it is shown (later calls do nothing).
    QCoro::Task<> start();
    // The page's router: the create page, the live page and the other features open on it.
    Q_INVOKABLE void setRouter(AppRouter *router);
    // The page is made (again, when its tab comes back): the first time it loads, later it
    // reads again as pageShown does.
    Q_INVOKABLE void pageMade();
    // The page shows again after a page above it has gone: its analyses are read again, and
    // whatever failed to read (the workbench's readAgain).
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void openCreate();
    Q_INVOKABLE void openResumes();
    Q_INVOKABLE void openJdAnalysis();
    QCoro::Task<> openSession(qint64 planId);

private:
    void onLifecycle(Qt::ApplicationState state);

    MockInterviewWorkbenchViewModel *m_workbench;
    std::optional<qint64> m_jdAttempt;
    QPointer<AppLifecycle> m_lifecycle;
    QPointer<AppRouter> m_router;
    Command1<void, qint64> *m_openPlan;
    bool m_started = false;
};

// What a create page or the create dialog watches of the workbench to close itself: once it
// has seen a generation, a plan that became ready asks for one close (closeDue, on the next
// turn of the event loop), at most once per plan. The create route's page object; the dialog
// makes its own.
class MockInterviewCreatePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MockInterviewWorkbenchViewModel *workbench READ workbench WRITE setWorkbench NOTIFY workbenchChanged FINAL)
public:
    explicit MockInterviewCreatePage(QObject *parent = nullptr) : QObject(parent) {}
    explicit MockInterviewCreatePage(MockInterviewWorkbenchViewModel *workbench, QObject *parent = nullptr);

    MockInterviewWorkbenchViewModel *workbench() const { return m_workbench; }
    void setWorkbench(MockInterviewWorkbenchViewModel *workbench);
    bool sawGeneration() const { return m_sawGeneration; }

signals:
    void workbenchChanged();
    void closeDue(qint64 planId);

private:
    void onChanged();

    QPointer<MockInterviewWorkbenchViewModel> m_workbench;
    QMetaObject::Connection m_connection;
    bool m_sawGeneration = false;
    std::optional<qint64> m_closedPlanId;
    bool m_closeScheduled = false;
};
