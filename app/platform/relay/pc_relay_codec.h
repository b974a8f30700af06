#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

enum class PcRelayWirePurpose { interview, writtenTest };
enum class PcRelayAudioType { system, microphone };

QString wireValue(PcRelayWirePurpose purpose);
std::optional<PcRelayWirePurpose> pcRelayWirePurposeFromWireValue(const QString &value);
QString wireType(PcRelayAudioType type);
std::optional<PcRelayAudioType> pcRelayAudioTypeFromWireType(const QString &value);

struct PcRelayReadyEvent {
    qint64 protocolVersion = 0;
    PcRelayWirePurpose purpose = PcRelayWirePurpose::interview;
    bool operator==(const PcRelayReadyEvent &) const = default;
};
struct PcRelayAckEvent {
    bool operator==(const PcRelayAckEvent &) const = default;
};
struct PcRelayErrorEvent {
    QString code;
    QString message;
    std::optional<QString> requestId;
    bool operator==(const PcRelayErrorEvent &) const = default;
};
struct PcRelayScreenshotEvent {
    QString base64Png;
    std::optional<QString> requestId;
    QString dataUri() const { return QStringLiteral("data:image/png;base64,") + base64Png; }
    bool operator==(const PcRelayScreenshotEvent &) const = default;
};
struct PcRelayAudioEvent {
    PcRelayAudioType type = PcRelayAudioType::system;
    QByteArray pcm; // 16-bit little-endian mono 16 kHz, as the computer captured it
    bool operator==(const PcRelayAudioEvent &) const = default;
};
using PcRelayEvent = std::variant<PcRelayReadyEvent, PcRelayAckEvent, PcRelayErrorEvent, PcRelayScreenshotEvent,
                                  PcRelayAudioEvent>;

// The relay's frames, for both ends. Stateless.
namespace PcRelayCodec {

// One received text frame as an event; nothing for a frame it does not recognise. A frame
// that is not JSON, or whose audio cannot be decoded or decrypted, throws FormatException.
std::optional<PcRelayEvent> parseEvent(const QString &frame);

// {"type": "audio" | "micaudio", "message": Base64 of the encrypted chunk}, compact.
QByteArray encodeAudioMessage(PcRelayAudioType type, const QByteArray &pcm);

// AES-128-CBC with PKCS#7 padding under the key and vector both ends share.
QByteArray encryptAudio(const QByteArray &pcm);
// Throws FormatException when the bytes do not decrypt.
QByteArray decryptAudio(const QByteArray &encrypted);

// The screenshot scrambler: every character code moved by a fixed addend, modulo 256.
QString shiftBase64Encode(const QString &base64);
QString shiftBase64Decode(const QString &scrambled);

} // namespace PcRelayCodec
