/*
 * Holds the draft of one question-and-answer item and carries it through validation, storing and
 * the decision whether its page may be left. The constructor fixes the starting texts, and the
 * draft setters move away from them, which is how mayLeave() tells whether there is anything to
 * lose. A save runs from the command through _save() to _store(), which hands the pair to the
 * knowledge base's own command and turns the outcome into a toast. _save() then passes that
 * outcome to the same leave question that mayLeave() may be waiting on. Both coroutines can resume
 * after the editor is destroyed, so they check a QPointer before touching members.
 */
#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"

#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/language_change.h"
#include "utils/unicode_text.h"

#include <QDateTime>

KnowledgeBaseItemEditor::KnowledgeBaseItemEditor(KnowledgeBaseViewModel *knowledgeBase, std::optional<QaPair> qaPair,
                                                 const QString &initialQuestion, Form form,
                                                 NotificationManager *notifications, QObject *parent)
    : QObject(parent), m_knowledgeBase(knowledgeBase), m_given(qaPair.has_value()), m_form(form),
      m_notifications(notifications)
{
    followLanguageChanges(this, [this] { emit textsChanged(); });
    // A new item's id stays on this side: storing sends only the texts.
    m_initial = qaPair ? *qaPair
                       : QaPair{QString::number(QDateTime::currentMSecsSinceEpoch()), initialQuestion, QString()};
    // Drafts start equal to m_initial, so a question prefilled for a new item does not count as a
    // change.
    m_draftQuestion = m_initial.question;
    m_draftAnswer = m_initial.answer;
    m_save = new Command1<bool, Draft>([this](Draft draft) { return _save(std::move(draft)); }, this);
    // A map lacking either key gives no Draft. Present but empty texts pass, and _store() rejects
    // them with a message.
    m_save->setArgumentReader([](const QVariant &argument) -> std::optional<Draft> {
        const QVariantMap map = argument.toMap();
        if (!map.contains(QStringLiteral("question")) || !map.contains(QStringLiteral("answer")))
            return std::nullopt;
        return Draft{map.value(QStringLiteral("question")).toString(), map.value(QStringLiteral("answer")).toString()};
    });
    // saving() reads the command's running state, so the command's change signal has to be
    // forwarded.
    connect(m_save, &CommandBase::changed, this, &KnowledgeBaseItemEditor::savingChanged);
}

QString KnowledgeBaseItemEditor::title() const
{
    return m_given ? tr("Knowledge item") : tr("Add knowledge item");
}

bool KnowledgeBaseItemEditor::isModified(const QString &question, const QString &answer) const
{
    return question != m_initial.question || answer != m_initial.answer;
}

QString KnowledgeBaseItemEditor::blankMessage() { return tr("Enter matching keywords and a reference answer"); }
QString KnowledgeBaseItemEditor::failedMessage() { return tr("An error occurred, please try again later."); }
QString KnowledgeBaseItemEditor::savedMessage() { return tr("Updated successfully"); }

void KnowledgeBaseItemEditor::toast(bool error, const QString &message)
{
    if (!m_notifications)
        return;
    if (error)
        m_notifications->showErrorToast(message);
    else
        m_notifications->showInfoToast(message);
}

void KnowledgeBaseItemEditor::setDraftQuestion(const QString &text)
{
    if (m_draftQuestion == text)
        return;
    m_draftQuestion = text;
    emit draftChanged();
}

void KnowledgeBaseItemEditor::setDraftAnswer(const QString &text)
{
    if (m_draftAnswer == text)
        return;
    m_draftAnswer = text;
    emit draftChanged();
}

QCoro::Task<bool> KnowledgeBaseItemEditor::mayLeave()
{
    // Tested before the texts: while a save runs the answer is no, even for unchanged drafts.
    if (saving())
        co_return false;
    if (!isModified(m_draftQuestion, m_draftAnswer))
        co_return true;
    co_return co_await m_leaveQuestion.ask([this] { emit leaveAsked(); });
}

void KnowledgeBaseItemEditor::answerLeave(bool leave)
{
    m_leaveQuestion.answer(leave);
}

QCoro::Task<Result<bool>> KnowledgeBaseItemEditor::_save(Draft draft)
{
    QPointer<KnowledgeBaseItemEditor> self = this;
    auto storing = _store(std::move(draft));
    const Result<bool> stored = co_await std::move(storing);
    // A save chosen in answer to a navigation's question lets the page go once it is done.
    if (self)
        answerLeave(stored.isOk() && stored.value());
    co_return stored;
}

QCoro::Task<Result<bool>> KnowledgeBaseItemEditor::_store(Draft draft)
{
    // Trimmed copies decide blankness for both forms: a question of three spaces counts as empty.
    const QString question = unicode_text::trimmed(draft.question);
    const QString answer = unicode_text::trimmed(draft.answer);
    if (question.isEmpty() || answer.isEmpty()) {
        toast(true, blankMessage());
        co_return Result<bool>::ok(false);
    }
    if (!m_knowledgeBase) {
        toast(true, failedMessage());
        co_return Result<bool>::ok(false);
    }
    // For " a " the dialog stores "a" and the page stores " a ".
    const bool trims = m_form == Form::dialog;
    const QaPair pair{m_initial.id, trims ? question : draft.question, trims ? answer : draft.answer};
    QPointer<KnowledgeBaseItemEditor> self = this;
    QPointer<KnowledgeBaseViewModel> knowledgeBase = m_knowledgeBase;
    Command1<void, QaPair> *command =
        m_given ? knowledgeBase->updateQaPairCommand() : knowledgeBase->storeQaPairCommand();
    // A command still running from elsewhere drops this run and leaves no result of it.
    const bool startedFresh = !command->running();
    co_await command->execute(pair);
    if (!self)
        co_return Result<bool>::ok(false); // closed meanwhile: nothing on screen
    // The order matters: command came from knowledgeBase, so it may be read only once that is
    // known to be alive.
    if (!knowledgeBase || !startedFresh || !command->result() || command->result()->isError()) {
        toast(true, failedMessage());
        co_return Result<bool>::ok(false);
    }
    toast(false, savedMessage());
    // Listeners may close the editor here, so no member is used afterwards.
    emit saved();
    co_return Result<bool>::ok(true);
}
