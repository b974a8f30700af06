/*
 * Drives the JD analysis screen: a draft of text, tier and screenshots goes out as a request, and
 * the resulting attempt is selected and re-read until it ends. The reads and requests are
 * coroutines that await the repository, then check that the view model still exists and is not
 * disposed before they touch its state. Counters and cancellation tokens let a late answer be
 * dropped when something newer has replaced it. Changes are published through one notify step,
 * which refills the row models before the change signal goes out. The error message is a single
 * field shared by all operations, so a later success clears an earlier failure's text.
 */
#include "jd_analysis_view_model.h"

#include "application/server_work/server_job.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/jd_analysis_api.h"
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "utils/command_run.h"
#include "utils/detach.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QUuid>
#include <QVariantMap>

namespace {

// The match is exact and case-sensitive, so "image/jpg" or "image/PNG" is refused.
bool isSupportedImageType(const QString &contentType)
{
    return contentType == QLatin1String("image/png") || contentType == QLatin1String("image/jpeg");
}

// Reads the attach command's argument, either the struct itself or a map with the keys bytes,
// contentType and fileName. Null means the argument is neither.
std::optional<JdAnalysisImageFile> imageFileFrom(const QVariant &argument)
{
    if (argument.metaType() == QMetaType::fromType<JdAnalysisImageFile>())
        return argument.value<JdAnalysisImageFile>();
    const QVariantMap map = argument.toMap();
    // Only the bytes key is required. A map without contentType yields an empty type, which
    // attachImage() then refuses with its own message.
    if (!map.contains(QStringLiteral("bytes")))
        return std::nullopt;
    return JdAnalysisImageFile{map.value(QStringLiteral("bytes")).toByteArray(),
                               map.value(QStringLiteral("contentType")).toString(),
                               map.value(QStringLiteral("fileName")).toString()};
}

} // namespace

// Gives the settled form of a row once its upload has ended: uploading goes off and the
// cancellation token is not carried over. A null newKey keeps the old key, whereas newError
// replaces the old error even when it is null, so a success wipes an earlier failure.
JdAnalysisAttachedImage JdAnalysisAttachedImage::copyWith(std::optional<QString> newKey,
                                                          std::optional<QString> newError) const
{
    JdAnalysisAttachedImage copy{localId, name, size, contentType};
    copy.key = newKey ? std::move(newKey) : key;
    copy.uploading = false;
    copy.error = std::move(newError);
    return copy;
}

// Builds the row models with one getter per QML role and wraps each coroutine in a command. The
// profile store may be null; the balance then comes from refreshPointsBalance() alone. The initial
// topic index is kept only together with an initial attempt, since it means nothing without one.
JdAnalysisViewModel::JdAnalysisViewModel(JdAnalysisRepository *repository, UserRepository *users,
                                         UserProfileStore *profiles, Clock *clock,
                                         std::optional<qint64> initialAttemptId, std::optional<qint64> initialTopicIndex,
                                         QObject *parent)
    : QObject(parent),
      m_repository(repository),
      m_users(users),
      m_profiles(profiles),
      m_poll(new ServerJob({kPollIntervalMs}, clock, nullptr, this)),
      m_tierRows(new RowList<JdAnalysisTier>(
          {{"tierId", [](const JdAnalysisTier &t) { return QVariant(t.id); }},
           {"label", [](const JdAnalysisTier &t) { return QVariant(t.label); }},
           {"points", [](const JdAnalysisTier &t) { return QVariant(t.points); }},
           {"freeQuota", [](const JdAnalysisTier &t) { return QVariant(t.freeQuota); }}},
          this)),
      m_attemptRows(new RowList<JdAnalysisAttemptSummary>(
          {{"attemptId", [](const JdAnalysisAttemptSummary &a) { return QVariant(a.attemptId); }},
           {"status", [](const JdAnalysisAttemptSummary &a) { return QVariant(kJdAnalysisAttemptStatusTable.wire(a.status)); }},
           {"title", [](const JdAnalysisAttemptSummary &a) { return QVariant(a.title); }},
           {"rowTitle", [](const JdAnalysisAttemptSummary &a) { return QVariant(jd_report::attemptRowTitle(a)); }},
           {"rowSubtitle",
            [](const JdAnalysisAttemptSummary &a) {
                // The subtitle depends on the present time, so the clock is read when the getter
                // runs instead of being stored with the attempt.
                return QVariant(jd_report::attemptRowSubtitle(a, QDateTime::currentDateTime()));
            }},
           {"rowCue", [](const JdAnalysisAttemptSummary &a) { return QVariant(jd_report::attemptRowCue(a.status)); }},
           {"createdAt", [](const JdAnalysisAttemptSummary &a) { return QVariant(a.createdAt); }},
           {"updatedAt", [](const JdAnalysisAttemptSummary &a) { return QVariant(a.updatedAt); }}},
          this)),
      m_imageRows(new RowList<JdAnalysisAttachedImage>(
          {{"localId", [](const JdAnalysisAttachedImage &i) { return QVariant(i.localId); }},
           {"name", [](const JdAnalysisAttachedImage &i) { return QVariant(i.name); }},
           {"size", [](const JdAnalysisAttachedImage &i) { return QVariant(i.size); }},
           {"contentType", [](const JdAnalysisAttachedImage &i) { return QVariant(i.contentType); }},
           {"uploaded", [](const JdAnalysisAttachedImage &i) { return QVariant(i.key.has_value()); }},
           {"uploading", [](const JdAnalysisAttachedImage &i) { return QVariant(i.uploading); }},
           {"error", [](const JdAnalysisAttachedImage &i) { return QVariant(i.error.value_or(QString())); }}},
          this)),
      m_loadCommand(new Command0<void>([this]() { return ranToEnd(load()); }, this)),
      m_reloadConfigCommand(new Command0<void>([this]() { return ranToEnd(reloadConfig()); }, this)),
      m_refreshAttemptsCommand(new Command0<void>([this]() { return ranToEnd(refreshAttempts()); }, this)),
      m_attachImageCommand(new Command1<void, JdAnalysisImageFile>(
          [this](JdAnalysisImageFile file) {
              // The lambda owns its copy of the file, so the fields can be moved into the
              // coroutine's by-value parameters, which live on across its awaits.
              return ranToEnd(attachImage(std::move(file.bytes), std::move(file.contentType), std::move(file.fileName)));
          },
          this)),
      m_createAnalysisCommand(new Command0<void>([this]() { return ranToEnd(createAnalysis()); }, this)),
      m_selectAttemptCommand(
          new Command1<void, qint64>([this](qint64 attemptId) { return ranToEnd(selectAttempt(attemptId)); }, this)),
      m_initialAttemptId(initialAttemptId),
      m_initialTopicIndex(initialAttemptId ? initialTopicIndex : std::nullopt)
{
    // Lets the command accept a plain map as well as the C++ struct.
    m_attachImageCommand->setArgumentReader(imageFileFrom);
    // isPolling() reads straight from the job, so a change there has to be announced as a change
    // of this object.
    connect(m_poll, &ServerJob::followingChanged, this, &JdAnalysisViewModel::_notify);
    if (m_profiles) {
        m_pointsBalance = m_profiles->points();
        connect(m_profiles, &UserProfileStore::changed, this, [this]() {
            // While the store has no points to give, the last known balance stays on screen.
            if (m_disposed || !m_profiles->points())
                return;
            m_pointsBalance = m_profiles->points();
            _notify();
        });
    }
}

// A no-op when dispose() was already called by the owner.
JdAnalysisViewModel::~JdAnalysisViewModel()
{
    dispose();
}

// Every state change ends here. The rows are refilled before the signal, so a handler of changed()
// finds lists that agree with the properties. After dispose() it does nothing.
void JdAnalysisViewModel::_notify()
{
    if (m_disposed)
        return;
    _syncRows();
    emit changed();
}

void JdAnalysisViewModel::_syncRows()
{
    // The tiers on offer are derived from the configuration, so they are worked out again on each
    // call.
    m_tierRows->setRows(selectableTiers());
    m_attemptRows->setRows(m_attempts);
    m_imageRows->setRows(m_images);
}

// Serves both as the local id of a screenshot and as the request id of a new analysis.
QString JdAnalysisViewModel::_newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void JdAnalysisViewModel::setDraftText(const QString &text)
{
    // An unchanged text emits nothing, which keeps a text field bound in both directions from
    // echoing its own edits.
    if (m_draftText == text)
        return;
    m_draftText = text;
    _notify();
}

// The id is stored without a check against the tiers on offer; selectedTier() does that lookup.
void JdAnalysisViewModel::setSelectedTierId(std::optional<QString> tierId)
{
    m_selectedTierId = std::move(tierId);
    _notify();
}

// An empty string stands for no tier, for callers that cannot pass an optional.
void JdAnalysisViewModel::setSelectedTierIdText(const QString &id)
{
    setSelectedTierId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// Empty until a configuration has loaded. Once the free quota is used, tiers that draw on it drop
// out: with a free tier F and paid tiers A and B, the result goes from F, A, B to A, B.
QList<JdAnalysisTier> JdAnalysisViewModel::selectableTiers() const
{
    QList<JdAnalysisTier> tiers;
    if (!m_config)
        return tiers;
    for (const JdAnalysisTier &tier : m_config->tiers) {
        if (!m_config->freeQuotaUsed || !tier.freeQuota)
            tiers.append(tier);
    }
    return tiers;
}

// Null when nothing is selected and also when the selected id is not on offer. Returned by value
// because the list searched is a temporary.
std::optional<JdAnalysisTier> JdAnalysisViewModel::selectedTier() const
{
    if (!m_selectedTierId)
        return std::nullopt;
    for (const JdAnalysisTier &tier : selectableTiers()) {
        if (tier.id == *m_selectedTierId)
            return tier;
    }
    return std::nullopt;
}

bool JdAnalysisViewModel::hasUploadingImages() const
{
    return std::any_of(m_images.cbegin(), m_images.cend(), [](const auto &image) { return image.uploading; });
}

// The configuration and the attempts are read one after the other, then the initial attempt, if
// any, is selected. A failed step does not stop the ones after it.
QCoro::Task<> JdAnalysisViewModel::load()
{
    const QPointer<JdAnalysisViewModel> self(this);
    // Detached so that a slow balance read does not hold up the rest of the screen.
    detach(refreshPointsBalance(), this, "JD analysis points balance");
    co_await _loadConfig();
    // The pointer has to be tested first: if the object was destroyed during the await, reading
    // m_disposed would touch freed memory. The same pair of tests follows the other awaits here.
    if (!self || m_disposed)
        co_return;
    co_await refreshAttempts();
    if (!self || m_disposed)
        co_return;
    // An initial attempt that is still running is shown, not followed.
    if (m_initialAttemptId)
        co_await selectAttempt(*m_initialAttemptId);
}

QCoro::Task<> JdAnalysisViewModel::reloadConfig()
{
    // _loadConfig() has no such guard itself, so this is what keeps a repeated reload from
    // starting a second read.
    if (m_loadingConfig || m_disposed)
        co_return;
    co_await _loadConfig();
}

QCoro::Task<> JdAnalysisViewModel::_loadConfig()
{
    const QPointer<JdAnalysisViewModel> self(this);
    m_loadingConfig = true;
    _notify();
    const Result<JdAnalysisConfig> result = co_await m_repository->getConfig();
    if (!self || m_disposed)
        co_return;
    if (result.isOk()) {
        m_config = result.value();
        const QList<JdAnalysisTier> tiers = selectableTiers();
        // A choice that is still on offer survives a reload. Otherwise the first tier is taken: if
        // F was selected and the reload reports the free quota as used, F is no longer listed and
        // the selection moves to A. With no tiers left it becomes null.
        const bool kept = m_selectedTierId && std::any_of(tiers.cbegin(), tiers.cend(), [this](const auto &tier) {
                              return tier.id == *m_selectedTierId;
                          });
        if (!kept)
            m_selectedTierId = tiers.isEmpty() ? std::nullopt : std::optional<QString>(tiers.first().id);
        m_configLoadFailed = false;
        m_errorMessage.reset();
    } else {
        // The flag outlasts the message: load() reads the attempts next, and a success there
        // clears m_errorMessage but not this.
        m_configLoadFailed = true;
        m_errorMessage = result.error().toString();
    }
    m_loadingConfig = false;
    _notify();
}

QCoro::Task<> JdAnalysisViewModel::refreshAttempts()
{
    const QPointer<JdAnalysisViewModel> self(this);
    // Only the newest read counts: an older one landing after it would bring back what it replaced.
    const quint64 read = ++m_attemptsRead;
    m_loadingAttempts = true;
    _notify();
    const Result<JdAnalysisAttemptList> result = co_await m_repository->listAttempts(1);
    // A superseded read leaves m_loadingAttempts set, because the newer read is still under way
    // and will clear it.
    if (!self || m_disposed || read != m_attemptsRead)
        co_return;
    if (result.isOk()) {
        m_attempts = result.value().attempts;
        m_attemptsTotalPages = result.value().totalPages;
        m_attemptsLoadFailed = false;
        m_errorMessage.reset();
    } else {
        m_attemptsLoadFailed = true;
        m_errorMessage = result.error().toString();
    }
    m_loadingAttempts = false;
    _notify();
}

// A failure is silent: the old balance stays and no error is shown.
QCoro::Task<> JdAnalysisViewModel::refreshPointsBalance()
{
    const QPointer<JdAnalysisViewModel> self(this);
    const Result<UserProfile> result = co_await m_users->getUserProfile();
    if (!self || m_disposed || result.isError())
        co_return;
    m_pointsBalance = result.value().point;
    _notify();
}

// Used by both a selection and the poll, so a good poll read also clears the message left by a
// failed one. It makes no check for staleness; callers must have done that.
void JdAnalysisViewModel::_applyAttempt(const Result<JdAnalysisAttemptDetail> &result)
{
    if (result.isOk()) {
        m_selectedAttempt = result.value();
        m_errorMessage.reset();
    } else {
        // The attempt on screen stays.
        m_errorMessage = result.error().toString();
    }
    _notify();
}

QCoro::Task<> JdAnalysisViewModel::selectAttempt(qint64 attemptId)
{
    const QPointer<JdAnalysisViewModel> self(this);
    // Taking a new number makes every selection still in flight stale. This runs before the first
    // await, which createAnalysis() relies on.
    const quint64 generation = ++m_selectionGeneration;
    // Choosing another attempt ends the poll of the one before, so it never comes back.
    if (isPolling() && m_polledAttemptId != attemptId)
        _cancelPolling();
    m_selectingAttemptId = attemptId;
    m_loadingAttempt = true;
    m_errorMessage.reset();
    _notify();
    const Result<JdAnalysisAttemptDetail> result = co_await m_repository->getAttempt(attemptId);
    // A stale selection must not clear the loading state, which by now belongs to the newer
    // selection or was already reset by startNew().
    if (!self || m_disposed || generation != m_selectionGeneration)
        co_return;
    _applyAttempt(result);
    // _applyAttempt() has notified with the loading state still set, so clearing it needs a
    // notification of its own.
    m_selectingAttemptId.reset();
    m_loadingAttempt = false;
    _notify();
}

// Returns to the empty form while keeping the draft text and screenshots. The raised generation
// makes a pending selection drop its answer, so the loading state has to be cleared here.
void JdAnalysisViewModel::startNew()
{
    _cancelPolling();
    ++m_selectionGeneration;
    m_selectingAttemptId.reset();
    m_loadingAttempt = false;
    m_selectedAttempt.reset();
    m_errorMessage.reset();
    _notify();
}

// Adds the row at once, marked as uploading, then fills in its key or error when the upload ends.
// The count and size limits come from the configuration and are not applied before it has loaded.
QCoro::Task<> JdAnalysisViewModel::attachImage(QByteArray bytes, QString contentType, QString fileName)
{
    const QPointer<JdAnalysisViewModel> self(this);
    // These texts have one wording in both languages.
    if (!isSupportedImageType(contentType)) {
        m_errorMessage = tr("Only PNG and JPEG images are supported.");
        _notify();
        co_return;
    }
    // Every row counts, including those still uploading or failed. With a limit of 3 and three
    // rows, a fourth is refused even if one of the three failed.
    if (m_config && m_images.size() >= m_config->maxImages) {
        m_errorMessage = tr("Screenshot limit reached.");
        _notify();
        co_return;
    }
    // A file of exactly the maximum size passes.
    if (m_config && bytes.size() > m_config->maxImageBytes) {
        m_errorMessage = tr("Screenshot file is too large.");
        _notify();
        co_return;
    }
    // The row is found again by this id after the upload, since its position may have changed when
    // others were removed.
    const QString localId = _newRequestId();
    // Shared by the row and this coroutine: removeImage() cancels it through the row, and the
    // coroutine can still see that after the row is gone.
    const auto cancellation = std::make_shared<JdAnalysisUploadCancellation>();
    // The size has to be taken here, before the bytes are moved into the upload input below.
    JdAnalysisAttachedImage image{localId, fileName, bytes.size(), contentType};
    image.uploading = true;
    image.cancellation = cancellation;
    QList<JdAnalysisAttachedImage> images = m_images;
    images.append(image);
    m_images = images;
    m_errorMessage.reset();
    _notify();

    const JdAnalysisImageUploadInput input{std::move(bytes), contentType};
    const Result<QString> result = co_await m_repository->uploadImage(input, cancellation);
    // A removed image's late result changes nothing.
    if (!self || m_disposed || cancellation->isCancelled())
        co_return;
    // Starts from the current list, not the one saved before the await, so screenshots added or
    // removed meanwhile are respected.
    QList<JdAnalysisAttachedImage> updated = m_images;
    for (auto &entry : updated) {
        if (entry.localId != localId)
            continue;
        // A failed upload stays listed with its error, and createAnalysis() leaves it out of the
        // request.
        entry = result.isOk() ? entry.copyWith(result.value()) : entry.copyWith(std::nullopt, result.error().toString());
        break;
    }
    m_images = updated;
    if (result.isError())
        m_errorMessage = result.error().toString();
    _notify();
}

// Cancels an upload in progress before dropping the row, so that attachImage() ignores its result.
// An unknown id removes nothing.
void JdAnalysisViewModel::removeImage(const QString &localId)
{
    for (const auto &image : std::as_const(m_images)) {
        if (image.localId == localId) {
            // A row whose upload has ended carries no token, because copyWith() does not copy it.
            if (image.cancellation)
                image.cancellation->cancel();
            break;
        }
    }
    for (qsizetype row = 0; row < m_images.size(); ++row) {
        if (m_images.at(row).localId != localId)
            continue;
        // The same index serves both lists, since each change of m_images is followed by a sync
        // that gives m_imageRows the same order.
        m_images.removeAt(row);
        if (!m_disposed)
            m_imageRows->removeAt(int(row)); // the rows after it move up, unchanged
        break;
    }
    _notify();
}

// Checks the draft, sends it, and on success clears it, refreshes the list, then selects the new
// attempt and may start polling it. m_creating stays set until the selection has finished, not
// just until the request is answered.
QCoro::Task<> JdAnalysisViewModel::createAnalysis()
{
    const QPointer<JdAnalysisViewModel> self(this);
    const QString jdText = m_draftText.trimmed();
    QStringList imageKeys;
    for (const auto &image : std::as_const(m_images)) {
        // Only finished uploads without an error contribute a key. Of one uploaded, one failed and
        // one running screenshot, just the first does.
        if (image.key && !image.uploading && !image.error)
            imageKeys.append(*image.key);
    }
    if (jdText.isEmpty() && imageKeys.isEmpty()) {
        m_errorMessage = tr("Please enter a JD or upload an image.");
        _notify();
        co_return;
    }
    if (hasUploadingImages()) {
        m_errorMessage = tr("Please wait for image uploads to finish.");
        _notify();
        co_return;
    }
    m_creating = true;
    m_errorMessage.reset();
    _notify();

    // A retry is a new request.
    const QString requestId = _newRequestId();
    // The text, tier and keys are local copies, so edits made during the request do not alter what
    // was sent.
    const std::optional<QString> tier = m_selectedTierId;
    const Result<JdAnalysisCreateResult> result =
        co_await m_repository->createAnalysis(jdText, requestId, tier, imageKeys);
    if (!self || m_disposed)
        co_return;
    if (result.isError()) {
        // The draft, its screenshots and the tier stay for another try.
        m_errorMessage = result.error().toString();
        m_creating = false;
        _notify();
        co_return;
    }
    const JdAnalysisCreateResult created = result.value();
    for (const auto &image : std::as_const(m_images)) {
        if (image.cancellation)
            image.cancellation->cancel(); // attached while starting: dropped with the rest
    }
    m_draftText.clear();
    m_images = {};
    _notify();
    // The read lands in the profile store too, so every screen showing the balance follows.
    detach(refreshPointsBalance(), this, "JD analysis points balance");

    // Awaited before the selection so that the list is refreshed by the time the new attempt
    // opens.
    co_await refreshAttempts();
    if (!self || m_disposed)
        co_return;
    // A QCoro task starts running when called, so selectAttempt() has already raised the
    // generation when the next line reads it. Awaiting it directly would leave no moment to
    // capture that number. If the generation was 4, the selection takes 5; a startNew() during the
    // load makes it 6, and the comparison below fails.
    auto selecting = selectAttempt(created.attemptId);
    const quint64 selection = m_selectionGeneration; // the one the selection just took
    co_await std::move(selecting);
    if (!self || m_disposed)
        co_return;
    // The new form or another attempt opened while it loaded stays: the new attempt is not
    // followed in its place.
    const bool stillChosen = selection == m_selectionGeneration;
    const bool selectedEnded = m_selectedAttempt && isJdAnalysisAttemptStatusTerminal(m_selectedAttempt->status);
    if (stillChosen && !isJdAnalysisAttemptStatusTerminal(created.status) && !selectedEnded)
        pollAttemptUntilTerminal(created.attemptId);
    m_creating = false;
    _notify();
}

bool JdAnalysisViewModel::isPolling() const
{
    return m_poll->isFollowing();
}

bool JdAnalysisViewModel::isPollingPaused() const
{
    return m_poll->isHeld();
}

void JdAnalysisViewModel::_cancelPolling()
{
    m_poll->stop();
    _notify();
}

// Results go to _applyAttempt() without a generation check, so whatever changes the selection must
// stop the poll first, as selectAttempt() and startNew() do.
void JdAnalysisViewModel::pollAttemptUntilTerminal(qint64 attemptId)
{
    if (m_disposed)
        return;
    // Lets selectAttempt() tell a repeated choice of this attempt from a switch to another.
    m_polledAttemptId = attemptId;
    JdAnalysisRepository *repository = m_repository;
    // No limit and no backoff: a failed read is shown and the next one follows.
    m_poll->follow<Result<JdAnalysisAttemptDetail>>(
        [repository, attemptId]() { return repository->getAttempt(attemptId); },
        [this](const Result<JdAnalysisAttemptDetail> &result) {
            if (m_disposed)
                return ServerJob::Next::done;
            _applyAttempt(result);
            if (m_selectedAttempt && isJdAnalysisAttemptStatusTerminal(m_selectedAttempt->status)) {
                // The list was read while the attempt was still running, so it is read again to
                // show the final status.
                detach(refreshAttempts(), this, "JD analysis attempts");
                return ServerJob::Next::done;
            }
            return ServerJob::Next::again;
        });
    _notify();
}

void JdAnalysisViewModel::setPollingPaused(bool paused)
{
    if (!m_disposed)
        m_poll->setHeld(paused);
}

// Hands the index out once, and only for the initial attempt. Created with attempt 7 and topic 2,
// a call with 5 gives null and leaves the index in place, the first call with 7 gives 2, and the
// next gives null.
std::optional<qint64> JdAnalysisViewModel::takeInitialTopicIndex(qint64 attemptId)
{
    if (!m_initialTopicIndex || m_initialAttemptId != attemptId)
        return std::nullopt;
    const qint64 index = *m_initialTopicIndex;
    m_initialTopicIndex.reset();
    return index;
}

// Has -1 in place of null, for callers that cannot take an optional.
int JdAnalysisViewModel::takeInitialTopic(int attemptId)
{
    return int(takeInitialTopicIndex(attemptId).value_or(-1));
}

// Ends all activity, possibly well before the object is destroyed; a second call does nothing.
// Coroutines still waiting are not interrupted but return at their next check of m_disposed.
void JdAnalysisViewModel::dispose()
{
    if (m_disposed)
        return;
    // Set before the poll stops, so a notification caused by that stop is already suppressed.
    m_disposed = true;
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    m_poll->stop();
    ++m_selectionGeneration;
    for (const auto &image : std::as_const(m_images)) {
        if (image.cancellation && !image.cancellation->isCancelled())
            image.cancellation->cancel();
    }
    // Drops every receiver of changed(), so nothing connected to it hears from this object again.
    disconnect(this, &JdAnalysisViewModel::changed, nullptr, nullptr);
}

