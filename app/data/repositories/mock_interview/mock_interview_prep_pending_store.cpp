/*
 * Encodes and strictly decodes the pending plan-creation record, connects it to the preferences
 * under a key for its account, and stores the choice to show answers. Decoding checks every field
 * before it fills the record, so a caller gets either a complete record or a FormatException. The
 * answer choice is a single flag kept apart from the records, and losing it is only logged.
 */
#include "mock_interview_prep_pending_store.h"

#include "data/services/preferences/preferences_store.h"
#include "utils/app_exception.h"
#include "utils/json_number.h"
#include "utils/unicode_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnswerChoice, "kestrova.mock_interview.answer_choice")

namespace {

// Marked as not returning, so the checks below can go on to use their values without an else
// branch.
[[noreturn]] void fail(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

// Exact, case-sensitive match: "good" passes, "Good" and "" do not. A new tier must be added here,
// or records that carry it will no longer decode.
bool isTier(const QJsonValue &value)
{
    static const QStringList tiers{QStringLiteral("free"), QStringLiteral("general"), QStringLiteral("good"),
                                   QStringLiteral("best")};
    return value.isString() && tiers.contains(value.toString());
}

// Trims only to test: " a " passes and is later stored with its spaces.
bool isNotBlank(const QJsonValue &value)
{
    return value.isString() && !unicode_text::trimmed(value.toString()).isEmpty();
}

} // namespace

// Works on a copy; the record it is called on keeps its old fit id.
MockInterviewPrepPendingRecord MockInterviewPrepPendingRecord::withFitAttemptId(qint64 id) const
{
    MockInterviewPrepPendingRecord copy = *this;
    copy.fitAttemptId = id;
    return copy;
}

OrderedJsonObject MockInterviewPrepPendingRecord::toJson() const
{
    // fromJson accepts only version 1, so a change of this number has to be made in both places.
    OrderedJsonObject out{{QStringLiteral("version"), 1},
                          {QStringLiteral("account_scope"), accountScope},
                          {QStringLiteral("resume_analysis_attempt_id"), resumeAnalysisAttemptId},
                          {QStringLiteral("jd_attempt_id"), jdAttemptId},
                          {QStringLiteral("tier"), tier},
                          {QStringLiteral("request_id"), requestId}};
    if (fitAttemptId)
        out.insert(QStringLiteral("fit_attempt_id"), *fitAttemptId);
    return out;
}

MockInterviewPrepPendingRecord MockInterviewPrepPendingRecord::fromJson(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail("pending mock interview prep must be an object");
    const QJsonObject o = document.object();
    // Integers come from this scan of the raw text and strings from the parsed document; both must
    // be given the same bytes.
    const auto literals = json_number::TopLevelNumberLiterals::scan(json);
    const auto integer = [&](const char *key) { return literals.integer(QLatin1String(key)); };
    // A missing version gives an empty value, which also differs from 1 and is rejected.
    if (integer("version") != std::optional<qint64>(1))
        fail("unsupported pending mock interview prep version");

    MockInterviewPrepPendingRecord r;
    const QJsonValue scope = o.value(QLatin1String("account_scope"));
    const QJsonValue tier = o.value(QLatin1String("tier"));
    const QJsonValue requestId = o.value(QLatin1String("request_id"));
    const auto resumeAttempt = integer("resume_analysis_attempt_id");
    const auto jdAttempt = integer("jd_attempt_id");
    const QJsonValue fit = o.value(QLatin1String("fit_attempt_id"));
    const auto fitAttempt = integer("fit_attempt_id");
    // A missing member and an explicit null both mean no fit attempt yet. Anything else must be a
    // positive integer: 42 is kept, while 0, -1 or "42" makes the whole record invalid.
    const bool fitAbsent = fit.isUndefined() || fit.isNull();
    if (!isNotBlank(scope) || !resumeAttempt || *resumeAttempt <= 0 || !jdAttempt || *jdAttempt <= 0
        || !isTier(tier) || !isNotBlank(requestId) || requestId.toString().contains(QLatin1Char('/'))
        || (!fitAbsent && (!fitAttempt || *fitAttempt <= 0)))
        fail("invalid pending mock interview prep");
    // Reached only once all checks have passed, so the dereferences below cannot meet an empty
    // value.
    r.accountScope = scope.toString();
    r.resumeAnalysisAttemptId = *resumeAttempt;
    r.jdAttemptId = *jdAttempt;
    r.tier = tier.toString();
    r.requestId = requestId.toString();
    if (!fitAbsent)
        r.fitAttemptId = fitAttempt;
    return r;
}

QCoro::Task<Result<std::optional<QString>>>
PendingRecordKind<MockInterviewPrepPendingRecord>::fetch(SharedPreferencesService *preferences, QString scope)
{
    // Reading and saving derive the key from the scope in the same way; if one changed alone, a
    // saved record would not be found again.
    co_return co_await preferences->fetchMockInterviewPrepPending(accountKey(scope));
}

QCoro::Task<VoidResult> PendingRecordKind<MockInterviewPrepPendingRecord>::save(SharedPreferencesService *preferences,
                                                                                 QString scope,
                                                                                 std::optional<QString> text)
{
    co_return co_await preferences->saveMockInterviewPrepPending(accountKey(scope), std::move(text));
}

SharedPreferencesMockInterviewAnswerChoiceStore::SharedPreferencesMockInterviewAnswerChoiceStore(
    PreferencesStore *preferences)
    : m_preferences(preferences)
{
}

std::optional<bool> SharedPreferencesMockInterviewAnswerChoiceStore::readShowsAnswers()
{
    // Passed on as it is, so the caller can tell no stored choice from a stored false.
    return m_preferences->getBool(kKey);
}

void SharedPreferencesMockInterviewAnswerChoiceStore::writeShowsAnswers(bool value)
{
    // The caller is not told of a refused write; the next read then simply does not reflect this
    // choice.
    if (!m_preferences->setBool(kKey, value))
        qCInfo(lcAnswerChoice) << "the answer choice was not stored";
}
