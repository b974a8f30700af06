#pragma once

#include "utils/data_changes.h"

// The resumes' analyses: a created analysis marks it changed (resume analysis repository),
// so a resume list shown elsewhere learns of the attempt and follows it to its end.
class ResumeAnalysisChanges : public DataChanges {
    Q_OBJECT
public:
    using DataChanges::DataChanges;
};
