#include "pc_relay_codec.h"

#include "platform/crypto/openssl_functions.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <memory>

namespace {

// Build settings shared with the phone: the same key and vector serve every message.
const QByteArray kAudioKey = QByteArrayLiteral(KESTROVA_RELAY_AUDIO_KEY);
const QByteArray kAudioIv = QByteArrayLiteral(KESTROVA_RELAY_AUDIO_IV);
constexpr int kScreenshotShift = 7;

QByteArray aes128Cbc(const QByteArray &input, bool encrypt)
{
    const OpenSslFunctions *ssl = openSslFunctions();
    if (!ssl)
        throw FormatException(QStringLiteral("Relay audio cipher unavailable"));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(ssl->cipherCtxFree)> ctx(ssl->cipherCtxNew(), ssl->cipherCtxFree);
    if (!ctx)
        throw FormatException(QStringLiteral("Relay audio cipher unavailable"));
    const auto *key = reinterpret_cast<const unsigned char *>(kAudioKey.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(kAudioIv.constData());
    if (ssl->cipherInit(ctx.get(), ssl->aes128Cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        throw FormatException(QStringLiteral("Relay audio cipher unavailable"));
    QByteArray output(input.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    const bool ok = ssl->cipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                                      int(input.size())) == 1
        && ssl->cipherFinal(ctx.get(), out + written, &finalWritten) == 1;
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

const QString kEmptyAddress = QStringLiteral("PC relay pairing address is empty");
const QString kNotWsUri = QStringLiteral("PC relay pairing URI must use ws://");
const QString kMissingSecureParts = QStringLiteral("Secure PC relay pairing URI is missing v, purpose, or token");
const QString kNotHostAndPort = QStringLiteral("PC relay pairing address must be an IPv4 address and port");
const QString kBadHost = QStringLiteral("PC relay host must be a non-loopback IPv4 address");
const QString kBadPort = QStringLiteral("PC relay port must be between 1 and 65535");
const QString kBadPayload = QStringLiteral("Invalid written-test pairing payload");
const QString kNotCanonicalFormat = QStringLiteral("Written-test pairing URI must use the canonical ws format");
const QString kBadQuery = QStringLiteral("Written-test pairing URI has invalid query parameters");
const QString kBadCredentials = QStringLiteral("Written-test pairing URI has invalid credentials");
const QString kNotCanonicalEncoding = QStringLiteral("Written-test pairing URI must use the canonical encoding");
constexpr qsizetype kSecurePayloadLimit = 512;

// Any JSON value, as the wire allows: Qt's reader takes only objects and arrays at the top,
// so a bare value is read as the one element of an array.
std::optional<QJsonValue> decodeJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

[[noreturn]] void refuse(const QString &message)
{
    throw FormatException(message);
}

// A decimal integer as the user wrote it; nothing when it is not one or does not fit.
std::optional<qint64> decimal(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void validateEndpoint(const QString &host, std::optional<qint64> port)
{
    static const QRegularExpression part(QStringLiteral("^(0|[1-9][0-9]*)$"));
    const QStringList parts = host.split(QLatin1Char('.'));
    bool hostOk = parts.size() == 4;
    QList<int> values;
    for (const QString &p : parts) {
        if (!hostOk)
            break;
        // Four digits already pass 255; the length check keeps the conversion in range.
        hostOk = part.match(p).hasMatch() && p.size() <= 3 && p.toInt() <= 255;
        values.append(p.toInt());
    }
    if (hostOk)
        hostOk = values.first() != 127 && values != QList<int>{0, 0, 0, 0};
    if (!hostOk)
        refuse(kBadHost);
    if (!port || *port < 1 || *port > 65535)
        refuse(kBadPort);
}

// The host exactly as written in a URI's authority: QUrl would rewrite forms such as
// 192.168.01.2, which the host rule must see as they stand.
QString rawUriHost(const QString &uri)
{
    const qsizetype start = uri.indexOf(QStringLiteral("://")) + 3;
    qsizetype end = start;
    while (end < uri.size() && uri.at(end) != QLatin1Char('/') && uri.at(end) != QLatin1Char('?')
           && uri.at(end) != QLatin1Char('#'))
        ++end;
    QString authority = uri.mid(start, end - start);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? authority : authority.left(colon);
}

std::optional<qint64> uriPort(const QUrl &url)
{
    return url.port() < 0 ? std::nullopt : std::optional<qint64>(url.port());
}

} // namespace

QString PcRelayPairingInfo::webSocketUri() const
{
    return QStringLiteral("ws://") + host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
}

QString PcRelayPairingInfo::pairingUri() const
{
    if (version != 2)
        return webSocketUri();
    return webSocketUri() + QStringLiteral("?v=") + QString::number(version) + QStringLiteral("&purpose=")
        + wireValue(purpose) + QStringLiteral("&token=") + token.value_or(QString());
}

QString PcRelayPairingInfo::pairingAddress() const
{
    return version == 2 ? pairingUri() : host + QLatin1Char(':') + QString::number(port);
}

PcRelayPairingInfo PcRelayPairingInfo::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        refuse(kEmptyAddress);
    if (trimmed.contains(QStringLiteral("://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("ws") || url.host().isEmpty())
            refuse(kNotWsUri);
        const QString host = rawUriHost(trimmed);
        validateEndpoint(host, uriPort(url));
        const QUrlQuery query(url);
        const auto version = decimal(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded));
        const auto purpose =
            pcRelayWirePurposeFromWireValue(query.queryItemValue(QStringLiteral("purpose"), QUrl::FullyDecoded));
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).trimmed();
        if (version != 2 || purpose != PcRelayWirePurpose::writtenTest || token.isEmpty())
            refuse(kMissingSecureParts);
        return PcRelayPairingInfo{host, url.port(), 2, PcRelayWirePurpose::writtenTest, token};
    }
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == trimmed.size() - 1)
        refuse(kNotHostAndPort);
    const QString host = trimmed.left(colon);
    const auto port = decimal(trimmed.mid(colon + 1));
    validateEndpoint(host, port);
    return PcRelayPairingInfo{host, int(*port), 1, PcRelayWirePurpose::interview, std::nullopt};
}

PcRelayPairingInfo PcRelayPairingInfo::parseSecureWrittenTest(const QString &text)
{
    if (text.isEmpty() || text.size() > kSecurePayloadLimit)
        refuse(kBadPayload);
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            refuse(kBadPayload);
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("ws") || url.host().isEmpty() || url.port() < 0
        || !url.userInfo().isEmpty() || url.hasFragment()
        || url.path(QUrl::FullyEncoded) != QLatin1String("/"))
        refuse(kNotCanonicalFormat);
    const QString host = rawUriHost(trimmed);
    validateEndpoint(host, uriPort(url));

    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto &item : items)
        keys.append(item.first);
    const QStringList wanted{QStringLiteral("v"), QStringLiteral("purpose"), QStringLiteral("token")};
    if (keys.size() != 3 || QSet<QString>(keys.cbegin(), keys.cend()) != QSet<QString>(wanted.cbegin(), wanted.cend()))
        refuse(kBadQuery);
    const QUrlQuery query(url);
    static const QRegularExpression tokenPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (decimal(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded)) != 2
        || query.queryItemValue(QStringLiteral("purpose"), QUrl::FullyDecoded) != QLatin1String("written_test")
        || !tokenPattern.match(token).hasMatch())
        refuse(kBadCredentials);
    PcRelayPairingInfo info{host, url.port(), 2, PcRelayWirePurpose::writtenTest, token};
    if (info.pairingAddress() != trimmed)
        refuse(kNotCanonicalEncoding);
    return info;
}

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

QString wireAction(PcRelayCommandType type)
{
    return type == PcRelayCommandType::screenshot ? QStringLiteral("screenshot") : QStringLiteral("recognize");
}

std::optional<PcRelayCommandType> pcRelayCommandTypeFromAction(const QString &value)
{
    for (const auto type : {PcRelayCommandType::screenshot, PcRelayCommandType::recognize})
        if (wireAction(type) == value)
            return type;
    return std::nullopt;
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
    const std::optional<QJsonValue> decoded = decodeJson(frame);
    if (!decoded)
        throw FormatException(QStringLiteral("Relay frame is not JSON"));
    if (!decoded->isObject())
        return std::nullopt;
    const QJsonObject object = decoded->toObject();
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

QByteArray encodeHello(const QString &token)
{
    return OrderedJsonObject{{QStringLiteral("action"), QStringLiteral("hello")},
                             {QStringLiteral("protocol_version"), 2},
                             {QStringLiteral("purpose"), wireValue(PcRelayWirePurpose::writtenTest)},
                             {QStringLiteral("token"), token}}
        .toJson();
}

QByteArray encodeRequest(PcRelayCommandType action, const QString &requestId)
{
    return OrderedJsonObject{{QStringLiteral("action"), wireAction(action)}, {QStringLiteral("request_id"), requestId}}
        .toJson();
}

PcRelayClientFrame readClientFrame(const QString &frame)
{
    const std::optional<QJsonValue> decoded = decodeJson(frame);
    if (!decoded)
        return {QStringLiteral("Message must be valid JSON"), {}, {}, {}};
    if (!decoded->isObject())
        return {QStringLiteral("Message must be a JSON object"), {}, {}, {}};
    const QJsonObject object = decoded->toObject();
    PcRelayClientFrame read;
    const QJsonValue action = object.value(QStringLiteral("action"));
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue version = object.value(QStringLiteral("protocol_version"));
    if (action.toString() == QLatin1String("hello") && version.isDouble() && version.toDouble() == 2.0
        && object.value(QStringLiteral("purpose")).toString() == QLatin1String("written_test")
        && object.value(QStringLiteral("purpose")).isString() && token.isString() && action.isString())
        read.helloToken = token.toString();
    if (action.isString())
        read.command = pcRelayCommandTypeFromAction(action.toString());
    const QJsonValue requestId = object.value(QStringLiteral("request_id"));
    if (requestId.isString())
        read.requestId = requestId.toString();
    return read;
}

QByteArray encodeReady(int protocolVersion, PcRelayWirePurpose purpose)
{
    return OrderedJsonObject{{QStringLiteral("type"), QStringLiteral("ready")},
                             {QStringLiteral("protocol_version"), protocolVersion},
                             {QStringLiteral("purpose"), wireValue(purpose)}}
        .toJson();
}

QByteArray encodeAck(const QString &action, const QString &requestId)
{
    return OrderedJsonObject{{QStringLiteral("type"), QStringLiteral("ack")},
                             {QStringLiteral("action"), action},
                             {QStringLiteral("request_id"), requestId}}
        .toJson();
}

QByteArray encodeError(const QString &code, const QString &message, const std::optional<QString> &requestId)
{
    OrderedJsonObject frame{{QStringLiteral("type"), QStringLiteral("error")},
                            {QStringLiteral("code"), code},
                            {QStringLiteral("message"), message}};
    if (requestId && !requestId->isEmpty())
        frame.insert(QStringLiteral("request_id"), *requestId);
    return frame.toJson();
}

QByteArray encodeScreenshotMessage(const QString &base64Png, const std::optional<QString> &requestId,
                                   const QString &type)
{
    OrderedJsonObject frame{{QStringLiteral("type"), type}, {QStringLiteral("message"), shiftBase64Encode(base64Png)}};
    if (requestId && !requestId->isEmpty())
        frame.insert(QStringLiteral("request_id"), *requestId);
    return frame.toJson();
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
