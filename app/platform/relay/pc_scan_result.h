#pragma once

#include <QString>

#include <variant>

// Which codes a pairing scan takes.
enum class PcScanAccept { interviewOnly, interviewAndWrittenTest };
// What the user chose after the computer could not be reached.
enum class PcConnectFailureAction { rescan, manualEntry };

// A computer's interview relay address.
struct InterviewRelayScanResult {
    QString host;
    int port = 0;
    QString address() const { return host + QLatin1Char(':') + QString::number(port); }
    bool operator==(const InterviewRelayScanResult &) const = default;
};

// A written-test pairing code; the address holds a token and never reaches logs.
struct WrittenTestPairingScanResult {
    QString pairingAddress;
    bool operator==(const WrittenTestPairingScanResult &) const = default;
};

using PcScanResult = std::variant<InterviewRelayScanResult, WrittenTestPairingScanResult>;
