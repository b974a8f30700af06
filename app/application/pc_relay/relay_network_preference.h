#pragma once

#include "platform/relay/pc_relay_server.h"

#include <optional>

// How the relay ranks the computer's addresses and names them for the user.
enum class RelayNetworkKind { wifi, wired, physical, virtualNetwork, other };

RelayNetworkKind relayNetworkKind(const PcRelayBindCandidate &candidate);
int relayBindCandidateScore(const PcRelayBindCandidate &candidate);
// The first of the highest score; nothing for an empty list.
std::optional<PcRelayBindCandidate> preferredRelayBindCandidate(const QList<PcRelayBindCandidate> &candidates);
QString relayNetworkDisplayName(const PcRelayBindCandidate &candidate);
