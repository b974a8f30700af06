/*
 * Checks a file's name, content type and size before import, and gives batches and save attempts a
 * text form. knowledgeImportFileProblem() runs the checks in turn and reports the first that
 * fails, so an unsupported type hides a wrong size.
 */
#include "knowledge_import.h"

#include "utils/text_form.h"

namespace {

constexpr qint64 kMarkdownMaxBytes = 512 * 1024;
constexpr qint64 kOtherMaxBytes = 8 * 1024 * 1024;

} // namespace

bool isKnowledgeImportMarkdown(const QString &fileName)
{
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".md")) || lower.endsWith(QLatin1String(".markdown"));
}

bool isSupportedKnowledgeImportFile(const QString &fileName, const QString &contentType)
{
    // Reduces the type to its bare lower-case form: "Text/Markdown; charset=utf-8" becomes
    // "text/markdown".
    const QString mime = contentType.toLower().section(QLatin1Char(';'), 0, 0).trimmed();
    if (fileName.toLower().endsWith(QLatin1String(".pdf")))
        return mime == QLatin1String("application/pdf");
    if (isKnowledgeImportMarkdown(fileName))
        return mime == QLatin1String("text/markdown");
    return false;
}

qint64 knowledgeImportMaxBytesFor(const QString &fileName)
{
    // Every name that is not Markdown gets the larger limit, even an unsupported one, so the limit
    // says nothing about whether the type is accepted.
    return isKnowledgeImportMarkdown(fileName) ? kMarkdownMaxBytes : kOtherMaxBytes;
}

std::optional<QString> knowledgeImportFileProblem(const QString &name, const QString &contentType, qint64 size)
{
    if (!isSupportedKnowledgeImportFile(name.trimmed(), contentType))
        return QStringLiteral("Knowledge import supports PDF and Markdown files");
    // Catches negative sizes as well as zero.
    if (size < 1)
        return QStringLiteral("Knowledge import file must not be empty");
    // The limit follows the name as passed, untrimmed.
    const qint64 limit = knowledgeImportMaxBytesFor(name);
    // The limit itself is allowed: a Markdown file of 524288 bytes passes and one of 524289 is
    // refused.
    if (size > limit)
        return QStringLiteral("Knowledge import file must be at most %1 bytes (%2 bytes provided)").arg(limit).arg(size);
    return std::nullopt;
}

QString KnowledgeImportBatch::toString() const
{
    // Prints the number of pairs in place of their questions and answers.
    return TextForm("KnowledgeImportBatch")
        .field("id", id)
        .field("status", kKnowledgeImportBatchStatusTable.toString(status))
        .field("pairs", qint64(pairs.size()))
        .field("extractedCount", extractedCount)
        .text();
}

QString KnowledgeImportSaveAttempt::toString() const
{
    return TextForm("KnowledgeImportSaveAttempt")
        .field("id", id)
        .field("status", kKnowledgeImportSaveAttemptStatusTable.toString(status))
        .field("insertedCount", insertedCount)
        .field("errorCode", errorCode)
        .text();
}
