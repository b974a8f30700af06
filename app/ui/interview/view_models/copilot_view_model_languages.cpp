// The language catalogue of the selected node, the speech language and translation choice,
// and the account's hotwords.

#include "ui/interview/view_models/copilot_view_model.h"

#include "config/app_settings_provider.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "utils/detach.h"

#include <QSet>

namespace {

// Keeps the language choice consistent with what the selected node offers, and manages the
// account's hotwords. reloadInterviewLanguages fetches a catalogue, picks a speech language from
// it and drops a translation target the pair does not allow; the two setters apply the same
// catalogue to the user's own choices and ignore changes while the choice is frozen. A generation
// counter lets a newer reload supersede an older one that is still waiting. The hotword coroutines
// each have their own busy flag but share m_hotwordsError, and test a QPointer before writing
// members after an await.
class CopilotTextException : public AppException {
public:
    explicit CopilotTextException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(CopilotTextException)
    QString message;
};

// No selected node is written as "main", so a catalogue for the default node can be compared by id
// like the others.
QString nodeKey(const std::optional<QString> &nodeId) { return nodeId.value_or(QStringLiteral("main")); }

bool hasSource(const InterviewLanguageCatalog &catalog, const QString &code) { return catalog.source(code).has_value(); }

// QString::size counts UTF-16 units, so an emoji outside the basic plane would count as two;
// converting to UCS-4 counts it as one.
int codePoints(const QString &text) { return int(text.toUcs4().size()); }

} // namespace

LocalText CopilotViewModel::translationOffByReloadNoticeText()
{
    return LocalText::of<CopilotViewModel>(
        QT_TR_NOOP("The current language or node does not support the chosen translation; translation was turned off."));
}

LocalText CopilotViewModel::speechLanguageGoneNoticeText()
{
    return LocalText::of<CopilotViewModel>(
        QT_TR_NOOP("The chosen interview language is no longer available. Please confirm the new language."));
}

LocalText CopilotViewModel::translationOffBySpeechLanguageNoticeText()
{
    return LocalText::of<CopilotViewModel>(
        QT_TR_NOOP("The current interview language does not support the chosen translation; translation was turned off."));
}

QString CopilotViewModel::tooManyHotwordsText() { return tr("You can set at most 200 hotwords."); }

QString CopilotViewModel::hotwordTooLongText() { return tr("Each hotword can have at most 64 characters."); }

QString CopilotViewModel::chooseResumeFirstText() { return tr("Please choose a resume first."); }

// --- the catalogue ---

std::optional<InterviewLanguageCatalog> CopilotViewModel::interviewLanguageCatalog() const
{
    // After a change of node the old catalogue is withheld until one for the new node is loaded,
    // so the language lists are empty in between.
    if (m_languageCatalog && m_languageCatalog->nodeId == nodeKey(m_settings.selectedEdgeNodeId))
        return m_languageCatalog;
    return std::nullopt;
}

QList<InterviewLanguageOption> CopilotViewModel::interviewLanguages() const
{
    const auto catalog = interviewLanguageCatalog();
    return catalog ? catalog->sources : QList<InterviewLanguageOption>();
}

QList<InterviewLanguageOption> CopilotViewModel::interviewTranslationTargets() const
{
    const auto catalog = interviewLanguageCatalog();
    return catalog ? catalog->targetsFor(m_settings.speechLanguageCode) : QList<InterviewLanguageOption>();
}

// Reads the held catalogue without the node test, so a readable label survives a change of node.
// If the language is not found, its code is shown.
QString CopilotViewModel::interviewSpeechLanguageLabel() const
{
    if (m_languageCatalog)
        if (const auto option = m_languageCatalog->source(m_settings.speechLanguageCode))
            return option->label;
    return m_settings.speechLanguageCode;
}

// An empty string means that translation is off. A target not found in the catalogue is shown by
// its code.
QString CopilotViewModel::interviewTranslationLabel() const
{
    if (!m_settings.translateToCode)
        return QString();
    if (m_languageCatalog)
        for (const InterviewLanguageOption &target : m_languageCatalog->targets)
            if (target.code == *m_settings.translateToCode)
                return target.label;
    return *m_settings.translateToCode;
}

QString CopilotViewModel::languageCatalogErrorText() const
{
    return m_languageCatalogError ? m_languageCatalogError->toString() : QString();
}

QCoro::Task<Result<void>> CopilotViewModel::reloadInterviewLanguages()
{
    // Each call takes a new number, which makes reloads still in flight fail the test in current
    // and end without changing anything.
    const quint64 generation = ++m_languageGeneration;
    // Remembered so that an answer can be matched to the node it was requested for, even if the
    // selection changes during the wait.
    const std::optional<QString> node = m_settings.selectedEdgeNodeId;
    // Chinese names are used for a zh locale and also when there are no app settings; any other
    // locale, such as ja, gets English names.
    const QString displayLanguage =
        m_appSettings && m_appSettings->appLocale().languageCode != QLatin1String("zh") ? QStringLiteral("en-US")
                                                                                        : QStringLiteral("zh-CN");
    m_languageCatalogLoading = true;
    emit stateChanged();
    QPointer<CopilotViewModel> self = this;
    // Newest reload, same node, not disposed.
    auto current = [&] { return self && !m_disposed && generation == m_languageGeneration; };
    // Only the newest reload may clear the loading flag; an older one would otherwise end the
    // indicator while its successor is still waiting.
    auto finish = [&] {
        if (current()) {
            m_languageCatalogLoading = false;
            emit stateChanged();
        }
    };
    // After each await: superseded, the node changed meanwhile, or the choice froze (the
    // catalog is then stale) all end the reload without touching the selection.
    auto endsHere = [&] {
        // Has to come first: the tests below read members, which is allowed only while the view
        // model is alive.
        if (!current())
            return true;
        if (node != m_settings.selectedEdgeNodeId) {
            finish();
            return true;
        }
        if (isLanguageChoiceFrozen()) {
            m_languageCatalogStale = true;
            finish();
            return true;
        }
        return false;
    };
    try {
        const auto load = co_await m_repository->getInterviewLanguages(displayLanguage, node);
        if (endsHere())
            co_return Result<void>::ok();
        m_languageCatalogStale = false;
        // A failed load leaves the previous catalogue and the selection as they were; only the
        // error state changes.
        if (load.isError()) {
            m_languageCatalogFailed = true;
            m_languageCatalogError = load.errorPtr();
            finish();
            co_return Result<void>::error(load.errorPtr());
        }
        const InterviewLanguageCatalog catalog = load.value().catalog;
        // The exception goes to the handler below, so a catalogue for the wrong node is treated
        // like a failed load. With no node selected, the expected id is "main".
        if (catalog.nodeId != nodeKey(node))
            throw CopilotTextException(QStringLiteral("language catalog node mismatch"));

        const auto stored = co_await m_preferences->getSpeechLanguageCode();
        if (endsHere())
            co_return Result<void>::ok();
        const std::optional<QString> storedCode = stored.isOk() ? stored.value() : std::nullopt;
        // The order of preference is the choice made in this view model, then the stored one, then
        // the catalogue's default. With default en, stored fr and chosen de, a catalogue without
        // de yields fr.
        QString chosen = catalog.defaultSource;
        if (m_selectedSpeechLanguageCode && hasSource(catalog, *m_selectedSpeechLanguageCode))
            chosen = *m_selectedSpeechLanguageCode;
        else if (storedCode && hasSource(catalog, *storedCode))
            chosen = *storedCode;
        const std::optional<QString> previousTarget = m_settings.translateToCode;
        const std::optional<QString> target =
            previousTarget && catalog.allows(chosen, previousTarget) ? previousTarget : std::nullopt;
        const QString previousSpeech = m_settings.speechLanguageCode;
        // Only one notice is kept, and the lost translation goes before the lost language. The
        // language notice also needs an earlier applied catalogue, so the first load does not
        // report the initial language as gone.
        if (previousTarget && !target)
            m_languageNotice = translationOffByReloadNoticeText();
        else if (m_languageCatalogApplied && previousSpeech != chosen && !hasSource(catalog, previousSpeech))
            m_languageNotice = speechLanguageGoneNoticeText();
        else
            m_languageNotice.reset();
        // A choice the catalogue lacks is forgotten here, but the stored code is not touched, so
        // it can still be picked by a later reload that offers it.
        if (m_selectedSpeechLanguageCode && !hasSource(catalog, *m_selectedSpeechLanguageCode))
            m_selectedSpeechLanguageCode.reset();
        m_languageCatalog = catalog;
        m_languageCatalogApplied = true;
        // A load can succeed and still carry a failure, so this error may be set while
        // m_languageCatalogFailed is false.
        m_languageCatalogError = load.value().failure;
        m_languageCatalogFailed = false;
        // The outer optional is filled even when target is empty, which sets translation to off;
        // calls that leave the field out keep the target as it is.
        m_settings = m_settings.copyWith(
            {.speechLanguageCode = chosen, .translateToCode = std::optional<std::optional<QString>>(target)});
        finish();
        co_return Result<void>::ok();
    } catch (const std::exception &e) {
        const auto *app = dynamic_cast<const AppException *>(&e);
        // The error outlives this handler, so it is held as a shared copy. Exceptions that are not
        // AppExceptions are replaced by a fixed text.
        const std::shared_ptr<const AppException> error =
            app ? app->share() : CopilotTextException(QStringLiteral("Language catalog unavailable")).share();
        // current runs first and guards the member access after it. If the choice has been frozen,
        // the failure is returned to the caller but not shown in the state.
        if (current() && !isLanguageChoiceFrozen()) {
            m_languageCatalogFailed = true;
            m_languageCatalogError = error;
        }
        finish();
        co_return Result<void>::error(error);
    }
}

void CopilotViewModel::setInterviewSpeechLanguageCode(const QString &code)
{
    const auto catalog = interviewLanguageCatalog();
    // Only a language from the selected node's own catalogue is accepted; other codes are ignored
    // without an error.
    if (isLanguageChoiceFrozen() || !catalog || !hasSource(*catalog, code))
        return;
    // Remembered apart from m_settings, so the next reload prefers it over the stored code.
    m_selectedSpeechLanguageCode = code;
    const std::optional<QString> previousTarget = m_settings.translateToCode;
    // The target survives only if the catalogue allows it together with the new speech language;
    // otherwise translation is turned off and a notice says so.
    const std::optional<QString> target =
        previousTarget && catalog->allows(code, previousTarget) ? previousTarget : std::nullopt;
    if (previousTarget && !target)
        m_languageNotice = translationOffBySpeechLanguageNoticeText();
    else
        m_languageNotice.reset();
    m_settings = m_settings.copyWith({.speechLanguageCode = code, .translateToCode = std::optional<std::optional<QString>>(target)});
    // Saving runs on its own, so the new language takes effect without waiting for the store.
    detach(m_preferences->saveSpeechLanguageCode(code), this, "store the speech language");
    emit stateChanged();
}

void CopilotViewModel::setTranslateToCode(std::optional<QString> code)
{
    if (isLanguageChoiceFrozen())
        return;
    // An empty code skips this test, so translation can be turned off even when no catalogue is
    // loaded.
    if (code && (!m_languageCatalog || !m_languageCatalog->allows(m_settings.speechLanguageCode, code)))
        return;
    m_settings = m_settings.copyWith({.translateToCode = std::optional<std::optional<QString>>(code)});
    emit stateChanged();
}

// --- hotwords ---

QStringList CopilotViewModel::normalizeHotwordTexts(const QStringList &texts)
{
    return normalizeHotwordTerms(texts);
}

QCoro::Task<Result<QList<InterviewHotword>>> CopilotViewModel::reloadInterviewHotwords()
{
    using R = Result<QList<InterviewHotword>>;
    m_hotwordsLoading = true;
    m_hotwordsError.reset();
    emit stateChanged();
    QPointer<CopilotViewModel> self = this;
    std::optional<R> result;
    try {
        result = co_await m_repository->listInterviewHotwords();
    } catch (const std::exception &e) {
        // Only the text of the exception is kept, so both kinds of failure are handled alike
        // below.
        result = R::error(CopilotTextException(QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return *result;
    // On failure the list from the last successful call stays visible beside the error.
    if (result->isOk())
        m_hotwords = result->value();
    else
        m_hotwordsError = result->error().toString();
    m_hotwordsLoading = false;
    emit stateChanged();
    co_return *result;
}

QCoro::Task<Result<QList<InterviewHotword>>> CopilotViewModel::replaceInterviewHotwords(QStringList texts)
{
    using R = Result<QList<InterviewHotword>>;
    // The limits are tested on the normalized terms, which are also what is sent.
    const QStringList terms = normalizeHotwordTexts(texts);
    if (terms.size() > kMaxHotwords)
        co_return R::error(CopilotTextException(tooManyHotwordsText()));
    // One term that is too long refuses the whole list before anything is sent. Length is in code
    // points: 40 emoji outside the basic plane count as 40, not 80.
    for (const QString &term : terms)
        if (codePoints(term) > kMaxHotwordCodePoints)
            co_return R::error(CopilotTextException(hotwordTooLongText()));
    m_hotwordsSaving = true;
    m_hotwordsError.reset();
    emit stateChanged();
    QPointer<CopilotViewModel> self = this;
    const R result = co_await m_repository->replaceInterviewHotwords(terms);
    if (!self)
        co_return result;
    // The list shown afterwards is the one the repository returned, not the terms that were sent.
    if (result.isOk())
        m_hotwords = result.value();
    else
        m_hotwordsError = result.error().toString();
    m_hotwordsSaving = false;
    emit stateChanged();
    co_return result;
}

// The generated words are only returned to the caller; m_hotwords is not changed.
QCoro::Task<Result<InterviewHotwordGeneration>> CopilotViewModel::generateInterviewHotwords()
{
    using R = Result<InterviewHotwordGeneration>;
    if (!m_settings.resume || m_settings.resume->id.isEmpty())
        co_return R::error(CopilotTextException(chooseResumeFirstText()));
    m_hotwordsGenerating = true;
    m_hotwordsError.reset();
    emit stateChanged();
    // The resume id and the attachment's attempt id are copied before the wait, so the request
    // does not depend on later changes to m_settings.
    const QString resumeId = m_settings.resume->id;
    const std::optional<qint64> jd =
        m_settings.jdAttachment ? std::optional<qint64>(m_settings.jdAttachment->attemptId) : std::nullopt;
    QPointer<CopilotViewModel> self = this;
    const R result = co_await m_repository->generateInterviewHotwords(false, jd, resumeId);
    if (!self)
        co_return result;
    if (result.isError())
        m_hotwordsError = result.error().toString();
    m_hotwordsGenerating = false;
    emit stateChanged();
    co_return result;
}
