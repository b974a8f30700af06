#pragma once

#include <QVariantMap>

#include <optional>

class QObject;
class QVariant;
class ResumeSectionEditorViewModel;
class ServiceContainer;
struct RoutePage;
struct RouteRequest;

// The resume detail: the record, the save queue it edits through and the resumes to switch
// between from the opener's ResumeDetailRouteExtra; without one, the query's "id" (read by
// the detail, with a save queue of its own). The first tab ("tab=analysis") and topic
// ("topic") come from the query.
std::optional<QVariantMap> resumeDetailArguments(const RouteRequest &request);
std::optional<QString> resumeDetailRedirect(const RouteRequest &request);
QObject *newResumeDetailViewModel(ServiceContainer &services, const RoutePage &page);

// The section editor pages, from the ResumeSectionEditorRouteExtra the resume view pushed;
// nullptr when the path names no editor or the extra does not fit (with no callback).
bool fitsResumeSectionEditor(const QVariant &extra);
ResumeSectionEditorViewModel *resumeSectionEditorFromExtra(const QString &path, const QVariant &extra);
QObject *newResumeSectionEditor(ServiceContainer &services, const RoutePage &page);

// The view models of the materials tab and the resume import screen.
QObject *newMaterialsHubViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newAsyncResumeImportViewModel(ServiceContainer &services, const RoutePage &page);
