#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"

// Typed objects that screens hand to a route when they navigate. A route that needs one
// redirects or falls back when it is missing or of another type.

// Marker pushed by the home screen when it asks for a JD; the route pops the attachment.
struct InterviewJdPickerRouteExtra {
    bool operator==(const InterviewJdPickerRouteExtra &) const = default;
};

enum class JdAnalysisCompactMode { dashboard, create, detail };
QString jdAnalysisCompactModeName(JdAnalysisCompactMode mode);

struct JdAnalysisRouteExtra {
    bool pickForCurrentInterviewSettings = false;
    JdAnalysisCompactMode compactMode = JdAnalysisCompactMode::dashboard;
    // Lets the dashboard offer a back action (materials page on a compact window).
    bool showBackOnDashboard = false;
    bool operator==(const JdAnalysisRouteExtra &) const = default;
};

JdAnalysisCompactMode jdAnalysisCompactModeFromObject(const QVariant &value);
JdAnalysisRouteExtra jdAnalysisRouteExtraFromExtra(const QVariant &extra);
QString jdAnalysisLocation(JdAnalysisCompactMode mode, std::optional<qint64> attemptId = std::nullopt,
                           std::optional<qint64> topicIndex = std::nullopt);

enum class PcRelayPurpose { interview, writtenTest };

std::optional<PcRelayPurpose> guardedPcRelayPurposeFromRouteExtra(const QVariant &extra, bool relayEnabled,
                                                                  bool writtenTestAllowed);

struct MockInterviewCreateRouteExtra {
    QPointer<MockInterviewWorkbenchViewModel> viewModel;
    bool operator==(const MockInterviewCreateRouteExtra &o) const { return viewModel == o.viewModel; }
};

struct MockInterviewLiveRouteExtra {
    qint64 sessionId = 0;
    std::optional<QString> webSocketUrl;
    std::optional<QString> rawJdTitle;
    std::optional<bool> onboardingTrial;
    // Made and owned by the opener: gone with it.
    QPointer<MockInterviewLiveCallback> callback;

    std::optional<QString> jdTitle() const;
    bool operator==(const MockInterviewLiveRouteExtra &) const = default;
};

QString mockInterviewLiveLocation(qint64 sessionId);
// "/mock-interview", with "?jd_attempt=" and the id when one is given.
QString mockInterviewLocation(std::optional<qint64> jdAttemptId = std::nullopt);

// A map extra with text keys (QML objects arrive as QVariantMap too).
bool extraIsMap(const QVariant &extra);
QVariantMap extraAsMap(const QVariant &extra);

Q_DECLARE_METATYPE(InterviewJdPickerRouteExtra)
Q_DECLARE_METATYPE(JdAnalysisRouteExtra)
Q_DECLARE_METATYPE(JdAnalysisCompactMode)
Q_DECLARE_METATYPE(PcRelayPurpose)
Q_DECLARE_METATYPE(MockInterviewCreateRouteExtra)
Q_DECLARE_METATYPE(MockInterviewLiveRouteExtra)
