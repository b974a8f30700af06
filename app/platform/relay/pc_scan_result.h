#pragma once

#include <QString>

#include <optional>
#include <variant>

// Which codes a pairing scan takes.
enum class PcScanAccept { interviewOnly, interviewAndWrittenTest };
// Why a scanned text was not taken.
enum class PcScanRejection { notDesktopCode, writtenTestNotAccepted };
// What the user chose after the computer could not be reached.
enum class PcConnectFailureAction { rescan, manualEntry };

// A computer's interview relay address.
struct InterviewRelayScanResult {
    QString host;
    int port = 0;
    QString address() const { return host + QLatin1Char(':') + QString::number(port); }
    QString toString() const { return QStringLiteral("InterviewRelayScanResult(") + address() + QLatin1Char(')'); }
    bool operator==(const InterviewRelayScanResult &) const = default;
};

// A written-test pairing code; the address holds a token and never reaches logs.
struct WrittenTestPairingScanResult {
    QString pairingAddress;
    QString toString() const { return QStringLiteral("WrittenTestPairingScanResult(<redacted>)"); }
    bool operator==(const WrittenTestPairingScanResult &) const = default;
};

using PcScanResult = std::variant<InterviewRelayScanResult, WrittenTestPairingScanResult>;

// Exactly one of the two is present.
struct PcScanClassification {
    std::optional<PcScanResult> result;
    std::optional<PcScanRejection> rejection;
    bool operator==(const PcScanClassification &) const = default;
};

// A scanned or pasted text: a canonical written-test code, a legacy "host:port" relay
// address, or neither. Only format failures are absorbed.
PcScanClassification classifyPcScan(const QString &text, PcScanAccept accept);
