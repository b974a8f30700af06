#pragma once

#include "utils/data_changes.h"

// The knowledge base's items and counts: stored, edited or removed items and an import's
// save that succeeded mark it changed (interview repository).
class KnowledgeBaseChanges : public DataChanges {
    Q_OBJECT
public:
    using DataChanges::DataChanges;
};
