#pragma once

#include "utils/err.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

enum class WrittenTestRequestQuestionType { simple, algorithm };
enum class WrittenTestAlgoProgrammingLang { python, java, cpp, javascript, golang };
enum class WrittenTestQuestionImageFormat { png, jpeg, webp, gif };

// "python", "java", …: the value's name, which is also its wire text.
QString writtenTestAlgoProgrammingLangName(WrittenTestAlgoProgrammingLang lang);
std::optional<WrittenTestAlgoProgrammingLang> writtenTestAlgoProgrammingLangFromName(const QString &name);
// "simple" / "algorithm": the name analytics records (not the wire text).
QString writtenTestQuestionTypeName(WrittenTestRequestQuestionType type);

struct SimpleWrittenTestQuestionInstruction {
    QString name;
    QString description;

    QString toString() const;
    bool operator==(const SimpleWrittenTestQuestionInstruction &) const = default;
};
size_t qHash(const SimpleWrittenTestQuestionInstruction &instruction, size_t seed = 0) noexcept;

struct WrittenTestQuestionImage {
    QByteArray bytes;
    WrittenTestQuestionImageFormat format = WrittenTestQuestionImageFormat::png;
    bool operator==(const WrittenTestQuestionImage &) const = default;
};

struct WrittenTestRequest {
    WrittenTestRequestQuestionType questionType = WrittenTestRequestQuestionType::simple;
    QString text;
    QStringList imageRefs;
    QString language = QStringLiteral("zh-CN");
    QString simpleQuestionInstruction;
    WrittenTestAlgoProgrammingLang algoProgrammingLang = WrittenTestAlgoProgrammingLang::python;
    QString requestId;
    WrittenTestQuestionImage questionImage;
    bool operator==(const WrittenTestRequest &) const = default;
};

// One captured question: the screenshot as the computer sent it and the answer so far.
struct WrittenQuestionAnswer {
    QString questionImg;
    QString answer;

    WrittenQuestionAnswer withAnswer(const QString &text) const { return {questionImg, text}; }
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const WrittenQuestionAnswer &) const = default;
};

// One message of the answer stream.
struct StreamMessage {
    std::optional<QString> content;
    std::optional<QString> process;
    std::optional<QString> reasoningContent;
    std::optional<QString> finishReason;
    std::optional<bool> refresh;
    std::optional<QString> function;
    std::optional<QString> error;
    std::optional<Err> err;
    std::optional<QString> audioTranscription;

    QJsonObject toJson() const;
    bool operator==(const StreamMessage &) const = default;
};

// The answer of one question as its stream messages arrive: a process text and a content
// text, folded into the answer shown.
class WrittenTestAnswerFold {
public:
    enum class Step {
        ignored,  // a refresh, or a message without text
        appended, // process or content grew
        failed,   // an error message: the answer ends with errorText
    };

    Step apply(const StreamMessage &message);
    // The stream itself failed with this error's text form.
    void applyStreamError(const QString &errorText);

    const QString &errorText() const { return m_errorText; }
    const QString &process() const { return m_process; }
    const QString &content() const { return m_content; }
    // The trimmed process and content, the empty ones left out, joined by a blank line.
    QString answer() const;
    bool hasText() const;

private:
    QString m_process;
    QString m_content;
    QString m_errorText;
};
