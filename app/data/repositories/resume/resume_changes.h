#pragma once

#include "utils/data_changes.h"

// The account's resumes: a resume created, edited, renamed or deleted (interview repository)
// and a finished import read back (import coordinator) mark it changed.
class ResumeChanges : public DataChanges {
    Q_OBJECT
public:
    using DataChanges::DataChanges;
};
