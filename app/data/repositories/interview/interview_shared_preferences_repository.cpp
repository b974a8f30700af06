/*
 * Keeps the interview settings in the preferences store, one key per setting, and turns store
 * failures into Error results. Each getter and setter runs its store access as a lambda inside
 * guarded, which logs and converts exceptions, so callers check the Result instead of catching.
 * Instruction lists are stored as one JSON text per element and are read leniently, element by
 * element. Older formats are handled on reading: former speech-language names are translated to
 * codes, and instructions without an id get one derived from their content.
 */
#include "data/repositories/interview/interview_shared_preferences_repository.h"

#include "data/services/preferences/preferences_store.h"
#include "utils/ordered_json.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInterviewPrefs, "kestrova.interview.preferences")

namespace {

// Raised when the store answers a write with false instead of throwing. It is thrown inside
// guarded, so the caller sees an Error, and its text reads "Exception: " followed by the
// operation's warning.
class PreferenceWriteRefused : public AppException {
public:
    explicit PreferenceWriteRefused(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("Exception: ") + message; }
    KESTROVA_EXCEPTION_SHARE(PreferenceWriteRefused)
    QString message;
};

// Runs one store access; a store failure is logged under the operation's warning and
// becomes an Error.
template <typename T, typename F>
Result<T> guarded(const char *warning, F &&access)
{
    // The access runs right here, before guarded returns, which is why the callers' lambdas can
    // capture locals and parameters by reference. The AppException handler stands first so that
    // such an error keeps its own type through share(); other standard exceptions are reduced to a
    // StorageException with their what() text.
    try {
        // A void access has no value to hand to ok(), so it needs a branch of its own, chosen at
        // compile time.
        if constexpr (std::is_void_v<T>) {
            access();
            return Result<void>::ok();
        } else {
            return Result<T>::ok(access());
        }
    } catch (const AppException &e) {
        qCWarning(lcInterviewPrefs).noquote() << warning << e.toString();
        return Result<T>::error(e.share());
    } catch (const std::exception &e) {
        qCWarning(lcInterviewPrefs).noquote() << warning << e.what();
        return Result<T>::error(StorageException(QString::fromUtf8(e.what())));
    }
}

// Maps former enum-style names to language codes. Two names may share a code, as cnMandarin and
// cnInformationTechnology both give zh-CN, so the table cannot be reversed. It is built on the
// first call and shared afterwards.
const QHash<QString, QString> &legacySpeechLanguages()
{
    static const QHash<QString, QString> table{
        {"cnMandarin", "zh-CN"},   {"cnInformationTechnology", "zh-CN"}, {"cnCantonese", "zh-HK"},
        {"cnTaiwanese", "zh-TW"},  {"usEnglish", "en-US"},               {"ukEnglish", "en-GB"},
        {"auEnglish", "en-AU"},    {"nzEnglish", "en-NZ"},               {"ieEnglish", "en-IE"},
        {"hkEnglish", "en-HK"},    {"sgEnglish", "en-SG"},               {"idIndonesian", "id-ID"},
        {"filFilipino", "fil-PH"}, {"thThai", "th-TH"},                  {"loLao", "lo-LA"},
        {"viVietnamese", "vi-VN"}, {"msMalay", "ms-MY"},                 {"esSpanish", "es-ES"},
        {"frFrench", "fr-FR"},     {"deGerman", "de-DE"},                {"jaJapanese", "ja-JP"},
        {"koKorean", "ko-KR"},     {"itItalian", "it-IT"},               {"nlDutch", "nl-NL"},
        {"ptPortuguese", "pt-PT"}, {"ruRussian", "ru-RU"},               {"trTurkish", "tr-TR"},
        {"plPolish", "pl-PL"},     {"svSwedish", "sv-SE"},               {"daDanish", "da-DK"},
        {"fiFinnish", "fi-FI"},    {"nbNorwegian", "nb-NO"},             {"elGreek", "el-GR"},
    };
    return table;
}

// A missing field or one of another JSON type reads as empty text, so an element with a damaged
// field is still kept.
QString textOrEmpty(const QJsonValue &value) { return value.isString() ? value.toString() : QString(); }

} // namespace

InterviewSharedPreferencesRepository::InterviewSharedPreferencesRepository(std::shared_ptr<PreferencesStore> store)
    : m_store(std::move(store))
{
}

std::optional<QString> InterviewSharedPreferencesRepository::legacySpeechLanguageCode(const QString &storedValue)
{
    // Takes what follows the last dot: "SpeechLanguage.usEnglish" gives "usEnglish" and so
    // "en-US". Without a dot lastIndexOf returns -1, the start becomes 0 and the whole text is
    // looked up.
    const QString name = storedValue.mid(storedValue.lastIndexOf(QLatin1Char('.')) + 1);
    const auto it = legacySpeechLanguages().constFind(name);
    if (it == legacySpeechLanguages().constEnd())
        return std::nullopt;
    return *it;
}

QString InterviewSharedPreferencesRepository::legacyInstructionId(int index, const QString &name,
                                                                  const QString &description)
{
    // Hashes the decimal index, the name and the description with a zero byte between them. The
    // separators keep neighbouring texts apart: name "ab" with description "c" hashes differently
    // from "a" with "bc". Because the index takes part, two identical instructions at different
    // positions get different ids, and changing the byte layout would change the ids of
    // instructions still stored without one.
    QByteArray bytes = QByteArray::number(index);
    bytes.append('\0').append(name.toUtf8()).append('\0').append(description.toUtf8());
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // 20 hex digits keep 80 bits of the hash, which makes an id 27 characters long with its
    // prefix.
    return QStringLiteral("legacy-") + QString::fromLatin1(hex.left(20));
}

QCoro::Task<Result<std::optional<QString>>> InterviewSharedPreferencesRepository::getSpeechLanguageCode()
{
    co_return guarded<std::optional<QString>>("Failed to get speech language", [&]() -> std::optional<QString> {
        // The current key wins whenever it holds a text, so a code saved by the user is not
        // overridden by the legacy value.
        if (auto code = m_store->getString(QLatin1String(kSpeechLanguageCodeKey)))
            return code;
        const auto legacy = m_store->getString(QLatin1String(kLegacySpeechLanguageKey));
        if (!legacy)
            return std::nullopt;
        const auto code = legacySpeechLanguageCode(*legacy);
        // Storing the translated code lets the next read stop at the first lookup. The legacy
        // entry stays in place. A name missing from the table writes nothing and reads as none, so
        // the translation is tried again next time.
        if (code)
            m_store->setString(QLatin1String(kSpeechLanguageCodeKey), *code);
        return code;
    });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveSpeechLanguageCode(QString code)
{
    co_return guarded<void>("Failed to save speech language",
                            [&] { m_store->setString(QLatin1String(kSpeechLanguageCodeKey), code); });
}

QCoro::Task<Result<std::optional<QString>>> InterviewSharedPreferencesRepository::getModelTier()
{
    // An absent entry passes through as an ok result holding none, which keeps "not set" distinct
    // from a failed read. The other plain getters below work the same way.
    co_return guarded<std::optional<QString>>("Failed to get model tier",
                                              [&] { return m_store->getString(QLatin1String(kModelTierKey)); });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveModelTier(QString tierId)
{
    co_return guarded<void>("Failed to save model tier",
                            [&] { m_store->setString(QLatin1String(kModelTierKey), tierId); });
}

QCoro::Task<Result<std::optional<bool>>> InterviewSharedPreferencesRepository::getKnowledgeBaseEnabled()
{
    co_return guarded<std::optional<bool>>("Failed to get knowledge base enabled", [&] {
        return m_store->getBool(QLatin1String(kKnowledgeBaseEnabledKey));
    });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveKnowledgeBaseEnabled(bool enabled)
{
    co_return guarded<void>("Failed to save knowledge base enabled",
                            [&] { m_store->setBool(QLatin1String(kKnowledgeBaseEnabledKey), enabled); });
}

QCoro::Task<Result<std::optional<qint64>>> InterviewSharedPreferencesRepository::getSilenceTimeout()
{
    co_return guarded<std::optional<qint64>>("Failed to get silence timeout",
                                             [&] { return m_store->getInt(QLatin1String(kSilenceTimeoutKey)); });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveSilenceTimeout(qint64 milliseconds)
{
    // The value is stored as given, with no range check here, so limits are up to the caller.
    co_return guarded<void>("Failed to save silence timeout",
                            [&] { m_store->setInt(QLatin1String(kSilenceTimeoutKey), milliseconds); });
}

QCoro::Task<Result<std::optional<bool>>> InterviewSharedPreferencesRepository::getAutoJumpToNewQuestion()
{
    co_return guarded<std::optional<bool>>("Failed to get auto jump to new question",
                                           [&] { return m_store->getBool(QLatin1String(kAutoJumpKey)); });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveAutoJumpToNewQuestion(bool enabled)
{
    co_return guarded<void>("Failed to save auto jump to new question",
                            [&] { m_store->setBool(QLatin1String(kAutoJumpKey), enabled); });
}

QCoro::Task<Result<QList<InterviewAnswerInstruction>>>
InterviewSharedPreferencesRepository::getInterviewAnswerInstructions()
{
    co_return guarded<QList<InterviewAnswerInstruction>>("Failed to get interview answer instructions", [&] {
        QList<InterviewAnswerInstruction> out;
        const auto stored = m_store->getStringList(QLatin1String(kAnswerInstructionsKey));
        // A list that was never saved reads as an empty list, not as an error.
        if (!stored)
            return out;
        // The index counts stored positions, skipped elements included. If element 0 is corrupt,
        // element 1 still derives its id from index 1, so the id does not depend on whether its
        // neighbours can be read.
        for (int index = 0; index < stored->size(); ++index) {
            const QJsonDocument doc = QJsonDocument::fromJson(stored->at(index).toUtf8());
            // One corrupt element is skipped, not fatal: failing the whole read would let the
            // next save replace the user's list with an empty one.
            if (!doc.isObject()) {
                qCWarning(lcInterviewPrefs) << "Skipped a stored answer instruction that is not an object at index"
                                            << index;
                continue;
            }
            const QJsonObject object = doc.object();
            const QString name = textOrEmpty(object.value(QLatin1String("name")));
            const QString description = textOrEmpty(object.value(QLatin1String("description")));
            const QJsonValue id = object.value(QLatin1String("id"));
            // An id of nothing but whitespace counts as missing. A usable id is kept exactly as
            // stored, without trimming, so it still matches the separately saved current
            // instruction id.
            if (id.isString() && !id.toString().trimmed().isEmpty())
                out.append(InterviewAnswerInstruction(name, description, id.toString()));
            else
                out.append(InterviewAnswerInstruction(name, description, legacyInstructionId(index, name, description)));
        }
        return out;
    });
}

QCoro::Task<VoidResult>
InterviewSharedPreferencesRepository::saveInterviewAnswerInstructions(QList<InterviewAnswerInstruction> instructions)
{
    static const char *warning = "Failed to save interview answer instructions";
    co_return guarded<void>(warning, [&] {
        // Replaces the whole stored list. Ids derived on reading are written out here like the
        // others, and from then on they stay fixed even when the instruction is moved or edited.
        QStringList texts;
        texts.reserve(instructions.size());
        for (const auto &instruction : instructions)
            texts << QString::fromUtf8(OrderedJsonObject{{QStringLiteral("id"), instruction.id()},
                                                         {QStringLiteral("name"), instruction.name()},
                                                         {QStringLiteral("description"), instruction.description()}}
                                           .toJson());
        // The store can refuse a write by returning false; throwing turns that into the same
        // logged Error as an exception from the store.
        if (!m_store->setStringList(QLatin1String(kAnswerInstructionsKey), texts))
            throw PreferenceWriteRefused(QString::fromLatin1(warning));
    });
}

QCoro::Task<Result<std::optional<QString>>> InterviewSharedPreferencesRepository::getCurrentInterviewAnswerInstructionId()
{
    co_return guarded<std::optional<QString>>(
        "Failed to get current interview answer instruction id", [&]() -> std::optional<QString> {
            auto id = m_store->getString(QLatin1String(kCurrentAnswerInstructionIdKey));
            // Translates the marker back for callers, who see three cases: none when the key is
            // absent, empty text for the marker, and otherwise the chosen id.
            if (id && *id == QLatin1String(kDefaultAnswerInstructionMarker))
                return QString(QLatin1String(""));
            return id;
        });
}

QCoro::Task<VoidResult>
InterviewSharedPreferencesRepository::saveCurrentInterviewAnswerInstructionId(std::optional<QString> id)
{
    static const char *warning = "Failed to save current interview answer instruction id";
    co_return guarded<void>(warning, [&] {
        // None must be written as the marker, not left out, because an absent key would read back
        // as "nothing was ever chosen".
        const QString value = id ? *id : QString::fromLatin1(kDefaultAnswerInstructionMarker);
        if (!m_store->setString(QLatin1String(kCurrentAnswerInstructionIdKey), value))
            throw PreferenceWriteRefused(QString::fromLatin1(warning));
    });
}

QCoro::Task<Result<std::optional<QUrl>>> InterviewSharedPreferencesRepository::getLocalNetworkConnectionUrl()
{
    co_return guarded<std::optional<QUrl>>("Failed to get local network connection url",
                                           [&]() -> std::optional<QUrl> {
        const auto text = m_store->getString(QLatin1String(kLocalNetworkConnectionUrlKey));
        if (!text)
            return std::nullopt;
        // StrictMode rejects malformed text instead of repairing it. A stored text that fails, an
        // empty one included, is raised as an exception and becomes an Error, while an absent
        // entry is simply none.
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid())
            throw FormatException(QStringLiteral("Invalid URI: ") + url.errorString());
        return url;
    });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveLocalNetworkConnectionUrl(QUrl url)
{
    co_return guarded<void>("Failed to save local network connection url", [&] {
        // Full encoding writes special characters in escaped form, a space in the path as %20 for
        // instance, so that the strict parse in the getter accepts the text again.
        m_store->setString(QLatin1String(kLocalNetworkConnectionUrlKey), url.toString(QUrl::FullyEncoded));
    });
}

QCoro::Task<Result<QList<SimpleWrittenTestQuestionInstruction>>>
InterviewSharedPreferencesRepository::getSimpleWrittenTestQuestionInstructions()
{
    co_return guarded<QList<SimpleWrittenTestQuestionInstruction>>(
        "Failed to get written test instructions", [&] {
            QList<SimpleWrittenTestQuestionInstruction> out;
            const auto stored = m_store->getStringList(QLatin1String(kSimpleWrittenTestInstructionsKey));
            // An absent list is treated like an empty one, so both give an empty result.
            for (const QString &text : stored.value_or(QStringList())) {
                const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
                // A corrupt element is skipped so the next save keeps the others.
                if (!doc.isObject())
                    continue;
                // These instructions carry no id, so unlike the answer instructions nothing has to
                // be derived for older entries.
                out.append({textOrEmpty(doc.object().value(QLatin1String("name"))),
                            textOrEmpty(doc.object().value(QLatin1String("description")))});
            }
            return out;
        });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveSimpleWrittenTestQuestionInstructions(
    QList<SimpleWrittenTestQuestionInstruction> instructions)
{
    static const char *warning = "Failed to save written test instructions";
    co_return guarded<void>(warning, [&] {
        QStringList texts;
        // The field names must match those the getter looks up; a renamed field would read back as
        // empty text.
        for (const auto &instruction : instructions)
            texts << QString::fromUtf8(OrderedJsonObject{{QStringLiteral("name"), instruction.name},
                                                         {QStringLiteral("description"), instruction.description}}
                                           .toJson());
        if (!m_store->setStringList(QLatin1String(kSimpleWrittenTestInstructionsKey), texts))
            throw PreferenceWriteRefused(QString::fromLatin1(warning));
    });
}

QCoro::Task<Result<std::optional<WrittenTestAlgoProgrammingLang>>>
InterviewSharedPreferencesRepository::getAlgoProgrammingLang()
{
    co_return guarded<std::optional<WrittenTestAlgoProgrammingLang>>(
        "Failed to get algorithm programming language", [&]() -> std::optional<WrittenTestAlgoProgrammingLang> {
            const auto stored = m_store->getString(QLatin1String(kAlgoProgrammingLangKey));
            const QString prefix = QStringLiteral("WrittenTestAlgoProgrammingLang.");
            // A value without the prefix reads as none, not as an error. With it, the remainder is
            // looked up: "WrittenTestAlgoProgrammingLang.X" is resolved as "X".
            if (!stored || !stored->startsWith(prefix))
                return std::nullopt;
            return writtenTestAlgoProgrammingLangFromName(stored->mid(prefix.size()));
        });
}

QCoro::Task<VoidResult> InterviewSharedPreferencesRepository::saveAlgoProgrammingLang(WrittenTestAlgoProgrammingLang lang)
{
    static const char *warning = "Failed to save algorithm programming language";
    co_return guarded<void>(warning, [&] {
        // Writes the same prefix the getter requires; changing it in one place alone would make
        // saved languages read as none.
        if (!m_store->setString(QLatin1String(kAlgoProgrammingLangKey),
                                QStringLiteral("WrittenTestAlgoProgrammingLang.") + writtenTestAlgoProgrammingLangName(lang)))
            throw PreferenceWriteRefused(QString::fromLatin1(warning));
    });
}
