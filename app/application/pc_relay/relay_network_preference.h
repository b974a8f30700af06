#pragma once

#include "platform/relay/pc_relay_server.h"

#include <optional>

class PreferencesStore;

// How the relay ranks the computer's addresses and names them for the user.
enum class RelayNetworkKind { wifi, wired, physical, virtualNetwork, other };

RelayNetworkKind relayNetworkKind(const PcRelayBindCandidate &candidate);
int relayBindCandidateScore(const PcRelayBindCandidate &candidate);
// The first of the highest score; nothing for an empty list.
std::optional<PcRelayBindCandidate> preferredRelayBindCandidate(const QList<PcRelayBindCandidate> &candidates);
QString relayNetworkDisplayName(const PcRelayBindCandidate &candidate);

// The preferences' key naming the one address the relay serves instead of choosing among the
// computer's: an IPv4 address such as 192.168.1.20, or a loopback one such as 127.0.0.2 where
// nothing may leave the computer.
inline constexpr auto kRelayBindAddressKey = "relay_bind_address";
// The stored address; nothing when none is stored, the store cannot be read, or the value is
// not an IPv4 address (logged).
std::optional<QHostAddress> relayBindAddressSetting(PreferencesStore &store);
