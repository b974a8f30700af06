#pragma once

#include "domain/models/resume/thread.h"
#include "routing/route_leave_check.h"
#include "ui/core/models/row_list_model.h"
#include "ui/resume/view_models/resume_document_editor.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_history_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_workspace.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppLifecycle;
class InterviewRepository;
class NotificationManager;
class PaywallService;

// A resume the detail can switch to.
struct ResumeSwitchRow {
    QString resumeId;
    QString title;
    bool current = false;
    bool operator==(const ResumeSwitchRow &) const = default;
};

// One resume's detail, a full page on narrow windows and a sheet at the right on wide ones:
// the resume's content (edited through the save queue) and its analysis. Closing, switching
// to another resume, starting an interview with it and any navigation that would take the
// page away each wait for the save gate, one at a time; a refused gate keeps the detail as it
// was, with the edit still queued. A resume whose edit has not reached the service yet shows
// that edit, not the service's copy.
class ResumeDetailViewModel : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(bool loaded READ loaded NOTIFY threadChanged FINAL)
    Q_PROPERTY(QString threadId READ threadId NOTIFY threadChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY threadChanged FINAL)
    Q_PROPERTY(QString updatedAtText READ updatedAtText NOTIFY threadChanged FINAL)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY threadChanged FINAL)
    Q_PROPERTY(ResumeDocumentEditor *editor READ editor NOTIFY threadChanged FINAL)
    // The shown resume's analysis and its tab; null until the resume is shown or without a
    // way to make one.
    Q_PROPERTY(ResumeAnalysisViewModel *analysis READ analysis NOTIFY threadChanged FINAL)
    Q_PROPERTY(ResumeAnalysisWorkspaceModel *analysisWorkspace READ analysisWorkspace NOTIFY threadChanged FINAL)
    Q_PROPERTY(ResumeViewModel *resumeViewModel READ resumeViewModel CONSTANT FINAL)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged FINAL)
    Q_PROPERTY(QString analysisStatusLabel READ analysisStatusLabel NOTIFY analysisChanged FINAL)
    Q_PROPERTY(bool starting READ starting NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool closing READ closing NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool switching READ switching NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool allowPop READ allowPop NOTIFY busyChanged FINAL)
    // Rows: resumeId, title, current.
    Q_PROPERTY(RowListModel *resumes READ resumeRows CONSTANT FINAL)
    Q_PROPERTY(bool canSwitch READ canSwitch NOTIFY threadChanged FINAL)
    // Each waits for the save gate first; a second start while one runs does nothing.
    Q_PROPERTY(CommandBase *close READ closeCommand CONSTANT FINAL)
    // Argument: the resume id.
    Q_PROPERTY(CommandBase *switchResume READ switchResumeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *startInterview READ startInterviewCommand CONSTANT FINAL)
public:
    // The tabs of the workspace.
    enum WorkspaceTab { Content, Analysis };
    Q_ENUM(WorkspaceTab)

    // Makes the analysis of a shown resume, its edits saved through `resumes`.
    using AnalysisFactory = std::function<ResumeAnalysisViewModel *(const QString &resumeId, ResumeViewModel *resumes)>;

    struct Options {
        std::optional<Thread> thread; // none: load `resumeId`
        QString resumeId;
        QList<Thread> resumes;
        int initialTab = Content;
        std::optional<int> initialTopicIndex;
        AppLifecycle *lifecycle = nullptr; // none: the analysis polls whatever the app's state
        ResumeSaveQueue *saves = nullptr;     // where its own ResumeViewModel saves; none: a queue of its own
        AnalysisFactory analysisFactory;      // none: the resume has no analysis tab content
        PaywallService *paywall = nullptr;    // where the analysis tops up points
    };
    // `resumeViewModel` none: the detail makes one of its own.
    ResumeDetailViewModel(ResumeViewModel *resumeViewModel, Options options, InterviewRepository *repository,
                          QObject *parent = nullptr);
    ~ResumeDetailViewModel() override;
    // Where failed loads are reported; none in tests that do not look.
    void setNotifications(NotificationManager *notifications);

    // The sheet's width at the right of a wide window: 62 per cent, within 720 to 900.
    Q_INVOKABLE static double sheetWidth(double windowWidth);

    bool loaded() const { return m_thread.has_value(); }
    QString threadId() const { return m_thread ? m_thread->id : QString(); }
    QString title() const { return m_thread ? m_thread->title : QString(); }
    QString updatedAtText() const;
    bool hasResume() const { return m_thread && m_thread->resume; }
    ResumeDocumentEditor *editor() const { return m_editor; }
    ResumeAnalysisViewModel *analysis() const { return m_analysis; }
    ResumeAnalysisWorkspaceModel *analysisWorkspace() const { return m_workspace; }
    ResumeViewModel *resumeViewModel() const { return m_resumeViewModel; }
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QString analysisStatusLabel() const;
    std::optional<int> topicIndex() const { return m_topicIndex; }
    bool starting() const { return m_starting; }
    bool closing() const { return m_closing; }
    bool switching() const { return m_switching; }
    bool allowPop() const { return m_allowPop; }
    RowList<ResumeSwitchRow> *resumeRows() const { return m_resumeRows; }
    bool canSwitch() const { return m_resumes.size() > 1; }

    Command0<void> *closeCommand() const { return m_close; }
    Command1<void, QString> *switchResumeCommand() const { return m_switchResume; }
    Command0<void> *startInterviewCommand() const { return m_startInterview; }
    // What the analysis history's route takes: this detail's analysis.
    Q_INVOKABLE QVariant historyExtra() const;
    // The analysis history closed: show the analysis.
    Q_INVOKABLE void historyClosed() { setSelectedTab(Analysis); }
    // The app came to the front (true) or left it.
    void applicationActive(bool active);

    QCoro::Task<> closeTask();
    QCoro::Task<> switchTask(QString resumeId);
    QCoro::Task<> startTask();
    // A navigation elsewhere: the save gate, as closing runs it; false keeps the detail.
    QCoro::Task<bool> mayLeave() override;

signals:
    void threadChanged();
    void selectedTabChanged();
    void analysisChanged();
    void busyChanged();
    // The gate let the detail go: the screen pops it after this frame.
    void closeRequested();
    // A load of the resume by id failed: the error toast, then the screen leaves.
    void loadFailed();
    void switchFailed();
    // The resume goes to the next interview on the home screen.
    void interviewStarted(const QString &resumeId);

private:
    QCoro::Task<> loadById(QString resumeId);
    // The save gate of the shown resume, with the detail marked closing meanwhile; false
    // when it refused or a close or switch is already under way.
    QCoro::Task<bool> passSaveGate();
    void show(const Thread &thread);
    void showError();
    void setBusy(bool *flag, bool value);
    void syncResumeRows();

    QPointer<ResumeViewModel> m_resumeViewModel;
    AnalysisFactory m_analysisFactory;
    QPointer<PaywallService> m_paywall;
    QPointer<NotificationManager> m_notifications;
    std::optional<Thread> m_thread;
    QList<Thread> m_resumes;
    ResumeDocumentEditor *m_editor = nullptr;
    ResumeAnalysisViewModel *m_analysis = nullptr;
    ResumeAnalysisWorkspaceModel *m_workspace = nullptr;
    RowList<ResumeSwitchRow> *m_resumeRows;
    Command0<void> *m_close;
    Command1<void, QString> *m_switchResume;
    Command0<void> *m_startInterview;
    int m_selectedTab;
    std::optional<int> m_topicIndex;
    bool m_starting = false;
    bool m_closing = false;
    bool m_switching = false;
    bool m_allowPop = false;
};

Q_DECLARE_METATYPE(Thread)
