#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>

Q_DECLARE_LOGGING_CATEGORY(lcResumeImportCoordinator)

// Keeps resume imports in step with sign-in and with the app returning to the foreground.
// This build tracks the sign-in state only; import jobs arrive with the resume materials.
class ResumeImportCoordinator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> onAuthenticationChanged(bool signedIn);
    virtual QCoro::Task<> onForeground();
    virtual void dispose() {}

    bool isSignedIn() const { return m_signedIn; }

signals:
    void changed();

private:
    bool m_signedIn = false;
};
