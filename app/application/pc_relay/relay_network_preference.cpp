/*
 * Ranks the computer's addresses for the relay and names them for the user. An adapter's name is
 * sorted into a kind, kind and address range are added into a score, and the highest score wins;
 * the label shown starts from the same kind. The stored address setting is read separately and
 * takes no part in the scoring. Nothing here keeps a choice between calls.
 */
#include "relay_network_preference.h"

#include "data/services/preferences/preferences_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcRelayNetwork, "kestrova.relay.network")

namespace {

QString normalisedName(const PcRelayBindCandidate &candidate)
{
    return candidate.interfaceName.trimmed().toLower();
}

// A plain substring search, case-sensitive: the parts are lower case, so the name must be too.
bool containsAny(const QString &name, std::initializer_list<const char16_t *> parts)
{
    for (const char16_t *part : parts)
        if (name.contains(QString::fromUtf16(part)))
            return true;
    return false;
}

} // namespace

// The order of the tests decides: virtual names go first because they can contain physical ones.
// "vEthernet (WSL)" becomes "vethernet (wsl)", which also holds "ethernet" and would otherwise
// count as wired.
RelayNetworkKind relayNetworkKind(const PcRelayBindCandidate &candidate)
{
    const QString name = normalisedName(candidate);
    if (containsAny(name, {u"utun", u"tun", u"tap", u"bridge", u"vethernet", u"veth", u"virbr", u"docker", u"vmnet",
                           u"vmware", u"hyper-v", u"virtualbox", u"vbox", u"parallels", u"wsl", u"tailscale",
                           u"zerotier", u"wireguard", u"vpn", u"ipsec", u"npcap", u"loopback", u"clash", u"awdl",
                           u"llw", u"anpi"}))
        return RelayNetworkKind::virtualNetwork;
    // These short prefixes count only at the start of the name and before a digit: "wg0" matches,
    // a longer word that merely begins with "ap" does not.
    static const QRegularExpression tunnelPrefix(QStringLiteral("^(wg|ppp|gif|stf|feth|ap)\\d"));
    if (tunnelPrefix.match(name).hasMatch())
        return RelayNetworkKind::virtualNetwork;
    // Windows names the adapters in the user's language: "wireless", "Ethernet", "local connection".
    if (containsAny(name, {u"wi-fi", u"wifi", u"wlan", u"wireless", u"\u65e0\u7ebf", u"airport"}))
        return RelayNetworkKind::wifi;
    if (containsAny(name, {u"ethernet", u"\u4ee5\u592a\u7f51", u"\u672c\u5730\u8fde\u63a5", u"local area connection"}))
        return RelayNetworkKind::wired;
    static const QRegularExpression wiredName(QStringLiteral("^(eth|enp|eno|ens)\\d"));
    if (wiredName.match(name).hasMatch())
        return RelayNetworkKind::wired;
    // A name such as "en5" does not tell cable from Wi-Fi, so it gets a kind of its own.
    static const QRegularExpression macName(QStringLiteral("^en\\d+$"));
    if (macName.match(name).hasMatch())
        return RelayNetworkKind::physical;
    return RelayNetworkKind::other;
}

int relayBindCandidateScore(const PcRelayBindCandidate &candidate)
{
    int kind = 0;
    switch (relayNetworkKind(candidate)) {
    case RelayNetworkKind::wifi:
        kind = 40;
        break;
    case RelayNetworkKind::wired:
        kind = 30;
        break;
    case RelayNetworkKind::physical:
        kind = normalisedName(candidate) == QLatin1String("en0") ? 35 : 25;
        break;
    case RelayNetworkKind::virtualNetwork:
        kind = -100;
        break;
    case RelayNetworkKind::other:
        break;
    }
    bool isIpv4 = false;
    const quint32 ip = candidate.address.toIPv4Address(&isIpv4);
    // A v4-mapped IPv6 address is still IPv6 on the wire.
    if (!isIpv4 || candidate.address.protocol() != QAbstractSocket::IPv4Protocol)
        return kind - 20;
    const quint32 a = ip >> 24;
    const quint32 b = (ip >> 16) & 0xff;
    int address = 0;
    if (a == 192 && b == 168)
        address = 20;
    else if (a == 10 || (a == 172 && b >= 16 && b <= 31))
        address = 15;
    else if (a == 198 && (b == 18 || b == 19))
        address = -50;
    else if (a == 100 && b >= 64 && b <= 127)
        address = -30;
    return kind + address;
}

std::optional<PcRelayBindCandidate> preferredRelayBindCandidate(const QList<PcRelayBindCandidate> &candidates)
{
    std::optional<PcRelayBindCandidate> best;
    int bestScore = 0;
    for (const PcRelayBindCandidate &candidate : candidates) {
        const int score = relayBindCandidateScore(candidate);
        // Testing best first lets a list with only negative scores still give a candidate.
        if (!best || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

QString relayNetworkDisplayName(const PcRelayBindCandidate &candidate)
{
    switch (relayNetworkKind(candidate)) {
    case RelayNetworkKind::wifi:
        return QStringLiteral("Wi-Fi");
    case RelayNetworkKind::wired:
        return QCoreApplication::translate("RelayNetwork", "Wired network");
    case RelayNetworkKind::physical:
        return normalisedName(candidate) == QLatin1String("en0") ? QStringLiteral("Wi-Fi")
                                                                 : QCoreApplication::translate("RelayNetwork", "Local network");
    case RelayNetworkKind::virtualNetwork:
    case RelayNetworkKind::other:
        break;
    }
    return candidate.interfaceName;
}

std::optional<QHostAddress> relayBindAddressSetting(PreferencesStore &store)
{
    std::optional<QString> stored;
    try {
        stored = store.getString(QLatin1String(kRelayBindAddressKey));
    } catch (const AppException &error) {
        qCWarning(lcRelayNetwork) << "Relay address setting unreadable:" << error.toString();
        return std::nullopt;
    }
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    const QHostAddress address(stored->trimmed());
    // Text that does not parse leaves an address of unknown protocol, so this one test refuses it
    // along with IPv6.
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        qCWarning(lcRelayNetwork) << "Relay address setting is not an IPv4 address:" << *stored;
        return std::nullopt;
    }
    return address;
}
