#include "ui/interview/view_models/interview_settings_pickers.h"

#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/interview/view_models/interview_picker_rules.h"
#include "utils/detach.h"


using namespace interview_pickers;

namespace {

QString answerPromptErrorMessage(const AppException &error)
{
    const auto *invalid = dynamic_cast<const InterviewAnswerInstructionValidationException *>(&error);
    if (!invalid)
        return InterviewSettingsPickers::tr("Failed to save the prompt. Try again.");
    switch (invalid->failure) {
    case InterviewAnswerInstructionValidationFailure::emptyName:
        return InterviewSettingsPickers::tr("Enter a prompt name");
    case InterviewAnswerInstructionValidationFailure::nameTooLong:
        return InterviewSettingsPickers::tr("Names can be up to 32 characters");
    case InterviewAnswerInstructionValidationFailure::emptyDescription:
        return InterviewSettingsPickers::tr("Enter prompt content");
    case InterviewAnswerInstructionValidationFailure::descriptionTooLong:
        return InterviewSettingsPickers::tr("Prompt content can be up to 500 characters");
    case InterviewAnswerInstructionValidationFailure::duplicateId:
        break;
    }
    return InterviewSettingsPickers::tr("Failed to save the prompt. Try again.");
}

} // namespace

InterviewSettingsPickers::InterviewSettingsPickers(QObject *parent) : QObject(parent) {}

InterviewSettingsPickers::~InterviewSettingsPickers()
{
    // A pass this picker started does not outlive it.
    if (m_edgeBusy && m_vm)
        m_vm->stopInterviewEdgeLatencyMeasurement();
}

void InterviewSettingsPickers::setViewModel(CopilotViewModel *vm)
{
    if (m_vm == vm)
        return;
    disconnect(m_vmConnection);
    m_vm = vm;
    if (vm)
        m_vmConnection = connect(vm, &CopilotViewModel::stateChanged, this, &InterviewSettingsPickers::changed);
    emit viewModelChanged();
    emit changed();
}

QVariantList InterviewSettingsPickers::languageRows(bool translationMode) const
{
    QVariantList rows;
    if (!m_vm)
        return rows;
    const auto &settings = m_vm->sessionSettings();
    const QList<InterviewLanguageOption> options =
        translationMode ? m_vm->interviewTranslationTargets() : m_vm->interviewLanguages();
    const QString current = translationMode ? settings.translateToCode.value_or(QString()) : settings.speechLanguageCode;
    QString recommended;
    if (translationMode) {
        if (const auto catalog = m_vm->interviewLanguageCatalog())
            if (const auto source = catalog->source(settings.speechLanguageCode))
                recommended = source->recommendedTranslationTarget;
    }
    for (const InterviewLanguageOption &option : options)
        rows.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("language-") + option.code},
                                {QStringLiteral("code"), option.code},
                                {QStringLiteral("label"), option.label},
                                {QStringLiteral("marked"), !current.isEmpty() && option.code == current},
                                {QStringLiteral("recommended"), !recommended.isEmpty() && option.code == recommended}});
    return rows;
}

bool InterviewSettingsPickers::translationOff() const
{
    return !m_vm || !m_vm->sessionSettings().translateToCode;
}

QString InterviewSettingsPickers::catalogMessage() const
{
    if (!m_vm)
        return {};
    const auto catalog = m_vm->interviewLanguageCatalog();
    if (m_vm->languageCatalogLoading() && !catalog)
        return tr("Loading languages");
    if (catalog && catalog->sources.isEmpty())
        return tr("Interviews are currently unavailable on this node");
    if (!m_vm->languageCatalogError())
        return m_vm->languageNotice();
    return tr("Languages could not be loaded. Please retry.");
}

bool InterviewSettingsPickers::catalogRetryVisible() const
{
    if (!m_vm)
        return false;
    const auto catalog = m_vm->interviewLanguageCatalog();
    return !catalogMessage().isEmpty() && (m_vm->languageCatalogError() || (catalog && catalog->sources.isEmpty()));
}

bool InterviewSettingsPickers::catalogRetryEnabled() const
{
    return m_vm && !m_vm->languageCatalogLoading();
}

bool InterviewSettingsPickers::hasModelTier() const
{
    return m_vm && m_vm->sessionSettings().modelTier;
}

QVariantList InterviewSettingsPickers::modelTierRows() const
{
    QVariantList rows;
    if (!m_vm || !m_vm->modelTierCatalog())
        return rows;
    const auto current = m_vm->sessionSettings().modelTier;
    // A copy: ranging over a member of the returned temporary would read freed memory.
    const std::optional<InterviewModelTierCatalog> catalog = m_vm->modelTierCatalog();
    for (const InterviewModelTierRef &tier : catalog->tiers)
        rows.append(QVariantMap{{QStringLiteral("id"), tier->id},
                                {QStringLiteral("label"), tier->label},
                                {QStringLiteral("shortLabel"), tier->shortLabel},
                                {QStringLiteral("description"), tier->description},
                                {QStringLiteral("marked"), current && current->id == tier->id}});
    return rows;
}

QString InterviewSettingsPickers::modelTierLabel() const
{
    return hasModelTier() ? m_vm->sessionSettings().modelTier->label : QString();
}

QString InterviewSettingsPickers::modelTierShortLabel() const
{
    return hasModelTier() ? m_vm->sessionSettings().modelTier->shortLabel : QString();
}

QString InterviewSettingsPickers::modelTierDescription() const
{
    return hasModelTier() ? m_vm->sessionSettings().modelTier->description : QString();
}

QVariantList InterviewSettingsPickers::resumeRows() const
{
    QVariantList rows;
    if (!m_vm)
        return rows;
    const auto &selected = m_vm->sessionSettings().resume;
    for (const Thread &resume : m_vm->resumes())
        rows.append(QVariantMap{
            {QStringLiteral("id"), resume.id},
            {QStringLiteral("title"), resume.title},
            {QStringLiteral("updated"),
             tr("Updated at %1").arg(resume.updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")))},
            {QStringLiteral("marked"), selected && selected->id == resume.id}});
    return rows;
}

bool InterviewSettingsPickers::hasMoreResumes() const
{
    return m_vm && m_vm->hasMoreResumes();
}

bool InterviewSettingsPickers::hasResume() const
{
    return m_vm && m_vm->sessionSettings().resume.has_value();
}

QVariantList InterviewSettingsPickers::edgeRows() const
{
    QVariantList rows;
    if (!m_vm)
        return rows;
    const auto &settings = m_vm->sessionSettings();
    const bool translation = m_vm->interviewRateIncludesTranslation();
    auto latencyValues = [](QVariantMap &row, const InterviewEdgeLatency &latency) {
        const auto [background, text] = latencyColors(latencyClass(latency));
        row.insert(QStringLiteral("latencyText"), latencyText(latency));
        row.insert(QStringLiteral("latencyBackground"), background);
        row.insert(QStringLiteral("latencyColor"), text);
        row.insert(QStringLiteral("measuring"), latency.phase == InterviewEdgeLatencyPhase::measuring);
    };
    QVariantMap main{{QStringLiteral("key"), QStringLiteral("edge-node-main")},
                     {QStringLiteral("latencyKey"), QStringLiteral("edge-latency-main")},
                     {QStringLiteral("nodeId"), QString()},
                     {QStringLiteral("region"), QString()},
                     {QStringLiteral("main"), true},
                     {QStringLiteral("name"), edgeRegionDisplayName(std::nullopt)},
                     {QStringLiteral("rateLine"),
                      billingRateDisplayName(m_vm->interviewPointsPerMinuteForRegion(false), translation)},
                     {QStringLiteral("selected"), !settings.selectedEdgeNodeId.has_value()},
                     {QStringLiteral("enabled"), true}};
    latencyValues(main, m_vm->mainServerLatency());
    rows.append(main);
    for (const InterviewEdgeNode &node : m_vm->interviewEdgeNodes()) {
        QString rateLine = billingRateDisplayName(m_vm->interviewPointsPerMinuteForRegion(true), translation);
        if (const auto readiness = nodeReadinessLabel(node))
            rateLine += QStringLiteral(" \u00b7 ") + *readiness;
        const QString suffix = node.id + QLatin1Char('-') + node.region;
        QVariantMap row{{QStringLiteral("key"), QStringLiteral("edge-node-") + suffix},
                        {QStringLiteral("latencyKey"), QStringLiteral("edge-latency-") + suffix},
                        {QStringLiteral("nodeId"), node.id},
                        {QStringLiteral("region"), node.region},
                        {QStringLiteral("main"), false},
                        {QStringLiteral("name"), edgeRegionDisplayName(node.region)},
                        {QStringLiteral("rateLine"), rateLine},
                        {QStringLiteral("selected"), settings.selectedEdgeNodeId == node.id
                                                         && settings.selectedEdgeRegion.value_or(QString()) == node.region},
                        {QStringLiteral("enabled"), isNodeSelectable(node)}};
        latencyValues(row, m_vm->interviewEdgeLatencyForNode(node));
        rows.append(row);
    }
    return rows;
}

bool InterviewSettingsPickers::edgeBusy() const
{
    return m_edgeBusy || (m_vm && (m_vm->edgeNodesLoading() || m_vm->edgeLatenciesMeasuring()));
}

bool InterviewSettingsPickers::edgeNodesFirstLoad() const
{
    return m_vm && m_vm->edgeNodesLoading() && m_vm->interviewEdgeNodes().isEmpty();
}

bool InterviewSettingsPickers::edgeNodesFailed() const
{
    return m_vm && !m_vm->edgeNodesError().isEmpty();
}

QVariantList InterviewSettingsPickers::instructionRows() const
{
    QVariantList rows;
    if (!m_vm)
        return rows;
    const QString current = currentInstructionId();
    for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
        rows.append(QVariantMap{{QStringLiteral("id"), instruction.id()},
                                {QStringLiteral("name"), instruction.name()},
                                {QStringLiteral("description"), instruction.description()},
                                {QStringLiteral("current"), !current.isEmpty() && instruction.id() == current}});
    return rows;
}

QString InterviewSettingsPickers::currentInstructionId() const
{
    const auto &current = m_vm ? m_vm->sessionSettings().currentInterviewAnswerInstruction : std::nullopt;
    return current ? current->id() : QString();
}

QString InterviewSettingsPickers::currentInstructionName() const
{
    const auto &current = m_vm ? m_vm->sessionSettings().currentInterviewAnswerInstruction : std::nullopt;
    return current ? current->name() : QString();
}

QString InterviewSettingsPickers::currentInstructionDescription() const
{
    const auto &current = m_vm ? m_vm->sessionSettings().currentInterviewAnswerInstruction : std::nullopt;
    return current ? current->description() : QString();
}

bool InterviewSettingsPickers::hasCurrentInstruction() const
{
    return m_vm && m_vm->sessionSettings().currentInterviewAnswerInstruction.has_value();
}

QString InterviewSettingsPickers::savedHotwordsText() const
{
    QStringList terms;
    if (m_vm)
        for (const InterviewHotword &hotword : m_vm->interviewHotwords())
            terms << hotword.text;
    return terms.join(QLatin1Char('\n'));
}

bool InterviewSettingsPickers::hotwordsLoading() const
{
    return m_vm && m_vm->hotwordsLoading();
}

bool InterviewSettingsPickers::hotwordsSaving() const
{
    return m_vm && m_vm->hotwordsSaving();
}

bool InterviewSettingsPickers::hotwordsGenerating() const
{
    return m_vm && m_vm->hotwordsGenerating();
}

bool InterviewSettingsPickers::hotwordsFailed() const
{
    return m_vm && !m_vm->hotwordsError().isEmpty();
}

void InterviewSettingsPickers::selectSpeechLanguage(const QString &code)
{
    if (m_vm && !code.isEmpty())
        m_vm->setInterviewSpeechLanguageCode(code);
}

void InterviewSettingsPickers::applyTranslationSelection(const QString &selection)
{
    if (!m_vm || selection.isEmpty())
        return;
    if (selection == QLatin1String("off"))
        m_vm->setTranslateToCode(std::nullopt);
    else
        m_vm->setTranslateToCode(selection);
}

void InterviewSettingsPickers::reloadLanguages()
{
    if (m_vm && !m_vm->languageCatalogLoading())
        detach(m_vm->reloadInterviewLanguages(), m_vm, "interview languages reload");
}

void InterviewSettingsPickers::selectModelTier(const QString &tierId)
{
    if (!m_vm || !m_vm->modelTierCatalog())
        return;
    // A copy: ranging over a member of the returned temporary would read freed memory.
    const std::optional<InterviewModelTierCatalog> catalog = m_vm->modelTierCatalog();
    for (const InterviewModelTierRef &tier : catalog->tiers)
        if (tier->id == tierId)
            m_vm->setInterviewModelTier(tier);
}

void InterviewSettingsPickers::loadMoreResumes()
{
    if (m_vm)
        m_vm->loadMoreResumes();
}

void InterviewSettingsPickers::setKnowledgeBaseEnabled(bool enabled)
{
    if (m_vm)
        m_vm->setInterviewKnowledgeBaseEnabled(enabled);
}

void InterviewSettingsPickers::setAutoJumpToNewQuestion(bool enabled)
{
    if (m_vm)
        m_vm->setAutoJumpToNewQuestion(enabled);
}

void InterviewSettingsPickers::setShowTranslation(int mode)
{
    if (m_vm)
        m_vm->setShowTranslation(static_cast<CopilotViewModel::ShowTranslation>(mode));
}

void InterviewSettingsPickers::setEdgeBusy(bool busy)
{
    if (m_edgeBusy == busy)
        return;
    m_edgeBusy = busy;
    emit changed();
}

void InterviewSettingsPickers::refreshEdgeNodes()
{
    if (!m_vm || m_edgeBusy)
        return;
    setEdgeBusy(true);
    const quint64 generation = ++m_edgeGeneration;
    QPointer<CopilotViewModel> vm = m_vm;
    detach(vm->reloadInterviewEdgeNodes(), this, "edge node reload",
           [this, vm, generation](const Result<QList<InterviewEdgeNode>> &) {
               // Closed or superseded meanwhile: no new pass.
               if (generation != m_edgeGeneration || !vm) {
                   return;
               }
               detach(vm->measureInterviewEdgeLatencies(), this, "edge latency pass", [this, generation]() {
                   if (generation == m_edgeGeneration)
                       setEdgeBusy(false);
               });
           });
}

void InterviewSettingsPickers::stopEdgeMeasurement()
{
    ++m_edgeGeneration;
    const bool started = m_edgeBusy;
    setEdgeBusy(false);
    if (started && m_vm)
        m_vm->stopInterviewEdgeLatencyMeasurement();
}

bool InterviewSettingsPickers::selectEdgeNode(const QString &nodeId, const QString &region)
{
    if (!m_vm)
        return false;
    if (nodeId.isEmpty()) {
        m_vm->selectInterviewEdgeNode(std::nullopt);
        return true;
    }
    for (const InterviewEdgeNode &node : m_vm->interviewEdgeNodes())
        if (node.id == nodeId && node.region == region && isNodeSelectable(node)) {
            m_vm->selectInterviewEdgeNode(std::pair{node.id, node.region});
            return true;
        }
    return false;
}

void InterviewSettingsPickers::selectInstruction(const QString &id)
{
    if (!m_vm)
        return;
    std::optional<InterviewAnswerInstruction> chosen;
    if (!id.isEmpty()) {
        for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
            if (instruction.id() == id)
                chosen = instruction;
        if (!chosen)
            return;
    }
    detach(m_vm->selectInterviewAnswerInstruction(chosen), this, "answer prompt selection",
           [this](const Result<bool> &result) { emit instructionSelectFinished(result.isOk()); });
}

void InterviewSettingsPickers::saveInstruction(const QString &editedId, const QString &name, const QString &content)
{
    if (!m_vm || m_instructionSaving)
        return;
    std::optional<InterviewAnswerInstruction> edited;
    if (!editedId.isEmpty())
        for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
            if (instruction.id() == editedId)
                edited = instruction;
    InterviewAnswerInstruction made(name, content);
    m_instructionSaving = true;
    emit changed();
    auto finished = [this](const Result<bool> &result) {
        m_instructionSaving = false;
        emit changed();
        emit instructionSaveFinished(result.isOk(), result.isOk() ? QString() : answerPromptErrorMessage(result.error()));
    };
    if (edited)
        detach(m_vm->updateInterviewAnswerInstruction(*edited, made), this, "answer prompt update", finished);
    else if (!editedId.isEmpty())
        // Removed meanwhile: nothing to change.
        finished(Result<bool>::ok(false));
    else
        detach(m_vm->addInterviewAnswerInstruction(made), this, "answer prompt add", finished);
}

void InterviewSettingsPickers::removeInstruction(const QString &id)
{
    if (!m_vm)
        return;
    for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
        if (instruction.id() == id) {
            detach(m_vm->removeInterviewAnswerInstruction(instruction), this, "answer prompt removal",
                   [this](const Result<bool> &result) { emit instructionRemoveFinished(result.isOk()); });
            return;
        }
}

void InterviewSettingsPickers::reloadHotwords()
{
    if (!m_vm)
        return;
    detach(m_vm->reloadInterviewHotwords(), this, "professional terms reload",
           [this](const Result<QList<InterviewHotword>> &result) { emit hotwordsReloadFinished(result.isOk()); });
}

void InterviewSettingsPickers::saveHotwords(const QString &draft)
{
    if (!m_vm)
        return;
    const QStringList terms = parseHotwordDraft(draft);
    if (const auto invalid = validateHotwords(terms)) {
        emit hotwordsSaveFinished(false, *invalid);
        return;
    }
    detach(m_vm->replaceInterviewHotwords(terms), this, "professional terms save",
           [this](const Result<QList<InterviewHotword>> &result) {
               emit hotwordsSaveFinished(result.isOk(), result.isOk() ? QString() : tr("Failed to save professional terms"));
           });
}

void InterviewSettingsPickers::generateHotwords(const QString &draft)
{
    if (!m_vm)
        return;
    if (!m_vm->sessionSettings().resume) {
        emit hotwordsGenerateFinished(false, tr("Select a resume before generating terms"));
        return;
    }
    detach(m_vm->generateInterviewHotwords(), this, "professional terms generation",
           [this, draft](const Result<InterviewHotwordGeneration> &result) {
               if (result.isError()) {
                   emit hotwordsGenerateFinished(false, tr("Failed to generate professional terms"));
                   return;
               }
               QStringList generated;
               for (const InterviewHotword &hotword : result.value().items)
                   generated << hotword.text;
               emit hotwordsGenerateFinished(
                   true, mergeHotwordDraftAndGenerated(parseHotwordDraft(draft), generated).join(QLatin1Char('\n')));
           });
}
