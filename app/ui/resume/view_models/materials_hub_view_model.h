#pragma once

#include "ui/purchase/resume_import_payment_choice.h"

#include "data/repositories/resume/resume_import_coordinator.h"
#include "domain/models/user/user_profile.h"
#include "ui/knowledge_base/view_models/materials_knowledge_base_card_model.h"
#include "ui/resume/view_models/resume_import_strip_model.h"
#include "ui/resume/view_models/materials_jd_attempts_view_model.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMaterialsHub)

class AppLifecycle;
class AppRouter;
class Clock;
class ClockTimer;
class InterviewRepository;
class JdAnalysisRepository;
class NotificationManager;
class PaywallService;
class ResumeAnalysisChanges;
class ResumeAnalysisRepository;
class ResumeChanges;
class UserRepository;

// The materials tab: the first resumes with their analysis status, renaming, deleting and
// creating them, and the resume imports: picking a file, the free or paid start, the
// import screen, presenting the imported resume, and the status strip whose finished
// imports are acknowledged once the user has seen them. Lives as long as its page.
class MaterialsHubViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(ResumeViewModel *resumes READ resumes CONSTANT FINAL)
    Q_PROPERTY(MaterialsJdAttemptsViewModel *jdAttempts READ jdAttempts CONSTANT FINAL)
    Q_PROPERTY(ResumeImportStripModel *imports READ imports CONSTANT FINAL)
    Q_PROPERTY(MaterialsKnowledgeBaseCardModel *knowledgeCard READ knowledgeCard CONSTANT FINAL)
    Q_PROPERTY(bool hasImports READ hasImports NOTIFY changed FINAL)
    Q_PROPERTY(int shownResumeCount READ shownResumeCount NOTIFY changed FINAL)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool showsSeeAll READ showsSeeAll NOTIFY changed FINAL)
    Q_PROPERTY(QString seeAllLabel READ seeAllLabel NOTIFY changed FINAL)
    // The analysis state of every listed resume; each row's status control reads it.
    Q_PROPERTY(ResumeAnalysisSummaryCoordinator *summaries READ summaries CONSTANT FINAL)
    Q_PROPERTY(QString questionBankUrl READ questionBankUrl CONSTANT FINAL)
    // Where the file dialog opens: the user's documents, else the home folder.
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT FINAL)
    // Argument {resumeId, title}; renameFinished(ok) follows each run.
    Q_PROPERTY(CommandBase *rename READ renameCommand CONSTANT FINAL)
    // Argument: the resume id; deleteFinished(ok) follows each run.
    Q_PROPERTY(CommandBase *deleteResume READ deleteResumeCommand CONSTANT FINAL)
    // Pull to refresh: the resumes and their analysis states.
    Q_PROPERTY(CommandBase *refresh READ refreshCommand CONSTANT FINAL)
public:
    static constexpr int kShownResumes = 3;
    static constexpr int kShownImports = 3;
    static constexpr qint64 kAcknowledgeRetryMs = 2000;

    struct Services {
        ResumeImportCoordinator *imports = nullptr;
        UserRepository *users = nullptr;
        NotificationManager *notifications = nullptr;
        InterviewRepository *interviews = nullptr;
        ResumeAnalysisRepository *analysis = nullptr;
        ResumeAnalysisChanges *analysisChanges = nullptr; // none: only this list's own reads
        ResumeChanges *resumeChanges = nullptr;           // none: the hub reloads after its own writes
        Clock *clock = nullptr;
        PaywallService *paywall = nullptr; // none: a top-up buys nothing
        ResumeSaveQueue *resumeSaves = nullptr; // none: the list keeps a save queue of its own
        JdAnalysisRepository *jdAnalyses = nullptr; // none: the JD section reads nothing
        AppLifecycle *lifecycle = nullptr;          // none: the JD section polls as if in front
        QString questionBankUrl;
        // The knowledge-base card's pair, made for this page and taken over with it.
        KnowledgeBaseViewModel *knowledgeBase = nullptr;
        KnowledgeImportViewModel *knowledgeImport = nullptr;
    };
    explicit MaterialsHubViewModel(Services services, QObject *parent = nullptr);
    ~MaterialsHubViewModel() override;

    ResumeViewModel *resumes() const { return m_resumes; }
    MaterialsJdAttemptsViewModel *jdAttempts() const { return m_jdAttempts; }
    ResumeImportStripModel *imports() const { return m_strip; }
    MaterialsKnowledgeBaseCardModel *knowledgeCard() const { return m_knowledgeCard; }
    ResumeAnalysisSummaryCoordinator *summaries() const { return m_summaries; }
    bool hasImports() const { return m_strip->rowCount() > 0; }
    int shownResumeCount() const;
    QString countLabel() const;
    bool showsSeeAll() const;
    QString seeAllLabel() const;
    QString questionBankUrl() const { return m_services.questionBankUrl; }

    // The up to three imports of the strip: unfinished first, then newest job first.
    static QList<ResumeImportSession> visibleImportSessions(QList<ResumeImportSession> sessions);

    // The row texts.
    Q_INVOKABLE QString updatedLabel(const QDateTime &updatedAt) const;

    // The page's router: imports, details and the all-resumes page are pushed on it, and
    // acknowledgements wait while another page is above this one.
    Q_INVOKABLE void setRouter(AppRouter *router);
    // "See all": the full resume list, which works through this hub.
    Q_INVOKABLE void openAllResumes();

    // The page shows again (its tab came back, or a page above it went): finished imports
    // on screen can now be acknowledged, and imports the service could not list are asked
    // for again.
    Q_INVOKABLE void pageShown();

    // "Import resume": reopens a running import, or asks for a file (filePickRequested).
    Q_INVOKABLE void uploadResume();
    // The file the user picked; nothing picked: an empty URL.
    Q_INVOKABLE void chooseFile(const QUrl &file);
    static QUrl pickerFolder();
    // The payment dialog's choice: pay with points, or top up first (the paywall).
    Q_INVOKABLE void answerPayment(ResumeImportPaymentChoice::Choice choice);
    // The payment dialog was cancelled or dismissed: the file is forgotten.
    Q_INVOKABLE void cancelPayment();
    // A row of the status strip.
    Q_INVOKABLE void openImport(const QString &requestId);
    Q_INVOKABLE void dismissImport(const QString &requestId);

    // Opens a resume's detail at its content or analysis tab.
    Q_INVOKABLE void openResume(const QString &resumeId, bool analysisTab = false);
    Q_INVOKABLE void createBlankResume();
    Command1<void, ResumeTitleChange> *renameCommand() const { return m_rename; }
    Command1<void, QString> *deleteResumeCommand() const { return m_delete; }
    Command0<void> *refreshCommand() const { return m_refresh; }

    // Where the detail of a resume opens.
    static QString detailLocation(const QString &resumeId, bool analysisTab);

signals:
    void changed();
    void filePickRequested();
    void paymentRequested(qint64 balance, qint64 price);
    void renameFinished(bool ok);
    void deleteFinished(bool ok);

private:
    QCoro::Task<> _uploadResume();
    QCoro::Task<> _startResumeImport(QString filePath);
    QCoro::Task<> _confirmPaidImport(QString filePath, UserProfile profile);
    QCoro::Task<> _topUp(QString filePath);
    QCoro::Task<> _afterTopUp(bool purchased, QString filePath);
    QCoro::Task<> _openImportAndPresent(QString requestId, std::optional<QString> filePath);
    QCoro::Task<> _presentImportedResume(QString requestId, QString resumeId);
    QCoro::Task<> _acknowledgeVisibleImportTerminal(QString requestId);
    QCoro::Task<> _openResume(QString resumeId, bool analysisTab);
    QCoro::Task<Result<void>> _rename(ResumeTitleChange change);
    QCoro::Task<Result<void>> _delete(QString resumeId);
    QCoro::Task<> _createBlank();
    QCoro::Task<Result<void>> _refreshAll();

    void _handleResumeImportsChanged();
    void _reloadAfterWrite();
    void _acknowledgeVisibleImportTerminals();
    void _endPresenting(const QString &requestId);
    void _syncAnalysisResumeIds();
    bool _isTopmost() const;
    void _showPriceError();

    Services m_services;
    QPointer<AppRouter> m_router;
    ResumeViewModel *m_resumes;
    MaterialsJdAttemptsViewModel *m_jdAttempts;
    ResumeAnalysisSummaryCoordinator *m_summaries;
    ResumeImportStripModel *m_strip;
    MaterialsKnowledgeBaseCardModel *m_knowledgeCard;
    ClockTimer *m_retry;
    Command1<void, ResumeTitleChange> *m_rename;
    Command1<void, QString> *m_delete;
    Command0<void> *m_refresh;

    QSet<QString> m_reloadedIds;
    QSet<QString> m_acknowledgedIds;
    QSet<QString> m_inFlightIds;
    // Imports whose screen or imported resume this hub has on top of it.
    QSet<QString> m_presentingIds;
    bool m_checkPending = false;
    std::optional<QSet<QString>> m_analysisIds;
    QString m_paymentFile;
    qint64 m_paymentPrice = 0;
};
