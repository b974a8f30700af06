#pragma once

#include "domain/models/interview/interview_edge_latency.h"
#include "domain/models/interview/interview_edge_node.h"

#include <QColor>
#include <QObject>
#include <QStringList>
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
    Q_INVOKABLE QString mergeHotwordDraft(const QString &draft, const QStringList &generated) const;
};

// The terms editor's draft as typed: its counter, whether it is over the limit, the error a
// save would show (empty: none) and a key that tells two drafts apart.
class HotwordDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(QString counter READ counter NOTIFY changed FINAL)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QString key READ key NOTIFY changed FINAL)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text);
    int count() const { return int(m_terms.size()); }
    QString counter() const;
    bool overLimit() const { return m_terms.size() > interview_pickers::kMaxHotwords; }
    QString error() const;
    QString key() const;

signals:
    void changed();

private:
    QString m_text;
    QStringList m_terms;
};

// One row of the audio check (the computer's sound or the microphone): the owner sets what
// is known, the row says its status, line and chip.
class AudioPreflightRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool permissionsKnown MEMBER m_permissionsKnown NOTIFY changed FINAL)
    Q_PROPERTY(bool granted MEMBER m_granted NOTIFY changed FINAL)
    Q_PROPERTY(bool devicePresent MEMBER m_devicePresent NOTIFY changed FINAL)
    Q_PROPERTY(bool listening MEMBER m_listening NOTIFY changed FINAL)
    Q_PROPERTY(bool heard MEMBER m_heard NOTIFY changed FINAL)
    Q_PROPERTY(QString waitingText MEMBER m_waitingText NOTIFY changed FINAL)
    Q_PROPERTY(QString detectedText MEMBER m_detectedText NOTIFY changed FINAL)
    Q_PROPERTY(Status status READ status NOTIFY changed FINAL)
    Q_PROPERTY(QString line READ line NOTIFY changed FINAL)
    Q_PROPERTY(QString chip READ chip NOTIFY changed FINAL)
public:
    enum class Status { Idle, WaitingForSound, Detected, NeedsPermission, DeviceMissing };
    Q_ENUM(Status)

    using QObject::QObject;

    Status status() const;
    QString line() const;
    QString chip() const;

signals:
    void changed();

private:
    interview_pickers::AudioPreflightStatus state() const;

    bool m_permissionsKnown = false;
    bool m_granted = false;
    bool m_devicePresent = true;
    bool m_listening = false;
    bool m_heard = false;
    QString m_waitingText;
    QString m_detectedText;
};
