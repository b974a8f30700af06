#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

enum class PcRelayWirePurpose { interview, writtenTest };
enum class PcRelayAudioType { system, microphone };
enum class PcRelayCommandType { screenshot, recognize };

QString wireValue(PcRelayWirePurpose purpose);
std::optional<PcRelayWirePurpose> pcRelayWirePurposeFromWireValue(const QString &value);
QString wireAction(PcRelayCommandType type);
std::optional<PcRelayCommandType> pcRelayCommandTypeFromAction(const QString &value);
QString wireType(PcRelayAudioType type);
std::optional<PcRelayAudioType> pcRelayAudioTypeFromWireType(const QString &value);

// Where a computer's relay listens and, for the written test, its pairing token. The
// pairing texts carry the token: they never reach a log.
struct PcRelayPairingInfo {
    QString host;
    int port = 0;
    int version = 1;
    PcRelayWirePurpose purpose = PcRelayWirePurpose::interview;
    std::optional<QString> token;

    QString webSocketUri() const;
    QString pairingUri() const;
    QString pairingAddress() const;

    // Both versions: "host:port" or a ws:// URI with v, purpose and token in any order.
    // Throws FormatException with the message the user's rejection is built from.
    static PcRelayPairingInfo parse(const QString &text);
    // A scanned or pasted written-test code, only in its canonical form.
    static PcRelayPairingInfo parseSecureWrittenTest(const QString &text);

    bool operator==(const PcRelayPairingInfo &) const = default;
};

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

// One frame from the phone as the computer reads it. A frame that is not a JSON object carries
// only the invalid-message text; otherwise the members the server decides on.
struct PcRelayClientFrame {
    std::optional<QString> invalidMessage;
    // The token of a hello that is otherwise well formed (version 2, written test).
    std::optional<QString> helloToken;
    std::optional<PcRelayCommandType> command;
    std::optional<QString> requestId; // as sent, when it is a text
    bool operator==(const PcRelayClientFrame &) const = default;
};

// The relay's frames, for both ends. Stateless.
namespace PcRelayCodec {

// One received text frame as an event; nothing for a frame it does not recognise. A frame
// that is not JSON, or whose audio cannot be decoded or decrypted, throws FormatException.
std::optional<PcRelayEvent> parseEvent(const QString &frame);

// The phone's frames: the version 2 hello and a request.
QByteArray encodeHello(const QString &token);
QByteArray encodeRequest(PcRelayCommandType action, const QString &requestId);

// A text frame from the phone; never throws.
PcRelayClientFrame readClientFrame(const QString &frame);

// The computer's frames: compact JSON, members in the order the phone documents.
QByteArray encodeReady(int protocolVersion, PcRelayWirePurpose purpose);
QByteArray encodeAck(const QString &action, const QString &requestId);
// "request_id" last, and only when it is a non-empty text.
QByteArray encodeError(const QString &code, const QString &message, const std::optional<QString> &requestId = {});
// type is the action of the request it answers; base64Png is scrambled on the way.
QByteArray encodeScreenshotMessage(const QString &base64Png, const std::optional<QString> &requestId,
                                   const QString &type);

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
