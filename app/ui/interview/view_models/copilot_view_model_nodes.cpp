// Processing nodes: the list, the selection and the round trip to each node.

#include "ui/interview/view_models/copilot_view_model.h"

#include "application/interview/interview_session_coordinator.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/api/api_client.h"
#include "data/services/interview_edge_latency_probe.h"
#include "utils/detach.h"

#include <cmath>
#include <vector>

namespace {

// Keeps the list of processing nodes, the user's choice among them, and the measured round trip to
// each node and to the main server. Reloads and measurement passes suspend while they wait, so
// each takes a number from its own counter and leaves the state alone if a newer run, a dispose or
// the destruction of the view model came in between. The choice lives in m_settings as an id and a
// region, and both must match an entry of m_edgeNodes for the node to be found. Latencies are
// keyed by the same pair.
class NodeListException : public AppException {
public:
    explicit NodeListException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(NodeListException)
    QString message;
};

using Phase = InterviewEdgeLatencyPhase;

// Selection and the availability check share this test, so a node that can be chosen is also one
// that shows as available.
bool usable(const InterviewEdgeNode &node) { return node.healthy && node.ready; }

// An address the probe may ask: http or https with a host.
std::optional<QUrl> pingAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A relative text such as "node/ping" parses as a valid URL but has no host, so validity alone
    // is not enough.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace

QUrl CopilotViewModel::defaultMainServerPingUrl() { return mainServerPingUrl(ApiOrigin::fromBuildSettings()); }

QUrl CopilotViewModel::mainServerPingUrl(const ApiOrigin &origin)
{
    QUrl url;
    url.setScheme(origin.scheme);
    url.setHost(origin.host);
    url.setPort(origin.port);
    // The leading slash is needed: QUrl treats a host followed by a relative path as invalid.
    url.setPath(QStringLiteral("/ping"));
    return url;
}

QCoro::Task<Result<void>> CopilotViewModel::_loadEdgeNodes()
{
    (void)co_await reloadInterviewEdgeNodes();
    // Reports success even when the reload failed; the failure text stays in m_edgeNodesError for
    // the view.
    co_return Result<void>::ok();
}

QCoro::Task<Result<QList<InterviewEdgeNode>>> CopilotViewModel::reloadInterviewEdgeNodes()
{
    using R = Result<QList<InterviewEdgeNode>>;
    if (m_disposed)
        co_return R::ok(m_edgeNodes);
    // If calls 1 and 2 overlap, call 1 finds the counter at 2 when it resumes and leaves the list,
    // error and loading flag to call 2.
    const quint64 generation = ++m_edgeNodesGeneration;
    m_edgeNodesLoading = true;
    m_edgeNodesError.reset();
    emit stateChanged();
    QPointer<CopilotViewModel> self = this;
    std::optional<R> result;
    try {
        result = co_await m_repository->listInterviewEdgeNodes();
    } catch (const std::exception &e) {
        // A thrown failure becomes an error result, so it takes the same path below as one the
        // repository returns.
        result = R::error(NodeListException(QString::fromUtf8(e.what())));
    }
    // The pointer is tested first because the other two tests read members. The caller still gets
    // the answer to its own request.
    if (!self || m_disposed || generation != m_edgeNodesGeneration)
        co_return *result;
    if (result->isOk()) {
        m_edgeNodes = result->value();
        // A node that moved to another region follows; one that left stays selected (and
        // unavailable) until the user chooses again.
        if (m_settings.selectedEdgeNodeId && !isLanguageChoiceFrozen()) {
            for (const InterviewEdgeNode &node : m_edgeNodes) {
                if (node.id != *m_settings.selectedEdgeNodeId)
                    continue;
                if (m_settings.selectedEdgeRegion != node.region)
                    m_settings = m_settings.copyWith(
                        {.selectedEdgeRegion = std::optional<std::optional<QString>>(node.region)});
                break;
            }
        }
    } else {
        // A failed reload keeps the previous list, so the selection can still be resolved against
        // it.
        m_edgeNodesError = result->error().toString();
    }
    m_edgeNodesLoading = false;
    emit stateChanged();
    co_return *result;
}

std::optional<InterviewEdgeNode> CopilotViewModel::selectedInterviewEdgeNode() const
{
    if (!m_settings.selectedEdgeNodeId)
        return std::nullopt;
    // A missing region compares as an empty string, so it matches only a node whose own region is
    // empty.
    for (const InterviewEdgeNode &node : m_edgeNodes)
        if (node.id == *m_settings.selectedEdgeNodeId && node.region == m_settings.selectedEdgeRegion.value_or(QString()))
            return node;
    return std::nullopt;
}

bool CopilotViewModel::isSelectedInterviewEdgeNodeAvailable() const
{
    // No selection counts as available; a selected node that left the list or is not usable does
    // not.
    if (!m_settings.selectedEdgeNodeId)
        return true;
    const auto node = selectedInterviewEdgeNode();
    return node && usable(*node);
}

// An empty choice clears the selection. Returns true only when the selection changed; a frozen
// session, an unknown or unusable node and a repeated choice all give false.
bool CopilotViewModel::selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> choice)
{
    if (isLanguageChoiceFrozen())
        return false;
    std::optional<InterviewEdgeNode> chosen;
    if (choice) {
        for (const InterviewEdgeNode &node : m_edgeNodes)
            if (node.id == choice->first && node.region == choice->second) {
                chosen = node;
                break;
            }
        if (!chosen || !usable(*chosen))
            return false;
    }
    const std::optional<QString> id = chosen ? std::optional<QString>(chosen->id) : std::nullopt;
    const std::optional<QString> region = chosen ? std::optional<QString>(chosen->region) : std::nullopt;
    if (m_settings.selectedEdgeNodeId == id && m_settings.selectedEdgeRegion == region)
        return false;
    // Stored before the language reload starts, because that task runs at once up to its first
    // wait. The outer optional is filled even when the id is empty, which marks the field as one
    // to clear.
    m_settings = m_settings.copyWith({.selectedEdgeNodeId = std::optional<std::optional<QString>>(id),
                                      .selectedEdgeRegion = std::optional<std::optional<QString>>(region)});
    // Each node has a language catalogue of its own.
    detach(reloadInterviewLanguages(), this, "languages of the selected node");
    emit stateChanged();
    return true;
}

InterviewEdgeLatency CopilotViewModel::interviewEdgeLatencyForNode(const InterviewEdgeNode &node) const
{
    return m_edgeLatencies.value({node.id, node.region}, InterviewEdgeLatency::idle());
}

std::shared_ptr<InterviewEdgeLatencyProbe> CopilotViewModel::_edgeLatencyProbe()
{
    // Made on first use and kept for later passes. With no factory, or one that yields null, the
    // throw below ends up as an unreachable result in _measureEdgeLatency.
    if (!m_edgeLatencyProbe && m_edgeLatencyProbeFactory)
        m_edgeLatencyProbe = m_edgeLatencyProbeFactory();
    if (!m_edgeLatencyProbe)
        throw NodeListException(QStringLiteral("No latency probe"));
    return m_edgeLatencyProbe;
}

QCoro::Task<> CopilotViewModel::_measureEdgeLatency(QUrl address, std::optional<std::pair<QString, QString>> node,
                                                   quint64 generation)
{
    // Measured without milliseconds is the unreachable state, so each failing path can leave this
    // value as it is.
    InterviewEdgeLatency latency{Phase::measured, std::nullopt};
    QPointer<CopilotViewModel> self = this;
    try {
        // Held across the wait: a dispose that closes the probe does not free it under us.
        const std::shared_ptr<InterviewEdgeLatencyProbe> probe = _edgeLatencyProbe();
        const auto duration = co_await probe->measure(address);
        // Rounds to the nearest whole number after dividing by 1000: a count of 12600 gives 13,
        // and 12400 gives 12.
        if (duration)
            latency.milliseconds = std::llround(double(duration->count()) / 1000.0);
    } catch (...) {
        // A failed measurement shows as unreachable; it never fails the pass.
    }
    if (!self || m_disposed || generation != m_edgeLatencyGeneration)
        co_return;
    if (node)
        m_edgeLatencies.insert(*node, latency);
    else
        m_mainServerLatency = latency;
    emit stateChanged();
}

QCoro::Task<> CopilotViewModel::measureInterviewEdgeLatencies()
{
    if (m_disposed)
        co_return;
    const quint64 generation = ++m_edgeLatencyGeneration;
    QList<QPair<std::pair<QString, QString>, QUrl>> toMeasure;
    QSet<std::pair<QString, QString>> listed;
    for (const InterviewEdgeNode &node : m_edgeNodes) {
        const std::pair<QString, QString> key{node.id, node.region};
        listed.insert(key);
        if (const auto address = pingAddress(node.pingUrl))
            toMeasure.append({key, *address});
        else
            m_edgeLatencies.insert(key, {Phase::measured, std::nullopt});
    }
    // Drops results of nodes that left the list. erase() already returns the next entry, so the
    // iterator moves on by itself only for entries that stay.
    for (auto it = m_edgeLatencies.begin(); it != m_edgeLatencies.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_edgeLatencies.erase(it);
    for (const auto &[key, address] : toMeasure)
        m_edgeLatencies.insert(key, {Phase::measuring, std::nullopt});
    m_mainServerLatency = {Phase::measuring, std::nullopt};
    m_edgeLatenciesMeasuring = true;
    emit stateChanged();

    QPointer<CopilotViewModel> self = this;
    // All at once: each task starts running when made.
    std::vector<QCoro::Task<>> measurements;
    measurements.push_back(_measureEdgeLatency(m_mainServerPingUrl, std::nullopt, generation));
    for (const auto &[key, address] : toMeasure)
        measurements.push_back(_measureEdgeLatency(address, key, generation));
    // The tasks already run side by side, so waiting in turn takes about as long as the slowest:
    // 40, 90 and 60 ms end after about 90.
    for (auto &measurement : measurements)
        co_await std::move(measurement);
    if (!self || m_disposed || generation != m_edgeLatencyGeneration)
        co_return;
    m_edgeLatenciesMeasuring = false;
    emit stateChanged();
}

void CopilotViewModel::stopInterviewEdgeLatencyMeasurement()
{
    if (!m_edgeLatenciesMeasuring)
        return;
    // Running measurements are not cancelled; the new number makes them discard their results when
    // they resume. Finished values stay, and only entries still measuring go back to idle.
    ++m_edgeLatencyGeneration;
    for (auto it = m_edgeLatencies.begin(); it != m_edgeLatencies.end(); ++it)
        if (it->phase == Phase::measuring)
            *it = InterviewEdgeLatency::idle();
    if (m_mainServerLatency.phase == Phase::measuring)
        m_mainServerLatency = InterviewEdgeLatency::idle();
    m_edgeLatenciesMeasuring = false;
    emit stateChanged();
}
