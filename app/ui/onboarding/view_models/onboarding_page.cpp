/*
 * Drives the onboarding page on top of a flow object that holds the current step. Signals from the
 * flow are passed on as the page's own change signal, and they also trigger the finish once the
 * last step is reached. Finishing and skipping meet in one leave routine, which shows the paywall
 * if there is one and then asks to be closed. Picked and dropped resumes share one import path
 * guarded by a busy flag. Since the page can be destroyed while a coroutine is suspended, the
 * coroutines hold a QPointer to it and test that after waiting.
 */
#include "onboarding_page.h"

#include "data/repositories/resume/resume_import_file_check.h"
#include "routing/app_router.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/onboarding/view_models/onboarding_analysis_model.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/onboarding/view_models/onboarding_target_job_model.h"
#include "ui/purchase/paywall_service.h"
#include "utils/detach.h"

#include <QJSEngine>

// Returns a message to show, or nullopt both after an import and for an empty list. Only the first
// item counts: dropping a.pdf and b.pdf imports a.pdf. Exceptions from onImport pass through to
// the caller.
QCoro::Task<std::optional<QString>> importDroppedResume(QList<QFileInfo> items,
                                                        std::function<QCoro::Task<>(QString path, QString name)> onImport)
{
    if (items.isEmpty())
        co_return std::nullopt;
    const QFileInfo file = items.first();
    switch (checkResumeImportFile(file)) {
    case ResumeImportFileProblem::notAFile:
    case ResumeImportFileProblem::wrongFormat:
        co_return OnboardingPage::tr("Only PDF or Word resumes are supported");
    case ResumeImportFileProblem::tooLarge:
        co_return OnboardingPage::tr("The resume must be 8MB or smaller. Please compress it and try again");
    case ResumeImportFileProblem::empty:
        co_return OnboardingPage::tr("Couldn't read the file. Please try another resume");
    case ResumeImportFileProblem::none:
        break;
    }
    co_await onImport(file.absoluteFilePath(), file.fileName());
    co_return std::nullopt;
}

OnboardingPage::OnboardingPage(OnboardingFlowViewModel *flow, Services services, QObject *parent)
    : QObject(parent), m_flow(flow), m_services(services)
{
    // As a child of the page, the flow is deleted by the QObject base destructor, so it is still
    // alive in the destructor body below.
    m_flow->setParent(this);
    connect(m_flow, &OnboardingFlowViewModel::changed, this, &OnboardingPage::changed);
    connect(m_flow, &OnboardingFlowViewModel::changed, this, &OnboardingPage::finishOnceOver);
}

OnboardingPage::~OnboardingPage()
{
    // Disconnect first, so that a change signal sent during dispose cannot reach a page that is
    // being torn down.
    disconnect(m_flow, nullptr, this, nullptr);
    m_flow->dispose();
}

bool OnboardingPage::busy() const
{
    return m_flow->loading() || m_flow->closingMock();
}

bool OnboardingPage::showBack() const
{
    return !busy() && m_flow->step() == OnboardingStep::ready;
}

bool OnboardingPage::showSkip() const
{
    return !busy() && m_flow->step() != OnboardingStep::finished;
}

int OnboardingPage::progressCount() const
{
    // Target job and analysis share position 2, so moving between them leaves the progress
    // unchanged. Ready and finished both give 3.
    switch (m_flow->step()) {
    case OnboardingStep::importResume:
        return 1;
    case OnboardingStep::targetJob:
    case OnboardingStep::analysis:
        return 2;
    default:
        return 3;
    }
}

void OnboardingPage::open()
{
    detach(m_flow->start(), this, "onboarding start");
}

void OnboardingPage::confirmSkip()
{
    if (!m_flow->skipping())
        emit skipConfirmationRequested();
}

void OnboardingPage::answerSkip(bool skip)
{
    if (skip)
        detach(endWithSkip(QStringLiteral("user")), this, "onboarding skip");
}

void OnboardingPage::systemBack()
{
    // Back is swallowed while busy. Otherwise only the ready step goes back; earlier steps treat
    // it as a wish to skip and ask first.
    if (busy())
        return;
    switch (m_flow->step()) {
    case OnboardingStep::ready:
        m_flow->back();
        return;
    case OnboardingStep::finished:
        return;
    default:
        confirmSkip();
    }
}

QCoro::Task<> OnboardingPage::endWithSkip(QString reason)
{
    QPointer<OnboardingPage> self = this;
    const bool skipped = co_await m_flow->skip(reason);
    if (!self)
        co_return;
    // A failed skip keeps the page open with a toast, so the user can try again.
    if (skipped)
        co_await _leave(QStringLiteral("onboarding_skipped"));
    else
        showError(tr("The network is unstable. Please try again later."));
}

namespace {

// A free coroutine keeps its arguments in its own frame, so it doesn't depend on the lifetime of
// the lambda that calls it.
QCoro::Task<> skipThrough(QPointer<OnboardingPage> page, QString reason)
{
    if (page)
        co_await page->endWithSkip(std::move(reason));
}

} // namespace

void OnboardingPage::dropStepModel()
{
    // Deferred deletion lets a model be replaced from within one of its own signal handlers.
    if (m_stepModel)
        m_stepModel->deleteLater();
    m_stepModel = nullptr;
}

template <typename Model>
Model *OnboardingPage::adoptStepModel(Model *model)
{
    // The page holds it; the engine must not collect it under the page.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    dropStepModel();
    m_stepModel = model;
    return model;
}

OnboardingReadyModel *OnboardingPage::newReadyModel(AppRouter *router)
{
    QPointer<OnboardingPage> self = this;
    return adoptStepModel(new OnboardingReadyModel(
        m_flow, {m_services.engines, m_services.analytics, router},
        [self](QString reason) { return skipThrough(self, std::move(reason)); }, this));
}

void OnboardingPage::finishOnceOver()
{
    // The change signal may arrive many times, so the flag lets completion start just once. If the
    // step is finished but still loading, a later change signal has to bring control back here.
    if (m_completing || m_flow->loading() || m_flow->step() != OnboardingStep::finished)
        return;
    m_completing = true;
    detach(_complete(), this, "onboarding finish");
}

QCoro::Task<> OnboardingPage::_complete()
{
    QPointer<OnboardingPage> self = this;
    co_await m_flow->complete();
    if (self)
        co_await _leave(QStringLiteral("onboarding_finished"));
}

QCoro::Task<> OnboardingPage::_leave(QString source)
{
    // The first caller wins, so a skip that overlaps with a finish can't show the paywall or
    // request leaving twice.
    if (m_leaving)
        co_return;
    m_leaving = true;
    QPointer<OnboardingPage> self = this;
    if (m_services.paywall)
        co_await m_services.paywall->showPaywall(source); // bought or not, the onboarding ends
    if (self)
        emit leaveRequested();
}

void OnboardingPage::showError(const QString &message)
{
    if (m_services.notifications)
        m_services.notifications->showErrorToast(message);
}

void OnboardingPage::setImportBusy(bool busy)
{
    if (m_importBusy == busy)
        return;
    m_importBusy = busy;
    emit changed();
}

void OnboardingPage::pickResume()
{
    if (m_importBusy)
        return;
    // Busy is set before the picker opens and stays set until pickCancelled or resumePicked is
    // called; without either, further picks and drops are ignored.
    setImportBusy(true);
    emit filePickRequested();
}

QUrl OnboardingPage::pickerFolder()
{
    return filePickerFolder();
}

OnboardingAnalysisModel *OnboardingPage::newAnalysisModel()
{
    return adoptStepModel(newOnboardingAnalysisModel(m_flow, this));
}

void OnboardingPage::pickCancelled()
{
    setImportBusy(false);
}

void OnboardingPage::resumePicked(const QUrl &file)
{
    if (!file.isLocalFile()) {
        setImportBusy(false);
        return;
    }
    // The picker lists only PDF and DOCX files; its size is checked again here.
    detach(_importFile({QFileInfo(file.toLocalFile())}, "picker"), this, "onboarding resume pick");
}

void OnboardingPage::dropResume(const QList<QUrl> &files)
{
    if (m_importBusy)
        return;
    setImportBusy(true);
    QList<QFileInfo> items;
    // Non-local URLs are left out. If none remain, the import gets an empty list and ends without
    // a message, clearing the busy flag.
    for (const QUrl &url : files) {
        if (url.isLocalFile())
            items << QFileInfo(url.toLocalFile());
    }
    detach(_importFile(items, "drop"), this, "onboarding resume drop");
}

// The label is kept as a bare pointer across suspension, so pass a string literal. It only goes
// into the log.
QCoro::Task<> OnboardingPage::_importFile(QList<QFileInfo> items, const char *what)
{
    QPointer<OnboardingPage> self = this;
    // The lambda is a coroutine that reads its capture after starting, so the function object must
    // outlive it. Both this frame and the by-value parameter of importDroppedResume keep a copy
    // during the wait.
    const std::function<QCoro::Task<>(QString, QString)> onImport = [self](QString path,
                                                                           QString name) -> QCoro::Task<> {
        if (self)
            co_await self->m_flow->importResume(path, name);
    };
    try {
        const std::optional<QString> problem = co_await importDroppedResume(items, onImport);
        if (self && problem)
            showError(*problem);
    } catch (const std::exception &e) {
        qCWarning(lcOnboarding).noquote() << "Onboarding resume" << what << "failed:" << e.what();
        if (self)
            showError(tr("Couldn't read the file. Please try another resume"));
    }
    // Reached after success, a rejected file or a std::exception alike, so the page accepts
    // another resume.
    if (self)
        setImportBusy(false);
}

OnboardingTargetJobModel *OnboardingPage::newTargetJobModel()
{
    return adoptStepModel(new OnboardingTargetJobModel(
        m_flow, {m_services.clipboard, m_services.notifications, m_services.languageCode}, this));
}
