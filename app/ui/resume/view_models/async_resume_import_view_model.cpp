/*
 * Follows one import by its request id and turns the coordinator's session into the values the
 * import screen shows. Each coordinator change replaces the stored session, refreshes the preview,
 * adjusts the simulated reading progress and emits changed; between changes a ticker moves that
 * progress on. A session that ends in a resume or a priced refusal closes the screen with a
 * result, posted to the event loop so it runs outside the notification. The back button, that
 * result and the check for an unknown import share m_leaving, so leaveRequested goes out once.
 */
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "ui/core/utils/formatters.h"

#include "clock.h"
#include "utils/detach.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcResumeImportScreen, "kestrova.resume.import_screen")

namespace {

using Phase = AsyncResumeImportViewModel::Phase;

// Progress is lifted to floor when a phase begins, then grows by step per tick until it reaches
// cap, where the ticker stops.
struct Band {
    double floor;
    double cap;
    double step; // 0: no ticking in this phase
};

// The service reports no reading progress, so each phase advances a simulated value
// within its band.
Band bandOf(Phase phase, double current)
{
    // The bands may overlap, because a floor only raises the value: submitting can end at 0.12,
    // and queued, whose floor is 0.08, goes on from there.
    switch (phase) {
    case Phase::none:
    case Phase::preparing:
    case Phase::uploading:
        return {0, 0, 0};
    case Phase::submitting:
        return {0.04, 0.12, 0.012};
    case Phase::queued:
        return {0.08, 0.30, 0.008};
    case Phase::processing:
        // From 0.32 to 0.92 in steps of 0.006 takes 100 ticks, which is 25 seconds at 250 ms a
        // tick; after that the bar waits at 92%.
        return {0.32, 0.92, 0.006};
    case Phase::loadingResult:
        return {0.96, 0.98, 0.003};
    case Phase::completed:
        return {1, 1, 0};
    case Phase::failed:
        // Floor and cap equal to the current value freeze the bar where the import failed.
        return {current, current, 0};
    }
    return {0, 0, 0};
}

Phase phaseOf(const std::optional<ResumeImportSession> &session)
{
    if (!session)
        return Phase::none;
    // There is no default, so a compiler that checks enum switches can point out a client phase
    // that has no case here.
    switch (session->phase) {
    case ResumeImportClientPhase::preparing: return Phase::preparing;
    case ResumeImportClientPhase::uploading: return Phase::uploading;
    case ResumeImportClientPhase::submitting: return Phase::submitting;
    case ResumeImportClientPhase::queued: return Phase::queued;
    case ResumeImportClientPhase::processing: return Phase::processing;
    case ResumeImportClientPhase::loadingResult: return Phase::loadingResult;
    case ResumeImportClientPhase::completed: return Phase::completed;
    case ResumeImportClientPhase::failed: return Phase::failed;
    }
    return Phase::none;
}

// These codes close the screen with a rejected result, which lets the hub ask about the price
// again; other failures stay on the screen with their message.
bool isPricedRefusal(const std::optional<int> &code)
{
    return code && (*code == 413003 || *code == 413004 || *code == 413005);
}

// Rounds down, so 0.996 reads 99% and 100% is kept for a value that has really reached 1. Values
// outside 0 to 1 are clamped first.
QString percent(double value)
{
    // A hair above the exact value, so 0.08 after additions reads 8 and not 7.
    return QString::number(int(std::floor(std::clamp(value, 0.0, 1.0) * 100 + 1e-9))) + QLatin1Char('%');
}

ResumeImportPreviewTitles previewTitles()
{
    // The initializers are positional: their order has to match the fields of
    // ResumeImportPreviewTitles. The class's tr is called because a free function has no
    // translation context of its own.
    return {AsyncResumeImportViewModel::tr("Education"),
            AsyncResumeImportViewModel::tr("Experience"),
            AsyncResumeImportViewModel::tr(", ", "separator between skills"),
            AsyncResumeImportViewModel::tr("Personal Info"),
            AsyncResumeImportViewModel::tr("Projects"),
            AsyncResumeImportViewModel::tr("Skills"),
            AsyncResumeImportViewModel::tr("Summary")};
}

QString joined(const QStringList &parts, const QString &separator)
{
    // Blank parts are dropped so that no separator is left dangling: a company with an empty
    // position gives just the company.
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

// The preview's sections in the order shown: experience, education, projects, then the
// summary, the skills and the document's own sections.
QList<ResumeImportPreviewRow> previewRowsOf(const Resume &r)
{
    const QString dot = QStringLiteral(" \u00b7 ");
    QList<ResumeImportPreviewRow> rows;
    // Sections keep a fixed number even when an earlier one is absent: education is 1 with or
    // without experience. The list model matches rows by (section, entry), so a shifting number
    // would make it rewrite unrelated rows.
    int section = 0;
    // The title row has entry -1 and so sorts before entry 0 of its section. The increment at the
    // end matters for the custom sections, which are numbered 3, 4, 5 and so on.
    const auto add = [&](const QString &title, const QList<std::pair<QString, QString>> &entries) {
        rows.append({section, -1, title, {}, {}});
        for (int i = 0; i < entries.size(); ++i)
            rows.append({section, i, title, entries.at(i).first, entries.at(i).second});
        ++section;
    };
    QList<std::pair<QString, QString>> entries;
    if (r.professionalExperience && !r.professionalExperience->isEmpty()) {
        entries.clear();
        for (const ResumeExperienceItem &e : *r.professionalExperience)
            entries.append({joined({e.company, e.position}, dot), joined({e.duration, e.description}, dot)});
        add(r.metadata.professionalExperienceSectionTitle, entries);
    }
    // Set outright, since add has not advanced the number if there was no experience.
    section = 1;
    if (r.education && !r.education->isEmpty()) {
        entries.clear();
        for (const ResumeEducationItem &e : *r.education)
            entries.append({joined({e.institution, e.degreeProgram}, dot), joined({e.duration, e.description}, dot)});
        add(r.metadata.educationSectionTitle, entries);
    }
    section = 2;
    if (r.projects && !r.projects->isEmpty()) {
        entries.clear();
        for (const ResumeProjectItem &p : *r.projects)
            entries.append({joined({p.name, p.role}, dot), joined({p.duration, p.description}, dot)});
        add(r.metadata.projectsSectionTitle, entries);
    }
    section = 3;
    // A custom section has no entries of its own, so its whole content becomes one entry without a
    // heading.
    if (r.customSections) {
        for (const ResumeCustomSectionItem &c : *r.customSections)
            add(c.sectionTitle, {{QString(), c.sectionContent}});
    }
    return rows;
}

} // namespace

// The clock must not be null, while a null coordinator leaves the phase at none. The first
// synchronization is posted instead of called, so whoever creates the object can connect to its
// signals before changed or leaveRequested can come from it.
AsyncResumeImportViewModel::AsyncResumeImportViewModel(ResumeImportCoordinator *coordinator, QString requestId,
                                                       Clock *clock, QObject *parent)
    : QObject(parent), m_coordinator(coordinator), m_requestId(std::move(requestId)),
      m_ticker(clock->createTimer(this))
{
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &ClockTimer::timeout, this, &AsyncResumeImportViewModel::_tick);
    if (m_coordinator)
        connect(m_coordinator, &ResumeImportCoordinator::changed, this,
                &AsyncResumeImportViewModel::_onCoordinatorChanged);
    detach(_activationCheck(), this, "import screen activation");
    _afterFrame([this] { _onCoordinatorChanged(); });
}

AsyncResumeImportViewModel::~AsyncResumeImportViewModel() = default;

// Leaves the screen if the coordinator still has no session for the request once it has been
// activated, for instance when a route names an import it does not know.
QCoro::Task<> AsyncResumeImportViewModel::_activationCheck()
{
    QPointer<AsyncResumeImportViewModel> self(this);
    if (!m_coordinator)
        co_return;
    auto activating = m_coordinator->activate();
    co_await activating;
    // The screen may have been destroyed during the await, so self has to be tested before any
    // member is read.
    if (!self || !m_coordinator || m_coordinator->sessionForRequest(m_requestId))
        co_return;
    qCInfo(lcResumeImportScreen) << "Import screen opened for an unknown import; leaving";
    m_ticker->stop();
    _afterFrame([this] { leave(); });
}

void AsyncResumeImportViewModel::_afterFrame(std::function<void()> action)
{
    // With this as the context object, Qt drops the call if the view model is destroyed first;
    // that is why the posted lambdas can capture this without a guard.
    QTimer::singleShot(0, this, std::move(action));
}

void AsyncResumeImportViewModel::leave()
{
    // Setting the flag also cancels a result that _leaveWith has queued but not yet delivered.
    if (m_leaving)
        return;
    m_leaving = true;
    m_ticker->stop();
    emit leaveRequested(QVariant());
}

// The steps depend on their order: the preview is read before its text is dropped from the copy,
// and the ticker is decided after the preview, because a visible preview stops it. Changes can
// keep coming after the import has ended, so each final action has its own flag.
void AsyncResumeImportViewModel::_onCoordinatorChanged()
{
    if (!m_coordinator)
        return;
    m_session = m_coordinator->sessionForRequest(m_requestId);
    _refreshPreview(m_session);
    // The coordinator appends to its preview text in place: a copy kept here would make it
    // copy the whole text on its next event. The reader has what it needs.
    if (m_session)
        m_session->preview = ResumeImportPreviewState();
    _synchronizeParseProgress(m_session);
    _synchronizeFakeProgress(m_session);
    emit changed();
    if (!m_session || !m_session->isTerminal())
        return;
    const ResumeImportSession &s = *m_session;
    // Tested before the general failure, and returns, so a priced refusal is not acknowledged here
    // but handed to the opener with its code.
    if (s.status == ResumeImportJobStatus::failed && isPricedRefusal(s.createFailureCode)) {
        if (m_resultDelivered)
            return;
        m_resultDelivered = true;
        _leaveWith({ResumeImportResult::Kind::rejected, m_requestId, {}, *s.createFailureCode});
        return;
    }
    // Any other failure keeps the screen open with its message. The flag is set when the call is
    // queued, because further changes may arrive before it runs.
    if (s.status == ResumeImportJobStatus::failed && !m_failureAcknowledged) {
        m_failureAcknowledged = true;
        _afterFrame([this] {
            if (m_coordinator)
                detach(m_coordinator->acknowledge(m_requestId), m_coordinator.data(), "acknowledge a failed import");
        });
    }
    // Success alone is not enough: without a thread that holds a resume there is nothing to open,
    // and the screen waits for a later change.
    if (s.status == ResumeImportJobStatus::succeeded && s.thread && s.thread->resume && !m_resultDelivered) {
        m_resultDelivered = true;
        _leaveWith({ResumeImportResult::Kind::uploaded, m_requestId, s.thread->id, 0});
    }
}

void AsyncResumeImportViewModel::_leaveWith(const ResumeImportResult &result)
{
    // The result is captured by value because the callers pass a temporary. m_leaving is tested
    // when the call runs, so a back press in between wins and the screen closes with a null
    // result.
    _afterFrame([this, result] {
        if (m_leaving)
            return;
        m_leaving = true;
        m_ticker->stop();
        emit leaveRequested(QVariant::fromValue(result));
    });
}

void AsyncResumeImportViewModel::_refreshPreview(const std::optional<ResumeImportSession> &session)
{
    if (!session) {
        _showPreview(std::nullopt);
        return;
    }
    const ResumeImportPreviewState &state = session->preview;
    // A new generation means the text started over, so the old preview is cleared before the new
    // text shows anything. m_lastPreviewGeneration is empty at first, which makes the first
    // session take this branch too.
    if (state.generation() != m_lastPreviewGeneration || state.needsReset()) {
        m_lastPreviewGeneration = state.generation();
        _showPreview(std::nullopt);
    }
    if (state.needsReset() || state.text().isEmpty())
        return;
    // A text that shows nothing yet keeps the preview shown so far.
    if (auto read = m_reader.read(state, previewTitles())) {
        _showPreview(std::move(read));
        // The preview takes the place of the simulated progress. If it is cleared later,
        // _synchronizeFakeProgress starts the ticker again within the same change.
        m_ticker->stop();
    }
}

void AsyncResumeImportViewModel::_showPreview(std::optional<Resume> preview)
{
    m_preview = std::move(preview);
    // Built from m_preview, as the parameter has been moved from by now. Without a preview an
    // empty list removes all rows.
    m_previewRows.show(m_preview ? previewRowsOf(*m_preview) : QList<ResumeImportPreviewRow>());
}

void AsyncResumeImportViewModel::_synchronizeParseProgress(const std::optional<ResumeImportSession> &session)
{
    const Phase current = phaseOf(session);
    const Band band = bandOf(current, m_parseProgress);
    // Only ever raises the value, so the bar does not run backwards: entering processing at 0.12
    // jumps to 0.32, while 0.12 stays put on entering queued.
    if (m_parseProgress < band.floor)
        m_parseProgress = band.floor;
    if (current == Phase::completed) {
        m_parseProgress = 1;
        m_ticker->stop();
    }
}

// Ticks only while the service works unseen: from submitting to loadingResult, as long as there is
// no preview.
void AsyncResumeImportViewModel::_synchronizeFakeProgress(const std::optional<ResumeImportSession> &session)
{
    const Phase current = phaseOf(session);
    if (!session || m_preview || current == Phase::completed || current == Phase::failed
        || current == Phase::preparing || current == Phase::uploading) {
        m_ticker->stop();
        return;
    }
    // A running ticker is left alone, so a burst of changes does not disturb its interval. One
    // that had stopped at its cap is started again here and stops at its next tick.
    if (!m_ticker->isActive())
        m_ticker->start();
}

void AsyncResumeImportViewModel::_tick()
{
    const Phase current = phaseOf(m_session);
    // The state may have changed since the ticker was started, so the conditions are checked again
    // on each tick.
    if (m_leaving || m_preview || !m_session || current == Phase::completed || current == Phase::failed) {
        m_ticker->stop();
        return;
    }
    const Band band = bandOf(current, m_parseProgress);
    if (m_parseProgress < band.cap) {
        // The last step is cut to the cap: 0.916 plus 0.006 gives 0.92 and not 0.922. The tick
        // after that finds no room left and stops the ticker without emitting changed.
        m_parseProgress = std::clamp(m_parseProgress + band.step, 0.0, band.cap);
        emit changed();
    } else {
        m_ticker->stop();
    }
}

bool AsyncResumeImportViewModel::tickerRunning() const
{
    return m_ticker->isActive();
}

AsyncResumeImportViewModel::Phase AsyncResumeImportViewModel::phase() const
{
    return phaseOf(m_session);
}

QString AsyncResumeImportViewModel::statusTitle() const
{
    // An unknown import reads as queued here, though statusLine describes it as preparing. The
    // default covers the phases from preparing to loadingResult other than queued.
    switch (phase()) {
    case Phase::none:
    case Phase::queued:
        return tr("Queued");
    case Phase::completed:
        return tr("Completed");
    case Phase::failed:
        return tr("Failed");
    default:
        return tr("Processing");
    }
}

QString AsyncResumeImportViewModel::statusLine() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return tr("Preparing the file");
    case Phase::uploading:
        return tr("Uploading the file");
    case Phase::submitting:
        return tr("Upload complete, creating the task");
    case Phase::queued:
        return tr("The task is queued");
    case Phase::processing:
        return m_preview ? tr("Writing the resume") : tr("Reading the resume");
    case Phase::loadingResult:
        return tr("Reading complete, opening the resume");
    case Phase::completed:
        return tr("Resume imported");
    case Phase::failed:
        // The service's own message is preferred; a blank one falls back to the general text.
        if (m_session && m_session->message && !m_session->message->trimmed().isEmpty())
            return *m_session->message;
        return tr("Processing the resume failed, please upload it again");
    }
    return QString();
}

bool AsyncResumeImportViewModel::finished() const
{
    const Phase current = phase();
    return current == Phase::completed || current == Phase::failed;
}

bool AsyncResumeImportViewModel::showsProgress() const
{
    return !finished() && !m_preview;
}

// True while there is no fraction worth drawing: before the upload starts, and after the last byte
// while the phase is still uploading. Phase::uploading comes only from an existing session, so
// m_session can be dereferenced.
bool AsyncResumeImportViewModel::uploadMoving() const
{
    const Phase current = phase();
    return current == Phase::none || current == Phase::preparing
        || (current == Phase::uploading && m_session->uploadProgress >= 1);
}

double AsyncResumeImportViewModel::uploadValue() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return 0;
    case Phase::uploading:
        return std::clamp(m_session->uploadProgress, 0.0, 1.0);
    default:
        return 1;
    }
}

QString AsyncResumeImportViewModel::uploadText() const
{
    switch (phase()) {
    case Phase::none:
    case Phase::preparing:
        return tr("Preparing");
    case Phase::uploading:
        // A full upload that is not confirmed yet reads "Confirming" instead of 100%; 0.456 reads
        // 45%.
        return m_session->uploadProgress >= 1 ? tr("Confirming") : percent(m_session->uploadProgress);
    default:
        return tr("Done");
    }
}

bool AsyncResumeImportViewModel::uploadDone() const
{
    const Phase current = phase();
    return current != Phase::none && current != Phase::preparing && current != Phase::uploading;
}

QString AsyncResumeImportViewModel::parseText() const
{
    const Phase current = phase();
    if (current == Phase::none || current == Phase::preparing || current == Phase::uploading)
        return tr("Waiting");
    return percent(m_parseProgress);
}

QString AsyncResumeImportViewModel::pointsLine() const
{
    // Without a job, with another billing method or with no billed amount the line stays empty.
    if (!m_session || !m_session->job || m_session->job->billingMethod != ResumeImportBillingMethod::points
        || !m_session->job->billedPoints)
        return QString();
    const QString points = formatPoints(*m_session->job->billedPoints);
    if (phase() == Phase::failed)
        return tr("Import failed. %1 points will be refunded").arg(points);
    return tr("This import uses %1 points").arg(points);
}

QString AsyncResumeImportViewModel::previewName() const
{
    return m_preview ? m_preview->personalInfo.name : QString();
}

QString AsyncResumeImportViewModel::previewContact() const
{
    if (!m_preview)
        return QString();
    const ResumePersonalInfo &info = m_preview->personalInfo;
    return joined({info.phone, info.email, info.other}, QStringLiteral(" \u00b7 "));
}

// ---- the preview's rows ----------------------------------------------------------------

int ResumeImportPreviewListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: Qt expects a row count of 0 for any valid parent.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ResumeImportPreviewListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale, foreign and child indexes, so the row lookup below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ResumeImportPreviewRow &row = m_rows.at(index.row());
    switch (role) {
    case IsTitleRole:
        return row.entry < 0;
    case TitleRole:
        return row.title;
    case HeadingRole:
        return row.heading;
    case DetailRole:
        return row.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> ResumeImportPreviewListModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one means changing the delegates too.
    return {{IsTitleRole, "isTitle"}, {TitleRole, "title"}, {HeadingRole, "heading"}, {DetailRole, "detail"}};
}

// Merges the new rows into m_rows and reports only the differences, so views keep their delegates
// and position. With (0,-1), (0,0), (1,-1) shown and (0,1) added, the first two match, (0,1) sorts
// before (1,-1) and is inserted at 2, and (1,-1) then matches at 3. An unsorted list would break
// the matching.
void ResumeImportPreviewListModel::show(const QList<ResumeImportPreviewRow> &rows)
{
    // Both lists are sorted by (section, entry): walk them side by side. A preview holds a
    // few entries per section, so this costs the same however long the document grows.
    const auto before = [](const ResumeImportPreviewRow &a, const ResumeImportPreviewRow &b) {
        return std::pair(a.section, a.entry) < std::pair(b.section, b.entry);
    };
    const int oldCount = count();
    qsizetype at = 0;
    for (const ResumeImportPreviewRow &row : rows) {
        // Shown rows that sort before the new row are missing from the new list. The position
        // stays, because the next row slides into it.
        while (at < m_rows.size() && before(m_rows.at(at), row)) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.removeAt(at);
            endRemoveRows();
        }
        // Neither row sorts before the other, so both have the same key and only the contents can
        // differ.
        if (at < m_rows.size() && !before(row, m_rows.at(at))) {
            if (!(m_rows.at(at) == row)) {
                m_rows[at] = row;
                emit dataChanged(index(int(at)), index(int(at)));
            }
        } else {
            // Qt views need the begin and end calls around the change itself, with positions as
            // they are before it.
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, row);
            endInsertRows();
        }
        ++at;
    }
    // What is left lies behind the last new row. The test also avoids announcing an empty range,
    // which Qt does not allow.
    if (at < m_rows.size()) {
        beginRemoveRows({}, int(at), int(m_rows.size()) - 1);
        m_rows.remove(at, m_rows.size() - at);
        endRemoveRows();
    }
    // One row removed and another inserted leave the count as it was, and then nothing is emitted.
    if (count() != oldCount)
        emit countChanged();
}
