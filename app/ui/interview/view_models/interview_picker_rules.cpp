/*
 * Holds the decisions behind the interview pickers as functions of their arguments, with thin
 * QObject classes that offer them to QML. HotwordDraft parses its text once per change and derives
 * its counter, error and key from the parsed terms. AudioPreflightRow stores plain flags and works
 * out its state anew at each read; status, line and chip go through that one state, so they agree
 * with each other.
 */
#include "ui/interview/view_models/interview_picker_rules.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace interview_pickers {

namespace {

// Counts a character outside the basic plane, such as an emoji, as one, where QString::size()
// would count its two UTF-16 units.
int codePoints(const QString &text)
{
    return int(text.toUcs4().size());
}

} // namespace

// Matches the trimmed, lower-cased name, mostly by prefix: " CN-Beijing-2 " becomes "cn-beijing-2"
// and gives Beijing. An absent or blank region gives Beijing too. Bare "frankfurt" must match in
// full, so "frankfurt-1" ends as Other region.
QString edgeRegionDisplayName(const std::optional<QString> &region)
{
    const QString name = region.value_or(QString()).trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("main") || name.startsWith(QLatin1String("beijing"))
        || name.startsWith(QLatin1String("cn-beijing")))
        return QCoreApplication::translate("InterviewPickerRules", "Beijing");
    if (name.startsWith(QLatin1String("eu-frankfurt")) || name == QLatin1String("frankfurt"))
        return QCoreApplication::translate("InterviewPickerRules", "Frankfurt");
    if (name.startsWith(QLatin1String("us-west")))
        return QCoreApplication::translate("InterviewPickerRules", "US West");
    return QCoreApplication::translate("InterviewPickerRules", "Other region");
}

QString billingRateDisplayName(int pointsPerMinute, bool includesTranslation)
{
    return includesTranslation
               ? QCoreApplication::translate("InterviewPickerRules", "%1 points/min (including translation)")
                     .arg(pointsPerMinute)
               : QCoreApplication::translate("InterviewPickerRules", "%1 points/min").arg(pointsPerMinute);
}

// For a finished measurement, 79 ms is good, 80 to 199 fair and 200 or more poor. A measurement
// that ended without a number is poor as well, and latencyText calls it unreachable.
LatencyClass latencyClass(const InterviewEdgeLatency &latency)
{
    if (latency.phase != InterviewEdgeLatencyPhase::measured)
        return LatencyClass::neutral;
    if (!latency.milliseconds || *latency.milliseconds >= 200)
        return LatencyClass::poor;
    return *latency.milliseconds < 80 ? LatencyClass::good : LatencyClass::fair;
}

QString latencyText(const InterviewEdgeLatency &latency)
{
    switch (latency.phase) {
    case InterviewEdgeLatencyPhase::idle:
        return QCoreApplication::translate("InterviewPickerRules", "Not tested");
    case InterviewEdgeLatencyPhase::measuring:
        return QCoreApplication::translate("InterviewPickerRules", "Testing\u2026");
    case InterviewEdgeLatencyPhase::measured:
        // Measured leaves the switch for the code below. With no default label, a compiler can
        // warn when a new phase is not handled here.
        break;
    }
    if (!latency.milliseconds)
        return QCoreApplication::translate("InterviewPickerRules", "Network unreachable");
    return QStringLiteral("%1 ms").arg(*latency.milliseconds);
}

std::pair<QColor, QColor> latencyColors(LatencyClass latencyClass)
{
    switch (latencyClass) {
    case LatencyClass::good:
        return {QColor(0xE4F3EA), QColor(0x0A6E3A)};
    case LatencyClass::fair:
        return {QColor(0xFEF1D6), QColor(0xA0470A)};
    case LatencyClass::poor:
        return {QColor(0xFEECEC), QColor(0xB91C1C)};
    case LatencyClass::neutral:
        break;
    }
    return {QColor(0xFBF9F6), QColor(0x736C64)};
}

// The order of the tests picks the message. An unhealthy node whose readiness was not checked yet
// reads as checking rather than failed; the last text is left for a node that is alive and healthy
// but not ready.
std::optional<QString> nodeReadinessLabel(const InterviewEdgeNode &node)
{
    if (node.healthy && node.ready)
        return std::nullopt;
    if (!node.readinessChecked)
        return QCoreApplication::translate("InterviewPickerRules", "Checking service readiness");
    if (!node.alive || !node.healthy)
        return QCoreApplication::translate("InterviewPickerRules", "Service status check failed");
    return QCoreApplication::translate("InterviewPickerRules", "Service not ready");
}

// The same condition makes nodeReadinessLabel return no label, so a change here belongs there too.
bool isNodeSelectable(const InterviewEdgeNode &node)
{
    return node.healthy && node.ready;
}

QStringList parseHotwordDraft(const QString &text)
{
    // A run of separators splits once: "Qt, C++;;SQL" gives "Qt", " C++" and "SQL". The leftover
    // space is the normalizer's business.
    static const QRegularExpression separators(QStringLiteral("[\n,\uFF0C;\uFF1B]+"));
    return normalizeHotwordTerms(text.split(separators));
}

// The draft goes first because later duplicates are the ones dropped: a typed "Qt" wins over a
// generated "qt".
QStringList mergeHotwordDraftAndGenerated(const QStringList &draft, const QStringList &generated)
{
    return normalizeHotwordTerms(draft + generated);
}

// Returns the first problem found, the count before the lengths. Exactly 200 terms and exactly 64
// code points still pass. Both limits are also written out in the messages, so a changed constant
// needs changed texts.
std::optional<QString> validateHotwords(const QStringList &terms)
{
    if (terms.size() > kMaxHotwords)
        return QCoreApplication::translate("InterviewPickerRules", "You can save up to 200 professional terms");
    if (std::any_of(terms.begin(), terms.end(), [](const QString &term) { return codePoints(term) > kMaxHotwordCodePoints; }))
        return QCoreApplication::translate("InterviewPickerRules",
                                           "Each professional term must be 64 characters or fewer");
    return std::nullopt;
}

QString hotwordCounterText(int count)
{
    return QStringLiteral("%1/%2").arg(count).arg(kMaxHotwords);
}

// A zero character marks the borders, so the terms "a" and "b" give another key than the single
// term "a b".
QString hotwordTermKey(const QStringList &terms)
{
    return terms.join(QChar(0));
}

// The device's presence counts just while permission is known and not granted. A heard sound
// outranks listening, so the row stays detected after listening stops, for as long as heard is
// set.
AudioPreflightStatus audioPreflightStatus(bool permissionsKnown, bool granted, bool devicePresent, bool listening,
                                          bool heard)
{
    if (!permissionsKnown)
        return AudioPreflightStatus::idle;
    if (granted) {
        if (heard)
            return AudioPreflightStatus::detected;
        return listening ? AudioPreflightStatus::waitingForSound : AudioPreflightStatus::idle;
    }
    return devicePresent ? AudioPreflightStatus::needsPermission : AudioPreflightStatus::deviceMissing;
}

QString audioPreflightStatusLine(AudioPreflightStatus status, const QString &waitingText, const QString &detectedText)
{
    switch (status) {
    case AudioPreflightStatus::idle:
        return QCoreApplication::translate("InterviewPickerRules", "Start the check here when you are ready.");
    case AudioPreflightStatus::waitingForSound:
        return waitingText;
    case AudioPreflightStatus::detected:
        return detectedText;
    case AudioPreflightStatus::needsPermission:
        return QCoreApplication::translate("InterviewPickerRules", "System permission is needed before checking.");
    case AudioPreflightStatus::deviceMissing:
        break;
    }
    return QCoreApplication::translate("InterviewPickerRules", "No device found. Connect one and check again.");
}

QString audioPreflightChipText(AudioPreflightStatus status)
{
    switch (status) {
    case AudioPreflightStatus::idle:
        return QCoreApplication::translate("InterviewPickerRules", "Not checked");
    case AudioPreflightStatus::waitingForSound:
        return QCoreApplication::translate("InterviewPickerRules", "Waiting for sound");
    case AudioPreflightStatus::detected:
        return QCoreApplication::translate("InterviewPickerRules", "Detected");
    case AudioPreflightStatus::needsPermission:
        return QCoreApplication::translate("InterviewPickerRules", "Not allowed");
    case AudioPreflightStatus::deviceMissing:
        break;
    }
    return QCoreApplication::translate("InterviewPickerRules", "No device");
}

int dialogListHeight(double windowHeight, int maximum)
{
    // std::clamp requires its lower bound not to exceed the upper one, hence the inner max for a
    // maximum under 220. With maximum 420, a window of 600 gives 340, one of 900 gives 420 and one
    // of 400 gives 220.
    return int(std::clamp(windowHeight - 260.0, 220.0, double(std::max(220, maximum))));
}

} // namespace interview_pickers

using namespace interview_pickers;

QString InterviewPickerRules::mergeHotwordDraft(const QString &draft, const QStringList &generated) const
{
    // Line breaks are among the separators parseHotwordDraft splits at, so the result can serve as
    // draft text again.
    return mergeHotwordDraftAndGenerated(parseHotwordDraft(draft), generated).join(QLatin1Char('\n'));
}

void HotwordDraft::setText(const QString &text)
{
    // Ends the round trip when a bound text field writes back the value it was just given.
    if (text == m_text)
        return;
    m_text = text;
    // The terms are replaced before the signal, since the count, error and key read on it come
    // from them.
    m_terms = parseHotwordDraft(text);
    emit changed();
}

QString HotwordDraft::counter() const
{
    return hotwordCounterText(count());
}

QString HotwordDraft::error() const
{
    return validateHotwords(m_terms).value_or(QString());
}

QString HotwordDraft::key() const
{
    return hotwordTermKey(m_terms);
}

AudioPreflightStatus AudioPreflightRow::state() const
{
    return audioPreflightStatus(m_permissionsKnown, m_granted, m_devicePresent, m_listening, m_heard);
}

// Translates the plain enum into the one registered with Q_ENUM for QML; a state added to one
// needs its case here.
AudioPreflightRow::Status AudioPreflightRow::status() const
{
    switch (state()) {
    case AudioPreflightStatus::idle:
        return Status::Idle;
    case AudioPreflightStatus::waitingForSound:
        return Status::WaitingForSound;
    case AudioPreflightStatus::detected:
        return Status::Detected;
    case AudioPreflightStatus::needsPermission:
        return Status::NeedsPermission;
    case AudioPreflightStatus::deviceMissing:
        break;
    }
    return Status::DeviceMissing;
}

QString AudioPreflightRow::line() const
{
    return audioPreflightStatusLine(state(), m_waitingText, m_detectedText);
}

QString AudioPreflightRow::chip() const
{
    return audioPreflightChipText(state());
}
