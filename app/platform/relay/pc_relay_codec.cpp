#include "pc_relay_codec.h"

#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace {

// Build settings shared with the phone: the same key and vector serve every message.
const QByteArray kAudioKey = QByteArrayLiteral(KESTROVA_RELAY_AUDIO_KEY);
const QByteArray kAudioIv = QByteArrayLiteral(KESTROVA_RELAY_AUDIO_IV);
constexpr int kScreenshotShift = 7;

QByteArray aes128Cbc(const QByteArray &input, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        throw FormatException(QStringLiteral("Relay audio cipher unavailable"));
    const auto *key = reinterpret_cast<const unsigned char *>(kAudioKey.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(kAudioIv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        throw FormatException(QStringLiteral("Relay audio cipher unavailable"));
    QByteArray output(input.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    const bool ok = EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                                     int(input.size())) == 1
        && EVP_CipherFinal_ex(ctx.get(), out + written, &finalWritten) == 1;
    if (!ok)
        throw FormatException(QStringLiteral("Relay audio payload does not decrypt"));
    output.truncate(written + finalWritten);
    return output;
}

std::optional<QString> nonEmptyText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString wireValue(PcRelayWirePurpose purpose)
{
    return purpose == PcRelayWirePurpose::interview ? QStringLiteral("interview") : QStringLiteral("written_test");
}

std::optional<PcRelayWirePurpose> pcRelayWirePurposeFromWireValue(const QString &value)
{
    for (const auto purpose : {PcRelayWirePurpose::interview, PcRelayWirePurpose::writtenTest})
        if (wireValue(purpose) == value)
            return purpose;
    return std::nullopt;
}

QString wireType(PcRelayAudioType type)
{
    return type == PcRelayAudioType::system ? QStringLiteral("audio") : QStringLiteral("micaudio");
}

std::optional<PcRelayAudioType> pcRelayAudioTypeFromWireType(const QString &value)
{
    for (const auto type : {PcRelayAudioType::system, PcRelayAudioType::microphone})
        if (wireType(type) == value)
            return type;
    return std::nullopt;
}

namespace PcRelayCodec {

std::optional<PcRelayEvent> parseEvent(const QString &frame)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("Relay frame is not JSON: ") + error.errorString());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    if (!typeValue.isString())
        return std::nullopt;
    const QString type = typeValue.toString();

    if (type == QLatin1String("ready")) {
        const QJsonValue version = object.value(QStringLiteral("protocol_version"));
        const double v = version.toDouble();
        const auto purpose = pcRelayWirePurposeFromWireValue(object.value(QStringLiteral("purpose")).toString());
        // A version past 2^53 is not a whole number anyone sent, and past 64 bits its
        // conversion would be undefined.
        if (!version.isDouble() || v != std::floor(v) || std::abs(v) > 9007199254740992.0 || !purpose
            || !object.value(QStringLiteral("purpose")).isString())
            return std::nullopt;
        return PcRelayReadyEvent{qint64(v), *purpose};
    }
    if (type == QLatin1String("ack")) {
        if (!object.value(QStringLiteral("action")).isString() || !nonEmptyText(object.value(QStringLiteral("request_id"))))
            return std::nullopt;
        return PcRelayAckEvent{};
    }
    if (type == QLatin1String("error")) {
        const QJsonValue code = object.value(QStringLiteral("code"));
        const QJsonValue message = object.value(QStringLiteral("message"));
        if (!code.isString() || !message.isString())
            return std::nullopt;
        return PcRelayErrorEvent{code.toString(), message.toString(), nonEmptyText(object.value(QStringLiteral("request_id")))};
    }
    if (const auto audioType = pcRelayAudioTypeFromWireType(type)) {
        const auto message = nonEmptyText(object.value(QStringLiteral("message")));
        if (!message)
            return std::nullopt;
        const auto decoded =
            QByteArray::fromBase64Encoding(message->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw FormatException(QStringLiteral("Relay audio payload is not Base64"));
        return PcRelayAudioEvent{*audioType, decryptAudio(*decoded)};
    }
    if (type == QLatin1String("screenshot") || type == QLatin1String("recognize")) {
        QJsonValue payload = object.value(QStringLiteral("message"));
        if (payload.isUndefined() || payload.isNull())
            payload = object.value(QStringLiteral("data"));
        const auto text = nonEmptyText(payload);
        if (!text)
            return std::nullopt;
        return PcRelayScreenshotEvent{shiftBase64Decode(*text), nonEmptyText(object.value(QStringLiteral("request_id")))};
    }
    return std::nullopt;
}

QByteArray encodeAudioMessage(PcRelayAudioType type, const QByteArray &pcm)
{
    // Compact, keys in the order the phone's parser documents ("type" first).
    return QByteArrayLiteral("{\"type\":\"") + wireType(type).toLatin1() + QByteArrayLiteral("\",\"message\":\"")
        + encryptAudio(pcm).toBase64() + QByteArrayLiteral("\"}");
}

QByteArray encryptAudio(const QByteArray &pcm)
{
    return aes128Cbc(pcm, true);
}

QByteArray decryptAudio(const QByteArray &encrypted)
{
    return aes128Cbc(encrypted, false);
}

QString shiftBase64Encode(const QString &base64)
{
    QString out(base64.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < base64.size(); ++i)
        out[i] = QChar((base64.at(i).unicode() + kScreenshotShift) % 256);
    return out;
}

QString shiftBase64Decode(const QString &scrambled)
{
    QString out(scrambled.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        out[i] = QChar((scrambled.at(i).unicode() + 256 - kScreenshotShift) % 256);
    return out;
}

} // namespace PcRelayCodec
