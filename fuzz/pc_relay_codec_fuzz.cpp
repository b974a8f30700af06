// Any text frame from the phone on the local network: the relay codec gives an event, nothing,
// or a FormatException. And any bytes the computer encrypts come back whole.
#include "fuzz_check.h"
#include "platform/relay/pc_relay_codec.h"
#include "utils/app_exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)PcRelayCodec::parseEvent(QString::fromUtf8(bytes));
    } catch (const FormatException &) {
    }
    FUZZ_CHECK(PcRelayCodec::decryptAudio(PcRelayCodec::encryptAudio(bytes)) == bytes);
    return 0;
}
