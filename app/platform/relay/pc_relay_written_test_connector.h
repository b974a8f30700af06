#pragma once

#include "platform/relay/pc_relay_client.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// The computer refused or broke the written-test pairing; code is the relay's error code
// ("pairing_expired", "authentication_failed", …) when it sent one.
class PcRelayPairingException : public AppException {
public:
    PcRelayPairingException(std::optional<QString> code, QString message)
        : code(std::move(code)), message(std::move(message))
    {
    }
    QString toString() const override
    {
        return QStringLiteral("PcRelayPairingException(") + code.value_or(QStringLiteral("none"))
            + QStringLiteral(", ") + message + QLatin1Char(')');
    }
    KESTROVA_EXCEPTION_SHARE(PcRelayPairingException)
    std::optional<QString> code;
    QString message;
};

// Opens a paired written-test connection for a pairing address: a client whose hello the
// computer answered with ready.
using PcRelayConnector = std::function<QCoro::Task<Result<std::shared_ptr<PcRelayClient>>>(QString pairingAddress)>;

struct PcRelayConnectLimits {
    // From the first byte to the ready frame.
    qint64 handshakeMs = 10'000;
    // A screenshot of a large display as Base64 PNG, with room to spare.
    qint64 maxIncomingMessageBytes = 48 * 1024 * 1024;
};

// The written-test connector over a plain WebSocket on the local network. A pairing that is
// not version 2 for the written test fails with "protocol_mismatch" before anything is sent.
PcRelayConnector writtenTestRelayConnector(Clock *clock, PcRelayConnectLimits limits = {});
