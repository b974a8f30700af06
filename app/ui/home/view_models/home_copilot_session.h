#pragma once

#include "application/interview/interview_session_types.h"
#include "domain/models/interview/interview_copilot_session_settings.h"
#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/resume/thread.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>
#include <utility>

class CopilotViewModel;

// What the home interview controller reads and sets of the session view model it owns.
// Kept narrow so the controller's rules can be driven by a fake in tests.
class HomeCopilotSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual InterviewCopilotSessionSettings settings() const = 0;
    virtual void setSessionMode(InterviewCopilotSessionMode mode) = 0;
    virtual void setInterviewResume(std::optional<Thread> resume) = 0;
    virtual void setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment) = 0;
    virtual bool selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> node) = 0;

    virtual QList<Thread> resumes() const = 0;
    // The first resume page has loaded, successfully or not.
    virtual bool resumesSettled() const = 0;
    virtual QList<InterviewEdgeNode> edgeNodes() const = 0;
    virtual bool edgeNodesLoading() const = 0;
    virtual bool edgeNodesLoadFailed() const = 0;

    // Runs the resume-by-id command once it is idle; the record when it was read.
    virtual QCoro::Task<std::optional<Thread>> fetchResume(QString id) = 0;

    // What the start flow needs.
    virtual bool canStartWithInterviewLanguages() const = 0;
    virtual void restartLoad() = 0;
    // The start command of the mode: single stream with recording, or the copilot session.
    virtual bool startRunning(InterviewCopilotSessionMode mode) const = 0;
    virtual QCoro::Task<Result<InterviewSessionStartOutcome>> start(InterviewCopilotSessionMode mode) = 0;
    virtual bool returnToLanguageSettings() const = 0;
    virtual QCoro::Task<> closeConnection() = 0;
    virtual void reloadInterviewLanguages() = 0;
    // The host captures on this computer; the capture permissions as it last reported them.
    virtual bool capturesNatively() const = 0;
    virtual QCoro::Task<> checkNativeAudioPermissions() = 0;
    virtual bool nativeAudioPermissionsReady() const = 0;
    virtual QCoro::Task<> stopNativeAudioCheck() = 0;
    // Without native capture (a phone): its own microphone grant, and the computer a relayed
    // session connects to.
    virtual bool microphonePermissionGranted() const = 0;
    virtual void setMicrophonePermissionGranted(bool granted) = 0;
    virtual std::optional<QString> networkConnectionHost() const = 0;
    virtual std::optional<int> networkConnectionPort() const = 0;
    virtual void setNetworkConnection(QString host, int port) = 0;
    virtual QCoro::Task<std::optional<QUrl>> savedNetworkConnectionUrl() = 0;
    virtual QCoro::Task<Result<void>> saveNetworkConnectionUrl() = 0;
    // Drops a pending error notice so that no toast follows.
    virtual void clearErrorNotice() = 0;

    // The session view model itself, for the screens that take it as a route extra.
    virtual QObject *viewModel() const = 0;
    virtual void dispose() = 0;

signals:
    // Anything above may have changed.
    void changed();
};

// The session over the real copilot view model, which it takes over.
class CopilotViewModelSession : public HomeCopilotSession {
    Q_OBJECT
public:
    explicit CopilotViewModelSession(CopilotViewModel *copilot, QObject *parent = nullptr);

    InterviewCopilotSessionSettings settings() const override;
    void setSessionMode(InterviewCopilotSessionMode mode) override;
    void setInterviewResume(std::optional<Thread> resume) override;
    void setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment) override;
    bool selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> node) override;
    QList<Thread> resumes() const override;
    bool resumesSettled() const override;
    QList<InterviewEdgeNode> edgeNodes() const override;
    bool edgeNodesLoading() const override;
    bool edgeNodesLoadFailed() const override;
    QCoro::Task<std::optional<Thread>> fetchResume(QString id) override;
    bool canStartWithInterviewLanguages() const override;
    void restartLoad() override;
    bool startRunning(InterviewCopilotSessionMode mode) const override;
    QCoro::Task<Result<InterviewSessionStartOutcome>> start(InterviewCopilotSessionMode mode) override;
    bool returnToLanguageSettings() const override;
    QCoro::Task<> closeConnection() override;
    void reloadInterviewLanguages() override;
    bool capturesNatively() const override;
    QCoro::Task<> checkNativeAudioPermissions() override;
    bool nativeAudioPermissionsReady() const override;
    QCoro::Task<> stopNativeAudioCheck() override;
    bool microphonePermissionGranted() const override;
    void setMicrophonePermissionGranted(bool granted) override;
    std::optional<QString> networkConnectionHost() const override;
    std::optional<int> networkConnectionPort() const override;
    void setNetworkConnection(QString host, int port) override;
    QCoro::Task<std::optional<QUrl>> savedNetworkConnectionUrl() override;
    QCoro::Task<Result<void>> saveNetworkConnectionUrl() override;
    void clearErrorNotice() override;
    QObject *viewModel() const override;
    void dispose() override;

private:
    QPointer<CopilotViewModel> m_copilot;
};
