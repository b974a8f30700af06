#pragma once

#include "domain/models/interview/interview_edge_latency.h"
#include "domain/models/interview/interview_edge_node.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The display rules of the interview pickers: names, rates, latency classes, the
// professional-terms draft and the audio check's states. Pure, so the tables are tested
// without a screen; the QML singleton below hands them to the pickers.
namespace interview_pickers {

// Regions the service reports, named for people.
QString edgeRegionDisplayName(const std::optional<QString> &region);
QString billingRateDisplayName(int pointsPerMinute, bool includesTranslation);

enum class LatencyClass { neutral, good, fair, poor };
LatencyClass latencyClass(const InterviewEdgeLatency &latency);
QString latencyText(const InterviewEdgeLatency &latency);
// Background and text colour of a latency badge.
std::pair<QColor, QColor> latencyColors(LatencyClass latencyClass);
// Why a node cannot be chosen; none for a healthy, ready node.
std::optional<QString> nodeReadinessLabel(const InterviewEdgeNode &node);
bool isNodeSelectable(const InterviewEdgeNode &node);

// Professional terms: one per line (or split by commas and semicolons of either width),
// trimmed, empty ones dropped, later duplicates dropped by lower-case comparison.
constexpr int kMaxHotwords = 200;
constexpr int kMaxHotwordCodePoints = 64;
QStringList parseHotwordDraft(const QString &text);
QStringList mergeHotwordDraftAndGenerated(const QStringList &draft, const QStringList &generated);
std::optional<QString> validateHotwords(const QStringList &terms);
QString hotwordCounterText(int count);
// Two drafts are the same when they hold the same terms in the same order.
QString hotwordTermKey(const QStringList &terms);

// One row of the audio check (the computer's sound or the microphone).
enum class AudioPreflightStatus { idle, waitingForSound, detected, needsPermission, deviceMissing };
AudioPreflightStatus audioPreflightStatus(bool permissionsKnown, bool granted, bool devicePresent, bool listening,
                                          bool heard);
QString audioPreflightStatusLine(AudioPreflightStatus status, const QString &waitingText, const QString &detectedText);
QString audioPreflightChipText(AudioPreflightStatus status);

// Height of a scrolling list inside a picker dialog: the window less 260, within 220..maximum.
int dialogListHeight(double windowHeight, int maximum = 420);

} // namespace interview_pickers

// The rules above, for the picker screens.
class InterviewPickerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString edgeRegionDisplayName(const QString &region) const
    {
        return interview_pickers::edgeRegionDisplayName(region);
    }
    Q_INVOKABLE int dialogListHeight(double windowHeight, int maximum = 420) const
    {
        return interview_pickers::dialogListHeight(windowHeight, maximum);
    }
    // Counter, whether it is over the limit, and the error a save would show (empty: none).
    Q_INVOKABLE QVariantMap hotwordDraft(const QString &text) const;
    Q_INVOKABLE QString mergeHotwordDraft(const QString &draft, const QStringList &generated) const;
    // status ("idle", "waitingForSound"…), line and chip of one audio check row.
    Q_INVOKABLE QVariantMap audioPreflightRow(bool permissionsKnown, bool granted, bool devicePresent, bool listening,
                                              bool heard, const QString &waitingText,
                                              const QString &detectedText) const;
};
