/*
 * Answers which speech languages and translation pairs a catalog permits, and builds the built-in
 * one. Both pair queries look the source up first, so an unknown source code gives false or an
 * empty list. Codes compare exactly, case included.
 */
#include "interview_language_catalog.h"

std::optional<InterviewLanguageOption> InterviewLanguageCatalog::source(const QString &code) const
{
    for (const auto &s : sources) {
        if (s.code == code)
            return s;
    }
    return std::nullopt;
}

bool InterviewLanguageCatalog::allows(const QString &sourceCode, const std::optional<QString> &targetCode) const
{
    const auto s = source(sourceCode);
    if (!s)
        return false;
    // No target means no translation, which every listed source permits; fallback sources pass
    // only this way, as their target lists are empty.
    if (!targetCode)
        return true;
    return s->translationTargets.contains(*targetCode);
}

QList<InterviewLanguageOption> InterviewLanguageCatalog::targetsFor(const QString &sourceCode) const
{
    QList<InterviewLanguageOption> out;
    const auto s = source(sourceCode);
    if (!s)
        return out;
    // The source's own list sets the order: codes ja, en against targets en, ja give ja, en. A
    // code without an entry in targets is dropped.
    for (const QString &code : s->translationTargets) {
        for (const auto &t : targets) {
            if (t.code == code) {
                out.append(t);
                break;
            }
        }
    }
    return out;
}

InterviewLanguageCatalog InterviewLanguageCatalog::fallback(const QString &locale, const QString &nodeId)
{
    // Only the exact zh-CN locale gets Chinese; zh-TW, for example, gets en-US as its default
    // source.
    const bool chinese = locale == QLatin1String("zh-CN");
    InterviewLanguageCatalog c;
    c.nodeId = nodeId;
    c.defaultSource = chinese ? QStringLiteral("zh-CN") : QStringLiteral("en-US");
    c.sources = {
        {QStringLiteral("zh-CN"), chinese ? QStringLiteral("中文") : QStringLiteral("Chinese"), {}, QString()},
        {QStringLiteral("en-US"), QStringLiteral("English (US)"), {}, QString()},
    };
    return c;
}

bool isInterviewLanguageRejectionReason(const QString &reason)
{
    return reason == QLatin1String("unsupported_source_language")
        || reason == QLatin1String("unsupported_translation_target")
        || reason == QLatin1String("unsupported_translation_pair")
        || reason == QLatin1String("language_route_unavailable");
}
