#pragma once

#include "domain/models/interview/knowledge_import.h"
#include "domain/models/interview/qa_pair.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <optional>

// Typed objects the knowledge-base pages hand to a route when they navigate (see
// route_extras.h).

// What the item page is opened with: the knowledge base it saves through (its opener's),
// the item (none: a new one) and the question a new item starts with.
struct KnowledgeBaseItemRouteExtra {
    QPointer<KnowledgeBaseViewModel> viewModel;
    std::optional<QaPair> qaPair;
    QString initialQuestion;
    bool operator==(const KnowledgeBaseItemRouteExtra &) const = default;
};

// What the capacity purchase page works on: its opener's knowledge base, read and never owned.
struct KnowledgeBasePurchaseRouteExtra {
    QPointer<KnowledgeBaseViewModel> knowledgeBase;
    bool operator==(const KnowledgeBasePurchaseRouteExtra &) const = default;
};

// What the write-my-answer page is opened with: the question as the home shows it, its
// group's title and the home's question index to mark once the answer is saved.
struct WriteMyAnswerRouteExtra {
    QString question;
    QString topic;
    QPointer<KnowledgeBaseQuestionIndex> index;
    bool operator==(const WriteMyAnswerRouteExtra &) const = default;
};

// What the review page's route needs to make its own review: the import view model that
// saves, the batch, the remaining capacity and the drafts of an earlier opening.
struct KnowledgeImportReviewRouteExtra {
    QPointer<KnowledgeImportViewModel> viewModel;
    KnowledgeImportBatch batch;
    int remainingCapacity = 0;
    QList<KnowledgeImportReviewDraft> drafts;
};

Q_DECLARE_METATYPE(KnowledgeBaseItemRouteExtra)
Q_DECLARE_METATYPE(KnowledgeBasePurchaseRouteExtra)
Q_DECLARE_METATYPE(WriteMyAnswerRouteExtra)
Q_DECLARE_METATYPE(KnowledgeImportReviewRouteExtra)
