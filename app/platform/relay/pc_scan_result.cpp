/*
 * Sorts a scanned text by trying two readings in turn, the secure written-test address and then
 * the version 1 host and port; a text that neither takes is rejected as notDesktopCode.
 */
#include "pc_scan_result.h"

#include "platform/relay/pc_relay_codec.h"
#include "utils/app_exception.h"

PcScanClassification classifyPcScan(const QString &text, PcScanAccept accept)
{
    const QString trimmed = text.trimmed();
    std::optional<PcRelayPairingInfo> secure;
    try {
        secure = PcRelayPairingInfo::parseSecureWrittenTest(trimmed);
    } catch (const FormatException &) {
    }
    if (secure) {
        if (accept == PcScanAccept::interviewOnly)
            return {std::nullopt, PcScanRejection::writtenTestNotAccepted};
        return {WrittenTestPairingScanResult{secure->pairingAddress()}, std::nullopt};
    }
    // A text with a scheme that failed the secure reading stops here and is not tried as a legacy
    // address.
    if (!trimmed.contains(QStringLiteral("://"))) {
        try {
            const PcRelayPairingInfo info = PcRelayPairingInfo::parse(trimmed);
            if (info.version == 1)
                return {InterviewRelayScanResult{info.host, info.port}, std::nullopt};
        } catch (const FormatException &) {
        }
    }
    return {std::nullopt, PcScanRejection::notDesktopCode};
}
