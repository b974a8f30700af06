// Any text from the local network: a frame the phone gets (an event, nothing, or a
// FormatException), a frame the computer's server reads (never throws), and a scanned or
// pasted pairing text (an info that reads back from its own pairing address, or a
// FormatException). Frames past the server's cap never reach the reader. Its audio cipher agrees with AES-128-CBC as OpenSSL's EVP gives it,
// called here directly with the key and vector the phone shares: the same ciphertext for any
// bytes, and for any bytes taken as ciphertext, the same plaintext or a refusal where EVP
// refuses.
#include "fuzz_check.h"
#include "platform/relay/pc_relay_codec.h"
#include "utils/app_exception.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

std::optional<QByteArray> evpAes128Cbc(const QByteArray &input, bool encrypt)
{
    static const unsigned char key[] = KESTROVA_RELAY_AUDIO_KEY;
    static const unsigned char iv[] = KESTROVA_RELAY_AUDIO_IV;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    FUZZ_CHECK(ctx);
    QByteArray out(input.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    int n = 0;
    int last = 0;
    if (encrypt) {
        FUZZ_CHECK(EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv) == 1);
        FUZZ_CHECK(EVP_EncryptUpdate(ctx.get(), o, &n, in, int(input.size())) == 1);
        FUZZ_CHECK(EVP_EncryptFinal_ex(ctx.get(), o + n, &last) == 1);
    } else {
        FUZZ_CHECK(EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv) == 1);
        if (EVP_DecryptUpdate(ctx.get(), o, &n, in, int(input.size())) != 1
            || EVP_DecryptFinal_ex(ctx.get(), o + n, &last) != 1)
            return std::nullopt;
    }
    out.truncate(n + last);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)PcRelayCodec::parseEvent(QString::fromUtf8(bytes));
    } catch (const FormatException &) {
    }

    const QString text = QString::fromUtf8(bytes);
    const PcRelayClientFrame frame = PcRelayCodec::readClientFrame(text);
    FUZZ_CHECK(!frame.invalidMessage || (!frame.helloToken && !frame.command && !frame.requestId));

    try {
        const PcRelayPairingInfo info = PcRelayPairingInfo::parse(text);
        // A lenient token may hold what a URI must escape; only the token alphabet reads back.
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        if (!info.token || alphabet.match(*info.token).hasMatch())
            FUZZ_CHECK(PcRelayPairingInfo::parse(info.pairingAddress()) == info);
    } catch (const FormatException &) {
    }
    try {
        const PcRelayPairingInfo info = PcRelayPairingInfo::parseSecureWrittenTest(text);
        FUZZ_CHECK(info.pairingAddress() == text.trimmed());
        FUZZ_CHECK(PcRelayPairingInfo::parse(text) == info);
    } catch (const FormatException &) {
    }

    const std::optional<QByteArray> expected = evpAes128Cbc(bytes, true);
    FUZZ_CHECK(expected && PcRelayCodec::encryptAudio(bytes) == *expected);

    const std::optional<QByteArray> plain = evpAes128Cbc(bytes, false);
    try {
        const QByteArray decrypted = PcRelayCodec::decryptAudio(bytes);
        FUZZ_CHECK(plain && decrypted == *plain);
    } catch (const FormatException &) {
        FUZZ_CHECK(!plain);
    }
    return 0;
}
