#pragma once

#include "domain/models/resume/thread.h"
#include "ui/resume/view_models/materials_hub_view_model.h"
#include "ui/resume/view_models/resume_section_editor_view_model.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

// Typed objects the resume pages hand to a route when they navigate (see route_extras.h).

// What an opener that already holds the resume hands to the detail's route, so the detail
// does not read it again: the record, the save queue to edit through (none: the detail makes
// its own) and the resumes to switch between.
struct ResumeDetailRouteExtra {
    Thread thread;
    QList<Thread> resumes;
    QPointer<ResumeViewModel> resumeViewModel;
};

// What a section editor page receives in its route extra from the resume view that opens
// it: the section's value (the fields as a map, or the entries as a list of maps), where the
// result goes, and how it opens.
struct ResumeSectionEditorRouteExtra {
    QPointer<ResumeEditCallback> onSave;
    QVariant value;
    QString sectionTitle;
    bool isNew = false;
    bool canDelete = false;
};

// What the resume detail hands to the analysis history's route: its own analysis.
struct ResumeAnalysisHistoryRouteExtra {
    QPointer<ResumeAnalysisViewModel> analysis;
};

// What the materials hub hands to the full resume list: itself, which the list works through.
struct AllResumesRouteExtra {
    QPointer<MaterialsHubViewModel> hub;
};

Q_DECLARE_METATYPE(ResumeDetailRouteExtra)
Q_DECLARE_METATYPE(ResumeSectionEditorRouteExtra)
Q_DECLARE_METATYPE(ResumeAnalysisHistoryRouteExtra)
Q_DECLARE_METATYPE(AllResumesRouteExtra)
