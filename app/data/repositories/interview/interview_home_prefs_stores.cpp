/*
 * Keeps the choices made on the interview home screen in the preferences. Edge, mode, answer
 * surface and sound checks are stored once for the device, while the resume id and the default JD
 * are stored per account, under a suffix derived from the account scope. Storage failures in the
 * home choices are logged and read as "nothing chosen", so callers see no exceptions from the
 * store. Edge and JD records are JSON, checked when read and removed if they don't fit.
 */
#include "data/repositories/interview/interview_home_prefs_stores.h"

#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "utils/json_number.h"
#include "utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHomePrefs, "kestrova.interview.home_prefs")

QString ResumeImportAccountScopeProvider::accountSuffix(const QString &scope)
{
    return accountKey(scope);
}

// No provider, a failed lookup and a blank scope all come back as no suffix. The per-account
// stores then read nothing and write nothing, so one account's choice can't land under a key
// shared by others.
QCoro::Task<std::optional<QString>>
ResumeImportAccountScopeProvider::currentAccountSuffix(ResumeImportAccountScopeProvider *scopes)
{
    if (!scopes)
        co_return std::nullopt;
    const Result<QString> scope = co_await scopes->currentAccountScope();
    if (scope.isError() || scope.value().trimmed().isEmpty())
        co_return std::nullopt;
    co_return accountSuffix(scope.value());
}

AnalyticsResumeImportAccountScopeProvider::AnalyticsResumeImportAccountScopeProvider(AnalyticsIdentityService *identity,
                                                                                     UserRepository *users)
    : m_identity(identity), m_users(users)
{
}

// A recorded distinct id answers at once, and the profile is fetched only when there is none. With
// " 42 " recorded the scope is "account:42".
QCoro::Task<Result<QString>> AnalyticsResumeImportAccountScopeProvider::currentAccountScope()
{
    static const QString prefix = QStringLiteral("account:");
    const auto distinct = m_identity->getAnalyticsDistinctId();
    if (distinct && !distinct->trimmed().isEmpty())
        co_return Result<QString>::ok(prefix + distinct->trimmed());
    const Result<UserProfile> profile = co_await m_users->getUserProfile();
    if (profile.isError())
        co_return Result<QString>::error(profile.errorPtr());
    // The user repository records the distinct id from each profile read.
    const auto recorded = m_identity->getAnalyticsDistinctId();
    // The freshly recorded id wins over the profile's own, so this answer matches the one the
    // shortcut above gives next time. If the two differed, choices saved now would not be found
    // later.
    const QString identity =
        (recorded && !recorded->trimmed().isEmpty() ? *recorded : profile.value().id).trimmed();
    // An error, not a bare prefix, because "account:" alone would be one scope for every account
    // without an id.
    if (identity.isEmpty())
        co_return Result<QString>::error(FormatException(QStringLiteral("signed-in account identity is missing")));
    co_return Result<QString>::ok(prefix + identity);
}

// The store is shared, but the scope provider is only borrowed and has to outlive this object. It
// may be null, in which case resume ids are neither read nor kept.
SharedPreferencesInterviewHomePrefsStore::SharedPreferencesInterviewHomePrefsStore(
    std::shared_ptr<PreferencesStore> store, ResumeImportAccountScopeProvider *scopes)
    : m_store(std::move(store)), m_scopes(scopes)
{
}

// A failed read looks the same as a missing key. Callers return early on both, so a passing
// storage failure never causes a stored record to be removed.
std::optional<QString> SharedPreferencesInterviewHomePrefsStore::readText(const QString &key)
{
    try {
        return m_store->getString(key);
    } catch (const std::exception &e) {
        qCWarning(lcHomePrefs) << "Failed to read a home choice:" << e.what();
        return std::nullopt;
    }
}

// No value removes the key. Since exceptions end here, the write methods complete normally even
// when nothing was saved.
void SharedPreferencesInterviewHomePrefsStore::writeText(const QString &key, const std::optional<QString> &value)
{
    try {
        if (value)
            m_store->setString(key, *value);
        else
            m_store->remove(key);
    } catch (const std::exception &e) {
        qCWarning(lcHomePrefs) << "Failed to write a home choice:" << e.what();
    }
}

QCoro::Task<std::optional<InterviewEdgeChoice>> SharedPreferencesInterviewHomePrefsStore::readEdgeChoice()
{
    const QString key = QLatin1String(kEdgeKey);
    const auto text = readText(key);
    if (!text)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    // Text that isn't a JSON object yields a null value, which fails the string test below and is
    // handled like a missing node_id.
    const QJsonValue nodeId = doc.isObject() ? doc.object().value(QLatin1String("node_id")) : QJsonValue();
    if (nodeId.isString() && !nodeId.toString().isEmpty()) {
        // The region is optional: {"node_id":"a1","region":null} gives a1 without a region. A
        // missing or empty node_id discards the whole record, whatever the region says.
        const QJsonValue region = doc.object().value(QLatin1String("region"));
        co_return InterviewEdgeChoice{nodeId.toString(),
                                      region.isString() ? std::optional<QString>(region.toString()) : std::nullopt};
    }
    qCInfo(lcHomePrefs) << "Removed an unreadable edge choice";
    // Removing the record means later reads find no key, so the same bad text isn't parsed and
    // logged each time.
    writeText(key, std::nullopt);
    co_return std::nullopt;
}

// No choice clears the key. A choice without a region is written with an explicit null, which
// readEdgeChoice() turns back into no region.
QCoro::Task<> SharedPreferencesInterviewHomePrefsStore::writeEdgeChoice(std::optional<InterviewEdgeChoice> choice)
{
    std::optional<QString> text;
    if (choice)
        text = QString::fromUtf8(
            OrderedJsonObject{{QStringLiteral("node_id"), choice->nodeId},
                              {QStringLiteral("region"), choice->region ? QJsonValue(*choice->region) : QJsonValue()}}
                .toJson());
    writeText(QLatin1String(kEdgeKey), text);
    co_return;
}

// A stored text that names no mode reads as no choice and stays in the store until the next write,
// unlike an unreadable edge choice.
QCoro::Task<std::optional<HomeInterviewMode>> SharedPreferencesInterviewHomePrefsStore::readMode()
{
    const auto text = readText(QLatin1String(kModeKey));
    co_return text ? homeInterviewModeFromStored(*text) : std::nullopt;
}

QCoro::Task<> SharedPreferencesInterviewHomePrefsStore::writeMode(HomeInterviewMode mode)
{
    writeText(QLatin1String(kModeKey), storedName(mode));
    co_return;
}

QCoro::Task<std::optional<DesktopAnswerSurface>> SharedPreferencesInterviewHomePrefsStore::readAnswerSurface()
{
    const auto text = readText(QLatin1String(kAnswerSurfaceKey));
    co_return text ? desktopAnswerSurfaceFromStored(*text) : std::nullopt;
}

QCoro::Task<> SharedPreferencesInterviewHomePrefsStore::writeAnswerSurface(DesktopAnswerSurface surface)
{
    writeText(QLatin1String(kAnswerSurfaceKey), storedName(surface));
    co_return;
}

// Each mode has its own key, made of the prefix and the mode's stored name. A missing flag and a
// failed read both count as not checked.
QCoro::Task<bool> SharedPreferencesInterviewHomePrefsStore::readSoundChecked(HomeInterviewMode mode)
{
    try {
        co_return m_store->getBool(QLatin1String(kSoundCheckedPrefix) + storedName(mode)).value_or(false);
    } catch (const std::exception &e) {
        qCWarning(lcHomePrefs) << "Failed to read a sound check:" << e.what();
        co_return false;
    }
}

// Only true is ever written, so within this class a passed check is never taken back.
QCoro::Task<> SharedPreferencesInterviewHomePrefsStore::writeSoundChecked(HomeInterviewMode mode)
{
    try {
        m_store->setBool(QLatin1String(kSoundCheckedPrefix) + storedName(mode), true);
    } catch (const std::exception &e) {
        qCWarning(lcHomePrefs) << "Failed to write a sound check:" << e.what();
    }
    co_return;
}

// The key depends on who is signed in at the time of the call, so switching accounts switches the
// resume too. A stored empty id counts as none.
QCoro::Task<std::optional<QString>> SharedPreferencesInterviewHomePrefsStore::readResumeId()
{
    const auto suffix = co_await ResumeImportAccountScopeProvider::currentAccountSuffix(m_scopes);
    if (!suffix)
        co_return std::nullopt;
    const auto id = readText(QLatin1String(kResumePrefix) + *suffix);
    if (!id || id->isEmpty())
        co_return std::nullopt;
    co_return id;
}

// No id removes the choice of the current account and leaves those of other accounts in place.
QCoro::Task<> SharedPreferencesInterviewHomePrefsStore::writeResumeId(std::optional<QString> resumeId)
{
    const auto suffix = co_await ResumeImportAccountScopeProvider::currentAccountSuffix(m_scopes);
    if (suffix)
        writeText(QLatin1String(kResumePrefix) + *suffix, resumeId);
}

SharedPreferencesInterviewDefaultJdStore::SharedPreferencesInterviewDefaultJdStore(
    SharedPreferencesService *preferences, ResumeImportAccountScopeProvider *scopes)
    : m_preferences(preferences), m_scopes(scopes)
{
}

QCoro::Task<std::optional<InterviewJdAttachment>> SharedPreferencesInterviewDefaultJdStore::read()
{
    const auto suffix = co_await ResumeImportAccountScopeProvider::currentAccountSuffix(m_scopes);
    if (!suffix)
        co_return std::nullopt;
    const auto fetched = co_await m_preferences->fetchInterviewDefaultJd(*suffix);
    // A failed fetch returns before the cleanup below, so only a record that was really read and
    // found unusable is removed.
    if (fetched.isError() || !fetched.value())
        co_return std::nullopt;
    const QByteArray text = fetched.value()->toUtf8();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (doc.isObject()) {
        // 12.0 or "12" is not an attempt id: the number's own text decides.
        const auto literals = json_number::TopLevelNumberLiterals::scan(text);
        const auto attemptId = literals.integer(QStringLiteral("attempt_id"));
        const QJsonValue title = doc.object().value(QLatin1String("title"));
        // Both tests of attempt_id must hold, and the id has to be positive.
        // {"attempt_id":12,"title":"QA"} is accepted, while an id of 0, an id of "12" or a missing
        // title discards the record. An empty title still passes.
        if (doc.object().value(QLatin1String("attempt_id")).isDouble() && attemptId && *attemptId > 0
            && title.isString())
            co_return InterviewJdAttachment{*attemptId, title.toString()};
    }
    qCInfo(lcHomePrefs) << "Removed an unreadable default JD";
    (void)co_await m_preferences->saveInterviewDefaultJd(*suffix, std::nullopt);
    co_return std::nullopt;
}

// No attachment leaves the record empty, and saving an empty record clears the account's default,
// as the cleanup in read() does. The outcome of the save is dropped, so the caller isn't told of a
// failure.
QCoro::Task<> SharedPreferencesInterviewDefaultJdStore::write(std::optional<InterviewJdAttachment> attachment)
{
    const auto suffix = co_await ResumeImportAccountScopeProvider::currentAccountSuffix(m_scopes);
    if (!suffix)
        co_return;
    std::optional<QString> record;
    if (attachment)
        record = QString::fromUtf8(OrderedJsonObject{{QStringLiteral("attempt_id"), attachment->attemptId},
                                                     {QStringLiteral("title"), attachment->title}}
                                       .toJson());
    (void)co_await m_preferences->saveInterviewDefaultJd(*suffix, record);
}
