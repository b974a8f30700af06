/*
 * Turns the copilot view model's session state into rows, labels and flags for the settings
 * pickers, and passes the user's choices back to it. Values are read from the attached view model
 * when asked for; the row lists are copies that refreshRows rebuilds on each changed signal, which
 * the view model's stateChanged also triggers. Setters write straight through, while slower work
 * runs in commands whose results or error texts the page can show. With no view model attached,
 * lists come out empty and actions do nothing or report an error. A generation counter and guarded
 * pointers keep edge measurement correct across suspended coroutines.
 */
#include "ui/interview/view_models/interview_settings_pickers.h"

#include <QHash>

#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/interview/view_models/interview_picker_rules.h"
#include "utils/detach.h"


using namespace interview_pickers;

namespace {

// Words a failed prompt save for the user. A validation failure names the field at fault; other
// errors get the general retry line.
QString answerPromptErrorMessage(const AppException &error)
{
    // The pointer form of dynamic_cast gives null for another exception type instead of throwing.
    const auto *invalid = dynamic_cast<const InterviewAnswerInstructionValidationException *>(&error);
    if (!invalid)
        return InterviewSettingsPickers::tr("Failed to save the prompt. Try again.");
    // There is no default case, so a compiler that checks enum switches can point out a failure
    // value added later.
    switch (invalid->failure) {
    case InterviewAnswerInstructionValidationFailure::emptyName:
        return InterviewSettingsPickers::tr("Enter a prompt name");
    // The 32 here and the 500 below are plain text, not read from the exception, so a changed
    // limit has to be changed in these strings and their translations too.
    case InterviewAnswerInstructionValidationFailure::nameTooLong:
        return InterviewSettingsPickers::tr("Names can be up to 32 characters");
    case InterviewAnswerInstructionValidationFailure::emptyDescription:
        return InterviewSettingsPickers::tr("Enter prompt content");
    case InterviewAnswerInstructionValidationFailure::descriptionTooLong:
        return InterviewSettingsPickers::tr("Prompt content can be up to 500 characters");
    // A duplicate id is nothing the user can correct in the form, so it leaves the switch for the
    // general line below.
    case InterviewAnswerInstructionValidationFailure::duplicateId:
        break;
    }
    return InterviewSettingsPickers::tr("Failed to save the prompt. Try again.");
}

// Shared by the speech and translation lists, so both expose the same role names. Delegates find
// values by these strings: renaming one breaks its bindings without a compile error.
QList<RowRole<LanguageRow>> languageRoles()
{
    return {rowRole("key", &LanguageRow::key), rowRole("code", &LanguageRow::code),
            rowRole("label", &LanguageRow::label), rowRole("marked", &LanguageRow::marked),
            rowRole("recommended", &LanguageRow::recommended)};
}

// Shared by the main server's list and the node list, which hold the same row type split in two by
// refreshRows.
QList<RowRole<EdgeRow>> edgeRoles()
{
    return {rowRole("key", &EdgeRow::key),
            rowRole("latencyKey", &EdgeRow::latencyKey),
            rowRole("nodeId", &EdgeRow::nodeId),
            rowRole("region", &EdgeRow::region),
            rowRole("main", &EdgeRow::main),
            rowRole("name", &EdgeRow::name),
            rowRole("rateLine", &EdgeRow::rateLine),
            rowRole("latencyText", &EdgeRow::latencyText),
            rowRole("latencyBackground", &EdgeRow::latencyBackground),
            rowRole("latencyColor", &EdgeRow::latencyColor),
            rowRole("measuring", &EdgeRow::measuring),
            rowRole("selected", &EdgeRow::selected),
            rowRole("enabled", &EdgeRow::enabled)};
}

// A draft the pickers refuse before asking the service; message is the line shown.
class HotwordDraftRefused : public AppException {
public:
    explicit HotwordDraftRefused(QString message) : message(std::move(message)) {}
    // The prefixed form is separate from message: the error texts set in the constructor show
    // message alone.
    QString toString() const override { return QStringLiteral("HotwordDraftRefused: ") + message; }
    KESTROVA_EXCEPTION_SHARE(HotwordDraftRefused)
    QString message;
};

// Wraps a value that is already known in a task. A function that forwards another task with a
// plain return is not a coroutine and cannot also use co_return, so its early exits go through
// here. The result is taken by value, so the coroutine frame owns it.
template <typename T>
QCoro::Task<Result<T>> settled(Result<T> result)
{
    co_return result;
}

// The pickers are not attached to a copilot: nothing to run against.
template <typename T>
QCoro::Task<Result<T>> noViewModel()
{
    // An error rather than an empty success, so the command reports that nothing was run.
    co_return Result<T>::error(StorageException(QStringLiteral("no copilot view model")));
}

} // namespace

// Row lists and commands are children of this object, so Qt deletes them with it. The command
// lambdas capture this and depend on that shared lifetime.
InterviewSettingsPickers::InterviewSettingsPickers(QObject *parent)
    : QObject(parent),
      m_speechLanguageRows(new RowList<LanguageRow>(languageRoles(), this)),
      m_translationRows(new RowList<LanguageRow>(languageRoles(), this)),
      m_modelTierRows(new RowList<ModelTierRow>(
          {rowRole("tierId", &ModelTierRow::id), rowRole("label", &ModelTierRow::label),
           rowRole("shortLabel", &ModelTierRow::shortLabel), rowRole("description", &ModelTierRow::description),
           rowRole("marked", &ModelTierRow::marked)},
          this)),
      m_resumeRows(new RowList<ResumeRow>({rowRole("resumeId", &ResumeRow::id), rowRole("title", &ResumeRow::title),
                                           rowRole("updated", &ResumeRow::updated),
                                           rowRole("marked", &ResumeRow::marked)},
                                          this)),
      m_mainEdgeRows(new RowList<EdgeRow>(edgeRoles(), this)),
      m_edgeNodeRows(new RowList<EdgeRow>(edgeRoles(), this)),
      m_instructionRows(new RowList<InstructionRow>(
          {rowRole("instructionId", &InstructionRow::id), rowRole("name", &InstructionRow::name),
           rowRole("description", &InstructionRow::description), rowRole("current", &InstructionRow::current)},
          this)),
      m_reloadLanguages(new Command0<void>([this] { return _reloadLanguages(); }, this)),
      m_reloadResumes(new Command0<void>([this] { return _reloadResumes(); }, this)),
      m_refreshEdgeNodes(new Command0<void>([this] { return _refreshEdgeNodes(); }, this)),
      m_selectInstruction(new Command1<bool, QString>([this](QString id) { return _selectInstruction(id); }, this)),
      m_saveInstruction(new Command1<bool, InstructionDraft>(
          [this](InstructionDraft draft) { return _saveInstruction(std::move(draft)); }, this)),
      m_removeInstruction(new Command1<bool, QString>([this](QString id) { return _removeInstruction(id); }, this)),
      m_reloadHotwords(new Command0<QList<InterviewHotword>>(
          [this]() -> QCoro::Task<Result<QList<InterviewHotword>>> {
              // Checked on each run, not once at construction, because the view model is attached
              // later and can be replaced or go away.
              if (!m_vm)
                  return noViewModel<QList<InterviewHotword>>();
              return m_vm->reloadInterviewHotwords();
          },
          this)),
      m_saveHotwords(new Command1<QList<InterviewHotword>, QString>(
          [this](QString draft) { return _saveHotwords(draft); }, this)),
      m_generateHotwords(new Command1<QString, QString>([this](QString draft) { return _generateHotwords(draft); },
                                                        this))
{
    // The page passes the draft as a script object, which arrives as a QVariant. This turns it
    // into the typed draft, or gives nullopt when the argument is no map.
    m_saveInstruction->setArgumentReader([](const QVariant &argument) -> std::optional<InstructionDraft> {
        if (argument.metaType() != QMetaType::fromType<QVariantMap>() && !argument.canConvert<QVariantMap>())
            return std::nullopt;
        const QVariantMap fields = argument.toMap();
        // A missing key reads as an empty string. Without "editedId" the draft therefore counts as
        // a new prompt in _saveInstruction.
        return InstructionDraft{fields.value(QStringLiteral("editedId")).toString(),
                                fields.value(QStringLiteral("name")).toString(),
                                fields.value(QStringLiteral("content")).toString()};
    });
    m_saveInstruction->setErrorText(answerPromptErrorMessage);
    // A draft refused before the service was asked carries its own line, such as what is wrong
    // with the terms. Other failures get the general text.
    m_saveHotwords->setErrorText([](const AppException &error) {
        if (const auto *refused = dynamic_cast<const HotwordDraftRefused *>(&error))
            return refused->message;
        return tr("Failed to save professional terms");
    });
    m_generateHotwords->setErrorText([](const AppException &error) {
        if (const auto *refused = dynamic_cast<const HotwordDraftRefused *>(&error))
            return refused->message;
        return tr("Failed to generate professional terms");
    });
    // edgeBusy follows the reload.
    connect(m_refreshEdgeNodes, &CommandBase::changed, this, &InterviewSettingsPickers::changed);
    // Connected here, before outside code can connect to this object. Qt calls directly connected
    // slots in connection order, so later listeners find the rows already rebuilt.
    connect(this, &InterviewSettingsPickers::changed, this, &InterviewSettingsPickers::refreshRows);
    // No view model is attached yet, so this first pass leaves the lists empty.
    refreshRows();
}

// Rebuilds the lists from current state. It must not emit changed itself, as that signal calls it
// and the two would recurse.
void InterviewSettingsPickers::refreshRows()
{
    m_speechLanguageRows->setRows(languageRows(false));
    m_translationRows->setRows(languageRows(true));
    m_modelTierRows->setRows(modelTierRowValues());
    m_resumeRows->setRows(resumeRowValues());
    // Computed once and split, so both lists come from the same snapshot and names are told apart
    // across the whole set.
    const QList<EdgeRow> edges = edgeRowValues();
    // The main server is the first row whenever there are rows. With three nodes, four rows split
    // into one and three; with no view model both parts are empty, since mid accepts a start past
    // the end.
    m_mainEdgeRows->setRows(edges.mid(0, 1));
    m_edgeNodeRows->setRows(edges.mid(1));
    m_instructionRows->setRows(instructionRowValues());
}

InterviewSettingsPickers::~InterviewSettingsPickers()
{
    // A pass this picker started does not outlive it.
    if (m_measuring && m_vm)
        m_vm->stopInterviewEdgeLatencyMeasurement();
}

// Attaches the picker to a view model, or detaches it when given null. Attaching the same one
// again emits nothing.
void InterviewSettingsPickers::setViewModel(CopilotViewModel *vm)
{
    if (m_vm == vm)
        return;
    // Drops the old view model's connection first, otherwise its changes would go on refreshing
    // rows that now describe another one.
    disconnect(m_vmConnection);
    m_vm = vm;
    if (vm)
        m_vmConnection = connect(vm, &CopilotViewModel::stateChanged, this, &InterviewSettingsPickers::changed);
    emit viewModelChanged();
    emit changed();
}

// Builds the rows for either language list. For example, code "en" gives the key "language-en",
// marked when it is the current choice. Only the translation list can have a recommended row,
// looked up from the chosen speech language.
QList<LanguageRow> InterviewSettingsPickers::languageRows(bool translationMode) const
{
    QList<LanguageRow> rows;
    if (!m_vm)
        return rows;
    const auto &settings = m_vm->sessionSettings();
    const QList<InterviewLanguageOption> options =
        translationMode ? m_vm->interviewTranslationTargets() : m_vm->interviewLanguages();
    // Translation being off becomes an empty string. The isEmpty checks below then keep an option
    // with an empty code from being marked.
    const QString current = translationMode ? settings.translateToCode.value_or(QString()) : settings.speechLanguageCode;
    QString recommended;
    if (translationMode) {
        if (const auto catalog = m_vm->interviewLanguageCatalog())
            if (const auto source = catalog->source(settings.speechLanguageCode))
                recommended = source->recommendedTranslationTarget;
    }
    for (const InterviewLanguageOption &option : options)
        rows.append({QStringLiteral("language-") + option.code, option.code, option.label,
                     !current.isEmpty() && option.code == current,
                     !recommended.isEmpty() && option.code == recommended});
    return rows;
}

bool InterviewSettingsPickers::translationOff() const
{
    return !m_vm || !m_vm->sessionSettings().translateToCode;
}

// Picks one line by priority: first load, then a catalog without sources, then the load error, and
// otherwise whatever notice the view model has. An empty result means there is nothing to show.
QString InterviewSettingsPickers::catalogMessage() const
{
    if (!m_vm)
        return {};
    const auto catalog = m_vm->interviewLanguageCatalog();
    // A reload with a catalog already in hand does not show the loading line, so usable languages
    // are not covered by it.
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
    // An ordinary notice has no retry; only a load error or an empty catalog does. The button may
    // stay visible during a retry, when catalogRetryEnabled turns it off.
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

QList<ModelTierRow> InterviewSettingsPickers::modelTierRowValues() const
{
    QList<ModelTierRow> rows;
    if (!m_vm || !m_vm->modelTierCatalog())
        return rows;
    const auto current = m_vm->sessionSettings().modelTier;
    // A copy: ranging over a member of the returned temporary would read freed memory.
    const std::optional<InterviewModelTierCatalog> catalog = m_vm->modelTierCatalog();
    // Compared by id, not by handle, so the chosen tier is still marked when the catalog was
    // loaded again and holds new objects.
    for (const InterviewModelTierRef &tier : catalog->tiers)
        rows.append({tier->id, tier->label, tier->shortLabel, tier->description, current && current->id == tier->id});
    return rows;
}

QString InterviewSettingsPickers::modelTierLabel() const
{
    // hasModelTier guards the dereference: it is false both without a view model and without a
    // chosen tier.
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

QList<ResumeRow> InterviewSettingsPickers::resumeRowValues() const
{
    QList<ResumeRow> rows;
    if (!m_vm)
        return rows;
    const auto &selected = m_vm->sessionSettings().resume;
    // The day is taken after conversion to local time, so a resume updated at 23:30 UTC shows the
    // next day's date at UTC+2.
    for (const Thread &resume : m_vm->resumes())
        rows.append({resume.id, resume.title,
                     tr("Updated at %1").arg(resume.updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))),
                     selected && selected->id == resume.id});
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

bool InterviewSettingsPickers::resumesFailed() const
{
    // A failure counts only while there is nothing to list. If loading a further page fails, the
    // resumes already read stay on show.
    return m_vm && m_vm->resumesLoadFailed() && m_vm->resumes().isEmpty();
}

// Builds the main server's row, then one per node, and last makes shared names distinct. The order
// matters: refreshRows relies on the main row being first.
QList<EdgeRow> InterviewSettingsPickers::edgeRowValues() const
{
    QList<EdgeRow> rows;
    if (!m_vm)
        return rows;
    const auto &settings = m_vm->sessionSettings();
    const bool translation = m_vm->interviewRateIncludesTranslation();
    // Takes the row by value and returns it with the latency fields filled in, so main server and
    // nodes are worded and coloured alike.
    auto withLatency = [](EdgeRow row, const InterviewEdgeLatency &latency) {
        const auto [background, text] = latencyColors(latencyClass(latency));
        row.latencyText = latencyText(latency);
        row.latencyBackground = background;
        row.latencyColor = text;
        row.measuring = latency.phase == InterviewEdgeLatencyPhase::measuring;
        return row;
    };
    // nodeId and region stay empty on this row. Handing that empty id to selectEdgeNode is what
    // selects the main server.
    EdgeRow main;
    main.key = QStringLiteral("edge-node-main");
    main.latencyKey = QStringLiteral("edge-latency-main");
    main.main = true;
    main.name = edgeRegionDisplayName(std::nullopt);
    main.rateLine = billingRateDisplayName(m_vm->interviewPointsPerMinuteForRegion(false), translation);
    main.selected = !settings.selectedEdgeNodeId.has_value();
    rows.append(withLatency(main, m_vm->mainServerLatency()));
    for (const InterviewEdgeNode &node : m_vm->interviewEdgeNodes()) {
        EdgeRow row;
        // Id and region together identify a node, as they do in selection. Id "n1" in region "eu"
        // gives "edge-node-n1-eu".
        const QString suffix = node.id + QLatin1Char('-') + node.region;
        row.key = QStringLiteral("edge-node-") + suffix;
        row.latencyKey = QStringLiteral("edge-latency-") + suffix;
        row.nodeId = node.id;
        row.region = node.region;
        row.name = edgeRegionDisplayName(node.region);
        row.rateLine = billingRateDisplayName(m_vm->interviewPointsPerMinuteForRegion(true), translation);
        // An unset selectedEdgeNodeId compares unequal to any node id, so no node is marked while
        // the main server is selected.
        row.selected = settings.selectedEdgeNodeId == node.id
                       && settings.selectedEdgeRegion.value_or(QString()) == node.region;
        row.enabled = isNodeSelectable(node);
        // Has to run before the readiness check, which overwrites these same fields.
        row = withLatency(row, m_vm->interviewEdgeLatencyForNode(node));
        // One state per row: a node whose service is not ready says so in place of its latency.
        if (const auto readiness = nodeReadinessLabel(node)) {
            const auto [background, text] = latencyColors(LatencyClass::neutral);
            row.latencyText = *readiness;
            row.latencyBackground = background;
            row.latencyColor = text;
            // Cleared so the row does not look as if it were measuring while it shows the
            // readiness text.
            row.measuring = false;
        }
        rows.append(row);
    }
    // Regions without a name of their own share "Other region": their code tells them apart.
    QHash<QString, int> named;
    // Names are counted in full before any is changed, as the suffix added below depends on the
    // original names.
    for (const EdgeRow &row : rows)
        ++named[row.name];
    // Two nodes named "Other region", one with region "xx" and one with a blank region and id
    // "n2", become "Other region · xx" and "Other region · n2". The main row counts towards a
    // clash but keeps its plain name.
    for (EdgeRow &row : rows) {
        if (named.value(row.name) > 1 && !row.main)
            row.name += QStringLiteral(" \u00b7 ") + (row.region.trimmed().isEmpty() ? row.nodeId : row.region.trimmed());
    }
    return rows;
}

bool InterviewSettingsPickers::edgeBusy() const
{
    // Covers both halves of a refresh, reading the nodes and then measuring them, as well as work
    // on the view model that this picker did not start.
    return m_refreshEdgeNodes->running() || m_measuring
           || (m_vm && (m_vm->edgeNodesLoading() || m_vm->edgeLatenciesMeasuring()));
}

bool InterviewSettingsPickers::edgeNodesFirstLoad() const
{
    // True only while there are no nodes to show, so a later reload can keep the old rows in
    // place.
    return m_vm && m_vm->edgeNodesLoading() && m_vm->interviewEdgeNodes().isEmpty();
}

bool InterviewSettingsPickers::edgeNodesFailed() const
{
    return m_vm && !m_vm->edgeNodesError().isEmpty();
}

QList<InstructionRow> InterviewSettingsPickers::instructionRowValues() const
{
    QList<InstructionRow> rows;
    if (!m_vm)
        return rows;
    const QString current = currentInstructionId();
    for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
        rows.append({instruction.id(), instruction.name(), instruction.description(),
                     !current.isEmpty() && instruction.id() == current});
    return rows;
}

QString InterviewSettingsPickers::currentInstructionId() const
{
    // The conditional yields a temporary optional, not a reference into the settings. Binding it
    // to a const reference keeps it alive to the end of the function.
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
    // One term per line, the same form _generateHotwords gives its merged draft.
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

// "off" turns translation off, while an empty selection means no choice and changes nothing. Other
// text is passed on as a language code without being checked against the list.
void InterviewSettingsPickers::applyTranslationSelection(const QString &selection)
{
    if (!m_vm || selection.isEmpty())
        return;
    if (selection == QLatin1String("off"))
        m_vm->setTranslateToCode(std::nullopt);
    else
        m_vm->setTranslateToCode(selection);
}

QCoro::Task<Result<void>> InterviewSettingsPickers::_reloadLanguages()
{
    if (!m_vm)
        return noViewModel<void>();
    // A load already under way counts as success, so a second request does not start another.
    if (m_vm->languageCatalogLoading())
        return settled(Result<void>::ok());
    return m_vm->reloadInterviewLanguages();
}

QCoro::Task<Result<void>> InterviewSettingsPickers::_reloadResumes()
{
    // Held in a guarded local because a coroutine's members may be gone or changed after a
    // suspension.
    QPointer<CopilotViewModel> vm = m_vm;
    if (!vm)
        co_return Result<void>::error(StorageException(QStringLiteral("no copilot view model")));
    // A read under way fills the list itself.
    Command1<ListThreads, int> *list = vm->listResumesCommand();
    // Reads from page 1. The outcome is not passed on: this command succeeds either way, and
    // resumesFailed tells of a failure from the view model's state.
    if (!list->running())
        co_await list->execute(1);
    co_return Result<void>::ok();
}

void InterviewSettingsPickers::selectModelTier(const QString &tierId)
{
    if (!m_vm || !m_vm->modelTierCatalog())
        return;
    // A copy: ranging over a member of the returned temporary would read freed memory.
    const std::optional<InterviewModelTierCatalog> catalog = m_vm->modelTierCatalog();
    // An id that is not in the catalog changes nothing. The loop walks the local copy, so a state
    // change caused by the setter cannot disturb it.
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
    // The cast checks nothing, so the page must pass a value of the ShowTranslation enum.
    if (m_vm)
        m_vm->setShowTranslation(static_cast<CopilotViewModel::ShowTranslation>(mode));
}

// Reloads the node list, then starts a latency pass without waiting for it. The command thus ends
// when the list is read, and m_measuring keeps edgeBusy true until the pass finishes.
QCoro::Task<Result<void>> InterviewSettingsPickers::_refreshEdgeNodes()
{
    QPointer<CopilotViewModel> vm = m_vm;
    if (!vm || m_measuring)
        co_return Result<void>::ok();
    // Marks this run. Stopping, or starting another run, raises the counter, so code resumed later
    // can tell that it is out of date.
    const quint64 generation = ++m_edgeGeneration;
    // The picker can be destroyed during the wait, so self is tested before any member is read.
    QPointer<InterviewSettingsPickers> self = this;
    const Result<QList<InterviewEdgeNode>> nodes = co_await vm->reloadInterviewEdgeNodes();
    // Closed or superseded meanwhile: no new pass.
    if (!self || !vm || generation != m_edgeGeneration)
        co_return Result<void>::ok();
    // Set before the pass is launched, so its completion callback clears a flag that is already
    // up.
    m_measuring = true;
    emit changed();
    detach(vm->measureInterviewEdgeLatencies(), this, "edge latency pass", [this, generation]() {
        // If run 1 is stopped, the counter becomes 2, and the late callback holding 1 leaves the
        // newer state alone.
        if (generation != m_edgeGeneration)
            return;
        m_measuring = false;
        emit changed();
    });
    // Reported only now: a failed reload still has the latencies measured, and the error then
    // reaches the command.
    if (nodes.isError())
        co_return Result<void>::error(nodes.error());
    co_return Result<void>::ok();
}

void InterviewSettingsPickers::stopEdgeMeasurement()
{
    // Raised even when no pass runs, so a refresh still waiting for its node list starts none when
    // it resumes.
    ++m_edgeGeneration;
    // Remembered before the flag is cleared, so that only a pass this picker started is stopped on
    // the view model.
    const bool started = m_measuring;
    m_measuring = false;
    emit changed();
    if (started && m_vm)
        m_vm->stopInterviewEdgeLatencyMeasurement();
}

// Returns whether the choice was applied. An empty nodeId stands for the main server; a node must
// still be listed under both id and region, and be selectable.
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
            // Passes copies of id and region and returns at once, so the loop does not touch the
            // node list again if the selection changes it.
            m_vm->selectInterviewEdgeNode(std::pair{node.id, node.region});
            return true;
        }
    return false;
}

// An empty id clears the current prompt by passing on an empty optional. An id that is no longer
// listed gives false and leaves the current prompt as it was.
QCoro::Task<Result<bool>> InterviewSettingsPickers::_selectInstruction(QString id)
{
    if (!m_vm)
        return noViewModel<bool>();
    std::optional<InterviewAnswerInstruction> chosen;
    if (!id.isEmpty()) {
        for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
            if (instruction.id() == id)
                chosen = instruction;
        // Removed meanwhile: nothing to change.
        if (!chosen)
            return settled(Result<bool>::ok(false));
    }
    return m_vm->selectInterviewAnswerInstruction(chosen);
}

// Adds a prompt when editedId is empty and otherwise updates the one with that id, passing both
// the stored and the new version.
QCoro::Task<Result<bool>> InterviewSettingsPickers::_saveInstruction(InstructionDraft draft)
{
    if (!m_vm)
        return noViewModel<bool>();
    std::optional<InterviewAnswerInstruction> edited;
    if (!draft.editedId.isEmpty())
        for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
            if (instruction.id() == draft.editedId)
                edited = instruction;
    InterviewAnswerInstruction made(draft.name, draft.content);
    if (edited)
        return m_vm->updateInterviewAnswerInstruction(*edited, made);
    // Without this check, a prompt deleted while its editor was open would come back as a new one.
    if (!draft.editedId.isEmpty())
        // Removed meanwhile: nothing to change.
        return settled(Result<bool>::ok(false));
    return m_vm->addInterviewAnswerInstruction(made);
}

QCoro::Task<Result<bool>> InterviewSettingsPickers::_removeInstruction(QString id)
{
    if (!m_vm)
        return noViewModel<bool>();
    for (const InterviewAnswerInstruction &instruction : m_vm->interviewAnswerInstructions())
        if (instruction.id() == id)
            return m_vm->removeInterviewAnswerInstruction(instruction);
    // Already gone: a success that changed nothing, not an error.
    return settled(Result<bool>::ok(false));
}

QCoro::Task<Result<QList<InterviewHotword>>> InterviewSettingsPickers::_saveHotwords(QString draft)
{
    using R = Result<QList<InterviewHotword>>;
    if (!m_vm)
        co_return co_await noViewModel<QList<InterviewHotword>>();
    // The free text is split into terms and checked here, so a refused draft does not reach the
    // view model and the user sees the reason.
    const QStringList terms = parseHotwordDraft(draft);
    if (const auto invalid = validateHotwords(terms))
        co_return R::error(HotwordDraftRefused(*invalid));
    co_return co_await m_vm->replaceInterviewHotwords(terms);
}

// Generates terms from the selected resume and joins them to the draft. The draft is a by-value
// parameter, so it stays valid in the coroutine frame during the wait.
QCoro::Task<Result<QString>> InterviewSettingsPickers::_generateHotwords(QString draft)
{
    using R = Result<QString>;
    QPointer<CopilotViewModel> vm = m_vm;
    if (!vm)
        co_return co_await noViewModel<QString>();
    // Generation needs a resume, so its absence is told as a refusal with its own text.
    if (!vm->sessionSettings().resume)
        co_return R::error(HotwordDraftRefused(tr("Select a resume before generating terms")));
    QPointer<InterviewSettingsPickers> self = this;
    const Result<InterviewHotwordGeneration> result = co_await vm->generateInterviewHotwords();
    if (result.isError())
        co_return R::error(result.error());
    QStringList generated;
    for (const InterviewHotword &hotword : result.value().items)
        generated << hotword.text;
    // Uses only the draft and the result, no members, so it also works when the picker was
    // destroyed meanwhile.
    const QString merged = mergeHotwordDraftAndGenerated(parseHotwordDraft(draft), generated).join(QLatin1Char('\n'));
    // Members may be touched only if the picker still exists. The merged text is returned either
    // way.
    if (self) {
        m_generatedDraft = merged;
        emit changed();
    }
    co_return R::ok(merged);
}
