/*
 * Saves and fetches the app's small records and turns each AppException from the stores into an
 * Error result, so callers need no try block for them. The token itself goes to SecretStore, while
 * PreferencesStore holds only a mark saying whether there is one; the other records go to
 * PreferencesStore as strings or a string list. Records kept per account or per resume pass
 * through _save and _fetch and differ only in their key and in the texts for logs and refusals.
 * Marking and saving the token follow a fixed order, so that a stop half-way does not hide a saved
 * token.
 */
#include "shared_preferences_service.h"

#include "preferences_store.h"
#include "secret_store.h"

#include <QLoggingCategory>

// PreferencesStore logs under the same category name, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcSharedPreferences, "kestrova.preferences")

namespace {
// A key in SecretStore, not in the preferences file.
const QString kToken = QStringLiteral("TOKEN");
// Not the token: whether one was saved on this computer, so that a start without one never
// reaches the keychain (which may be locked and ask for its password).
const QString kTokenStored = QStringLiteral("TOKEN_STORED");
// The four prefixes with V1 are completed by an account key, so each account has its own entry.
const QString kResumeImportPending = QStringLiteral("RESUME_IMPORT_PENDING_V1_");
const QString kMockInterviewPrepPending = QStringLiteral("MOCK_INTERVIEW_PREP_PENDING_V1_");
const QString kOnboardingProgress = QStringLiteral("ONBOARDING_PROGRESS_V1_");
const QString kInterviewDefaultJd = QStringLiteral("INTERVIEW_DEFAULT_JD_V1_");
// Completed by the resume's number rather than an account key: resume 42 gives
// RESUME_ANALYSIS_PENDING_CREATE_42.
const QString kResumeAnalysisPendingCreate = QStringLiteral("RESUME_ANALYSIS_PENDING_CREATE_");
} // namespace

// Makes any scope text fit to be part of a preferences key. QSettings reads a slash as a group
// separator, and the URL alphabet has - and _ where plain Base64 has + and /. The scope "u1"
// becomes "dTE", its padding sign dropped. Different scopes give different keys, and an empty
// scope gives an empty one.
QString accountKey(const QString &accountScope)
{
    return QString::fromLatin1(
        accountScope.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

SharedPreferencesService::SharedPreferencesService(std::shared_ptr<PreferencesStore> store,
                                                   std::shared_ptr<SecretStore> secrets)
    : m_store(std::move(store)), m_secrets(std::move(secrets))
{
}

// An empty optional removes the entry, while an empty string is a record like any other and is
// stored. The store can let a save down in two ways, and the rule treats them apart: it may refuse
// by answering false, or fail by throwing.
VoidResult SharedPreferencesService::_save(const QString &key, const std::optional<QString> &record,
                                           const SaveRule &rule)
{
    try {
        const bool accepted = record ? m_store->setString(key, *record) : m_store->remove(key);
        // A rule without a rejection text tolerates refusals: the result is ok and nothing is
        // logged.
        if (accepted || rule.rejection.isEmpty())
            return VoidResult::ok();
        if (!rule.rejectionLog.isEmpty())
            qCWarning(lcSharedPreferences).noquote() << rule.rejectionLog;
        return VoidResult::error(StorageException(rule.rejection));
    } catch (const AppException &e) {
        if (!rule.failureLog.isEmpty())
            qCWarning(lcSharedPreferences).noquote() << rule.failureLog << e.toString();
        return VoidResult::error(e.share());
    }
}

// An absent entry is ok with an empty optional; only an exception gives an Error. Callers can thus
// tell "nothing was saved" from "it could not be read".
Result<std::optional<QString>> SharedPreferencesService::_fetch(const QString &key, const QString &failureLog)
{
    try {
        const auto value = m_store->getString(key);
        return Result<std::optional<QString>>::ok(value);
    } catch (const AppException &e) {
        if (!failureLog.isEmpty())
            qCWarning(lcSharedPreferences).noquote() << failureLog << e.toString();
        return Result<std::optional<QString>>::error(e.share());
    }
}

QCoro::Task<VoidResult> SharedPreferencesService::saveToken(std::optional<QString> token)
{
    try {
        if (token) {
            qCDebug(lcSharedPreferences) << "Replaced token";
            // The mark goes first: a stop between the two then costs one keychain read, not
            // the sign-in.
            _markTokenStored(true);
            // If this throws, the mark stays set although no new token was saved; the next
            // fetchToken then asks the secret store, which settles it.
            co_await m_secrets->write(kToken, *token);
        } else {
            qCDebug(lcSharedPreferences) << "Removed token";
            // Here the mark goes last: if the removal throws, the token may still exist, and the
            // mark must go on saying so.
            co_await m_secrets->remove(kToken);
            _markTokenStored(false);
        }
        co_return VoidResult::ok();
    } catch (const AppException &e) {
        qCWarning(lcSharedPreferences).noquote() << "Failed to set token" << e.toString();
        co_return VoidResult::error(e.share());
    }
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchToken()
{
    try {
        qCDebug(lcSharedPreferences) << "Got token from SharedPreferences";
        // Three cases: true, false and no mark at all. The last also stands for a mark that could
        // not be read.
        std::optional<bool> marked;
        try {
            marked = m_store->getBool(kTokenStored);
        } catch (const AppException &) {
            // An unreadable preferences file says nothing: the keychain answers.
        }
        // Without a mark: a new preferences file means nothing was ever saved here; an older
        // one may come from a build that saved the token without marking it.
        std::optional<QString> token;
        // A mark of false answers "no token" without touching the keychain, and true reads it.
        // With no mark, the file's age decides: a file that was there when the store was made
        // leads to a read, a new one does not.
        if (marked.value_or(m_store->existedWhenOpened()))
            token = co_await m_secrets->read(kToken);
        // Records what was found, so the next start can decide by the mark alone. A keychain read
        // that throws never gets here: no mark is written and the next fetch asks again. A mark
        // that was already there is left as it is.
        if (!marked)
            _markTokenStored(token.has_value());
        co_return Result<std::optional<QString>>::ok(token);
    } catch (const AppException &e) {
        qCWarning(lcSharedPreferences).noquote() << "Failed to get token" << e.toString();
        co_return Result<std::optional<QString>>::error(e.share());
    }
}

// Refusals and exceptions both end here in the log, so trouble with the mark does not turn a token
// that was saved or read into an Error for the caller.
void SharedPreferencesService::_markTokenStored(bool stored)
{
    try {
        if (!m_store->setBool(kTokenStored, stored))
            qCWarning(lcSharedPreferences) << "SharedPreferences rejected the token mark";
    } catch (const AppException &e) {
        qCWarning(lcSharedPreferences).noquote() << "Failed to mark the token" << e.toString();
    }
}

// The parameter accountKey hides the function of that name: it is used as given and must already
// be in encoded form. Nothing in the body suspends, so the store has been asked before the caller
// gets its task back.
QCoro::Task<VoidResult> SharedPreferencesService::saveResumeImportPending(QString accountKey,
                                                                          std::optional<QString> record)
{
    // A lost pending record loses the import across a restart, so a refusal is an Error.
    co_return _save(kResumeImportPending + accountKey, record,
                    {QStringLiteral("Failed to save pending resume import; failure=shared_preferences_error"),
                     QStringLiteral("Failed to save pending resume import; failure=shared_preferences_rejected"),
                     QStringLiteral("SharedPreferences rejected pending resume import update")});
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchResumeImportPending(QString accountKey)
{
    // Must build the key exactly as the matching save does, or the record is never found; the same
    // holds for the other pairs below.
    co_return _fetch(kResumeImportPending + accountKey,
                     QStringLiteral("Failed to get pending resume import; failure=shared_preferences_error"));
}

QCoro::Task<VoidResult> SharedPreferencesService::saveMockInterviewPrepPending(QString accountKey,
                                                                               std::optional<QString> record)
{
    // Passing no record clears the pending entry, for this and the other records saved through
    // _save.
    co_return _save(kMockInterviewPrepPending + accountKey, record,
                    {QStringLiteral("Failed to save pending mock interview prep; failure=shared_preferences_error"),
                     QStringLiteral("Failed to save pending mock interview prep; failure=shared_preferences_rejected"),
                     QStringLiteral("SharedPreferences rejected mock interview prep update")});
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchMockInterviewPrepPending(QString accountKey)
{
    co_return _fetch(kMockInterviewPrepPending + accountKey,
                     QStringLiteral("Failed to get pending mock interview prep; failure=shared_preferences_error"));
}

QCoro::Task<VoidResult> SharedPreferencesService::saveOnboardingProgress(QString accountKey,
                                                                         std::optional<QString> record)
{
    // The empty text in the middle leaves a refusal out of the log; the caller still gets it as an
    // Error.
    co_return _save(kOnboardingProgress + accountKey, record,
                    {QStringLiteral("Failed to save onboarding progress; failure=shared_preferences_error"), QString(),
                     QStringLiteral("SharedPreferences rejected onboarding progress update")});
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchOnboardingProgress(QString accountKey)
{
    co_return _fetch(kOnboardingProgress + accountKey,
                     QStringLiteral("Failed to get onboarding progress; failure=shared_preferences_error"));
}

QCoro::Task<VoidResult> SharedPreferencesService::saveInterviewDefaultJd(QString accountKey,
                                                                         std::optional<QString> record)
{
    // Neither an exception nor a refusal is logged for this record; the returned Error is the only
    // sign of either.
    co_return _save(kInterviewDefaultJd + accountKey, record,
                    {QString(), QString(), QStringLiteral("SharedPreferences rejected default JD")});
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchInterviewDefaultJd(QString accountKey)
{
    // An empty log text keeps a failed read silent here too, though it is still returned as an
    // Error.
    co_return _fetch(kInterviewDefaultJd + accountKey, QString());
}

QCoro::Task<VoidResult> SharedPreferencesService::saveResumeAnalysisPendingCreate(qint64 resumeId,
                                                                                  std::optional<QString> record)
{
    // Restart safety of the analysis creation depends on this record: a refusal is an Error.
    co_return _save(kResumeAnalysisPendingCreate + QString::number(resumeId), record,
                    {QStringLiteral("Failed to save pending resume analysis create"), QString(),
                     QStringLiteral("SharedPreferences rejected pending resume analysis create")});
}

QCoro::Task<Result<std::optional<QString>>> SharedPreferencesService::fetchResumeAnalysisPendingCreate(qint64 resumeId)
{
    // The number is written in plain decimal, as in the save, so both meet at the same key.
    co_return _fetch(kResumeAnalysisPendingCreate + QString::number(resumeId),
                     QStringLiteral("Failed to get pending resume analysis create"));
}

// Three separate writes, not one step: if the second throws, the new latest version is already
// stored beside the old minimum and link. Only an exception gives an Error; unlike in _save, the
// answers of setString do not affect the result.
QCoro::Task<VoidResult> SharedPreferencesService::saveVersionInfo(QString latestVersion, QString minVersion,
                                                                  QString latestVersionUrl)
{
    try {
        m_store->setString(QStringLiteral("APP_LATEST_VERSION"), latestVersion);
        m_store->setString(QStringLiteral("APP_MIN_VERSION"), minVersion);
        m_store->setString(QStringLiteral("APP_LATEST_VERSION_URL"), latestVersionUrl);
        qCDebug(lcSharedPreferences) << "Saved version info";
        co_return VoidResult::ok();
    } catch (const AppException &e) {
        qCWarning(lcSharedPreferences).noquote() << "Failed to save version info" << e.toString();
        co_return VoidResult::error(e.share());
    }
}

QCoro::Task<Result<QStringList>> SharedPreferencesService::fetchKnowledgeImportDismissedBatchIds()
{
    try {
        // No entry and a stored empty list both come back as an empty list, so a first run needs
        // no special case. A list of one id, which the INI file returns as plain text, is made a
        // list again by getStringList.
        co_return Result<QStringList>::ok(
            m_store->getStringList(QString::fromLatin1(kKnowledgeImportDismissedBatchIdsKey)).value_or(QStringList()));
    } catch (const AppException &e) {
        co_return Result<QStringList>::error(e.share());
    }
}

// Replaces the stored list as a whole, so ids must also hold the ones dismissed earlier. There are
// three outcomes: ok with true when the store took the list, ok with false when it refused, and an
// Error only for an exception. A caller that tests for Error alone misses a refusal.
QCoro::Task<Result<bool>> SharedPreferencesService::saveKnowledgeImportDismissedBatchIds(QStringList ids)
{
    try {
        co_return Result<bool>::ok(m_store->setStringList(QString::fromLatin1(kKnowledgeImportDismissedBatchIdsKey), ids));
    } catch (const AppException &e) {
        co_return Result<bool>::error(e.share());
    }
}
