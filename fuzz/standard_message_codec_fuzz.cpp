// Any bytes as a channel message. Decoding never crashes, and a value it accepts re-encodes to
// exactly the bytes it came from: one value has one encoding, so nothing read is silently
// dropped or rewritten (a repeated map key, a broken text, a padded size).
#include "fuzz_check.h"
#include "standard_message_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto value = StandardMessageCodec::decode(bytes)) {
        const auto again = StandardMessageCodec::encode(*value);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == bytes);
    }
    (void)StandardMessageCodec::decodeMethodCall(bytes);
    (void)StandardMessageCodec::decodeEnvelope(bytes);
    return 0;
}
