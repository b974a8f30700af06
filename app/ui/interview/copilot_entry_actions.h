#pragma once

#include "domain/models/interview/interview_jd_attachment.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppRouter;

// The ways into the live interview from other screens. An interview always starts on the
// home screen: these hand the chosen material to it and go there.
class CopilotEntryActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Hands what is given to the home (nothing when neither is given) and goes to "/",
    // which replaces the stack, so pages pushed on top go with it.
    static void startInterview(AppRouter &router, std::optional<InterviewJdAttachment> pendingJdAttachment,
                               std::optional<QString> pendingResumeId);
    // From QML: an empty id hands nothing.
    Q_INVOKABLE void startInterview(AppRouter *router, const QString &pendingResumeId = {});
};
