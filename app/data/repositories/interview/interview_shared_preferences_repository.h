#pragma once

#include "domain/models/interview/interview_answer_instruction.h"
#include "domain/models/written_test/written_test_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class PreferencesStore;

// The device's interview settings in the preferences file. Applies no defaults: an absent
// value reads as none, and the copilot view model decides what it means.
class InterviewSharedPreferencesRepository {
public:
    static constexpr auto kSpeechLanguageCodeKey = "INTERVIEW_SPEECH_LANGUAGE_CODE";
    static constexpr auto kLegacySpeechLanguageKey = "INTERVIEW_SPEECH_LANGUAGE";
    static constexpr auto kModelTierKey = "INTERVIEW_MODEL_TIER";
    static constexpr auto kKnowledgeBaseEnabledKey = "INTERVIEW_KNOWLEDGE_BASE_ENABLED";
    static constexpr auto kSilenceTimeoutKey = "INTERVIEW_SILENCE_TIMEOUT";
    static constexpr auto kAutoJumpKey = "INTERVIEW_AUTO_JUMP_TO_NEW_QUESTION";
    static constexpr auto kAnswerInstructionsKey = "INTERVIEW_INTERVIEW_ANSWER_INSTRUCTIONS";
    static constexpr auto kCurrentAnswerInstructionIdKey = "INTERVIEW_CURRENT_INTERVIEW_ANSWER_INSTRUCTION_ID";
    static constexpr auto kLocalNetworkConnectionUrlKey = "INTERVIEW_LOCAL_NETWORK_CONNECTION_URL";
    static constexpr auto kAlgoProgrammingLangKey = "INTERVIEW_ALGO_PROGRAMMING_LANG";
    static constexpr auto kSimpleWrittenTestInstructionsKey = "INTERVIEW_SIMPLE_WRITTEN_TEST_QUESTION_INSTRUCTIONS";
    // Stored for "the service's default instruction was chosen".
    static constexpr auto kDefaultAnswerInstructionMarker = "__VORNIX_DEFAULT_ANSWER_PROMPT__";

    explicit InterviewSharedPreferencesRepository(std::shared_ptr<PreferencesStore> store);
    virtual ~InterviewSharedPreferencesRepository() = default;

    // Falls back to the legacy key once and migrates its value.
    QCoro::Task<Result<std::optional<QString>>> getSpeechLanguageCode();
    QCoro::Task<VoidResult> saveSpeechLanguageCode(QString code);
    QCoro::Task<Result<std::optional<QString>>> getModelTier();
    QCoro::Task<VoidResult> saveModelTier(QString tierId);
    QCoro::Task<Result<std::optional<bool>>> getKnowledgeBaseEnabled();
    QCoro::Task<VoidResult> saveKnowledgeBaseEnabled(bool enabled);
    QCoro::Task<Result<std::optional<qint64>>> getSilenceTimeout();
    QCoro::Task<VoidResult> saveSilenceTimeout(qint64 milliseconds);
    QCoro::Task<Result<std::optional<bool>>> getAutoJumpToNewQuestion();
    QCoro::Task<VoidResult> saveAutoJumpToNewQuestion(bool enabled);
    QCoro::Task<Result<QList<InterviewAnswerInstruction>>> getInterviewAnswerInstructions();
    // Virtual so a test can make the ordered instruction writes slow or fail.
    virtual QCoro::Task<VoidResult> saveInterviewAnswerInstructions(QList<InterviewAnswerInstruction> instructions);
    // The empty text: the default instruction was chosen; none: nothing was ever chosen.
    QCoro::Task<Result<std::optional<QString>>> getCurrentInterviewAnswerInstructionId();
    // None stores the default-instruction marker.
    virtual QCoro::Task<VoidResult> saveCurrentInterviewAnswerInstructionId(std::optional<QString> id);
    QCoro::Task<Result<std::optional<QUrl>>> getLocalNetworkConnectionUrl();
    QCoro::Task<VoidResult> saveLocalNetworkConnectionUrl(QUrl url);

    // The written test's settings: each instruction as the JSON text {"name", "description"};
    // the language as "WrittenTestAlgoProgrammingLang." and its name. Virtual so a test can
    // refuse the instruction write.
    QCoro::Task<Result<QList<SimpleWrittenTestQuestionInstruction>>> getSimpleWrittenTestQuestionInstructions();
    virtual QCoro::Task<VoidResult>
    saveSimpleWrittenTestQuestionInstructions(QList<SimpleWrittenTestQuestionInstruction> instructions);
    QCoro::Task<Result<std::optional<WrittenTestAlgoProgrammingLang>>> getAlgoProgrammingLang();
    QCoro::Task<VoidResult> saveAlgoProgrammingLang(WrittenTestAlgoProgrammingLang lang);

    // The code a former speech-language value's name stands for; matched case-sensitively.
    static std::optional<QString> legacySpeechLanguageCode(const QString &storedValue);
    // The stable id of an instruction stored without one, from its position and texts.
    static QString legacyInstructionId(int index, const QString &name, const QString &description);

private:
    std::shared_ptr<PreferencesStore> m_store;
};
