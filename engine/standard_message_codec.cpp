/*
 * Turns QVariant trees into tagged little-endian bytes and back. The writer recurses through lists
 * and maps, appending to one buffer, while Reader walks a single cursor over the input and refuses
 * forms the writer would not produce. Both sides share the tags and the depth limit, so a change
 * to one must be matched in the other. Method calls and reply envelopes are ordinary lists passed
 * through encode and decode, with their shape checked after decoding.
 */
#include "standard_message_codec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// The byte that leads each value and decides how the following bytes are read. Numbers absent
// here, such as 5 or 9, end in the reader's default branch and fail the whole decode.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt32 = 3,
    TagInt64 = 4,
    TagDouble = 6,
    TagString = 7,
    TagBytes = 8,
    TagList = 12,
    TagMap = 13,
};

// Nesting beyond this is refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 128;

// Writes seven bits per byte, lowest group first. For 300 the low bits give 0x2c, marked as
// continued to 0xac, then 300 >> 7 leaves 0x02. The do-while makes size 0 still yield one zero
// byte.
void writeSize(QByteArray &out, quint64 size)
{
    do {
        quint8 byte = size & 0x7f;
        size >>= 7;
        // Tested after the shift, so the mark is set only when another byte follows and a
        // multi-byte size never ends in zero. readSize depends on that.
        if (size)
            byte |= 0x80;
        out.append(char(byte));
    } while (size);
}

template <typename T>
void writeLE(QByteArray &out, T value)
{
    char buf[sizeof(T)];
    qToLittleEndian(value, buf);
    out.append(buf, sizeof(T));
}

// What could not be encoded, and where it sits inside the value (["key"][index]…).
struct EncodeFailure {
    QString what;
    // Filled from the inside out as the recursion unwinds; stays empty when the root value itself
    // is refused.
    QString where;

    QString describe() const { return where.isEmpty() ? what : what + QStringLiteral(" at ") + where; }
};

// Appends as it goes, headers before elements, so after a false return the buffer holds a partial
// value and must be dropped, as encode does.
bool writeValue(QByteArray &out, const QVariant &value, int depth, EncodeFailure &failure)
{
    // The root is at depth 0 and depth 128 still passes. The reader makes the same comparison, so
    // nesting accepted here is accepted there.
    if (depth > kMaxDepth) {
        failure.what = QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth);
        return false;
    }
    // An invalid QVariant shares the null tag with nullptr, so it comes back as a valid QVariant
    // holding nullptr.
    if (!value.isValid()) {
        out.append(char(TagNull));
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        out.append(char(TagNull));
        return true;
    case QMetaType::Bool:
        out.append(char(value.toBool() ? TagTrue : TagFalse));
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.append(char(TagInt32));
        writeLE<qint32>(out, qint32(value.toInt()));
        return true;
    // The value picks the width: 5 goes as int32, while 3000000000 exceeds 2147483647 and goes as
    // int64, so the receiver may see either type.
    case QMetaType::UInt: {
        const quint32 v = value.toUInt();
        if (v <= quint32(std::numeric_limits<qint32>::max())) {
            out.append(char(TagInt32));
            writeLE<qint32>(out, qint32(v));
        } else {
            out.append(char(TagInt64));
            writeLE<qint64>(out, qint64(v));
        }
        return true;
    }
    // Uses eight bytes even for small values, so a 64-bit 5 comes back as a 64-bit integer rather
    // than an int.
    case QMetaType::Long:
    case QMetaType::LongLong:
        out.append(char(TagInt64));
        writeLE<qint64>(out, value.toLongLong());
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        // Without this check the cast below would turn 2^63 into a negative number.
        if (v > quint64(std::numeric_limits<qint64>::max())) {
            failure.what = QStringLiteral("unsigned integer beyond the signed 64-bit range");
            return false;
        }
        out.append(char(TagInt64));
        writeLE<qint64>(out, qint64(v));
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        out.append(char(TagDouble));
        const double d = value.toDouble();
        quint64 bits;
        // Copies the bit pattern, so the integer writer can fix the byte order without a numeric
        // conversion.
        std::memcpy(&bits, &d, sizeof bits);
        writeLE<quint64>(out, bits);
        return true;
    }
    case QMetaType::QString: {
        // Converted first because the size counts UTF-8 bytes, not QString characters: "é" has
        // length 1 but is written with size 2.
        const QByteArray utf8 = value.toString().toUtf8();
        out.append(char(TagString));
        writeSize(out, quint64(utf8.size()));
        out.append(utf8);
        return true;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        out.append(char(TagBytes));
        writeSize(out, quint64(bytes.size()));
        out.append(bytes);
        return true;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        out.append(char(TagList));
        writeSize(out, quint64(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!writeValue(out, list.at(i), depth + 1, failure)) {
                // Each enclosing level puts its own step in front: a failure at index 2 of a list
                // under key "a" starts as [2] and becomes ["a"][2].
                failure.where.prepend(QStringLiteral("[%1]").arg(i));
                return false;
            }
        }
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash has no fixed order; going through QVariantMap sorts the keys, which the reader
        // requires.
        const QVariantMap map = value.toMap();
        out.append(char(TagMap));
        writeSize(out, quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A key is written as a full tagged string one level down, so it counts towards the
            // depth limit just as its value does.
            if (!writeValue(out, it.key(), depth + 1, failure) || !writeValue(out, it.value(), depth + 1, failure)) {
                failure.where.prepend(QStringLiteral("[\"%1\"]").arg(it.key()));
                return false;
            }
        }
        return true;
    }
    default: {
        const char *name = value.metaType().name();
        failure.what = name ? QString::fromLatin1(name) : QStringLiteral("a value of unknown type");
        return false;
    }
    }
}

// Reads forward only. After a false return the cursor may stand in the middle of a value, so the
// reader cannot be used to continue.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_data(bytes) {}

    bool atEnd() const { return m_pos == m_data.size(); }

    bool readValue(QVariant &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        quint8 tag;
        if (!readByte(tag))
            return false;
        switch (tag) {
        case TagNull:
            out = QVariant::fromValue(nullptr);
            return true;
        case TagTrue:
            out = true;
            return true;
        case TagFalse:
            out = false;
            return true;
        case TagInt32: {
            // The bytes are read straight from memory below, so the length must be checked first.
            if (remaining() < 4)
                return false;
            // Gives exactly the Int type that decodeEnvelope looks for in the first element.
            out = int(qFromLittleEndian<qint32>(m_data.constData() + m_pos));
            m_pos += 4;
            return true;
        }
        case TagInt64: {
            if (remaining() < 8)
                return false;
            out = qlonglong(qFromLittleEndian<qint64>(m_data.constData() + m_pos));
            m_pos += 8;
            return true;
        }
        case TagDouble: {
            if (remaining() < 8)
                return false;
            const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            out = d;
            m_pos += 8;
            return true;
        }
        case TagString:
        case TagBytes: {
            quint64 size;
            // Compared as unsigned 64-bit before narrowing, so a huge size cannot turn negative in
            // the qsizetype casts.
            if (!readSize(size) || size > quint64(remaining()))
                return false;
            const QByteArray chunk = m_data.mid(m_pos, qsizetype(size));
            m_pos += qsizetype(size);
            if (tag == TagBytes) {
                out = chunk;
                return true;
            }
            // Malformed UTF-8 is refused, not replaced: the text would arrive changed.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless
                                                             | QStringConverter::Flag::ConvertInitialBom);
            // Decoding runs when the QString is built, so hasError means something only
            // afterwards. The flags make a sequence cut off at the end an error and keep a leading
            // byte order mark as a character.
            out = QString(decoder.decode(chunk));
            return !decoder.hasError();
        }
        case TagList: {
            quint64 count;
            // Each element takes at least one byte, which bounds the reservation.
            if (!readSize(count) || count > quint64(remaining()))
                return false;
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i) {
                QVariant item;
                if (!readValue(item, depth + 1))
                    return false;
                list.append(item);
            }
            out = list;
            return true;
        }
        case TagMap: {
            quint64 count;
            if (!readSize(count) || count > quint64(remaining()))
                return false;
            // Keys in the map's own order, each once, as the writer gives them: a repeated
            // key would otherwise drop a value without a trace.
            QVariantMap map;
            for (quint64 i = 0; i < count; ++i) {
                QVariant key, item;
                if (!readValue(key, depth + 1) || key.typeId() != QMetaType::QString
                    || !readValue(item, depth + 1))
                    return false;
                const QString name = key.toString();
                // lastKey needs a non-empty map, hence the first test. QString compares UTF-16
                // units, so this order can differ from that of the UTF-8 bytes for characters
                // outside the basic plane.
                if (!map.isEmpty() && !(map.lastKey() < name))
                    return false;
                // The check above proves the key is greater than those present, so the end is the
                // right insertion hint.
                map.insert(map.cend(), name, item);
            }
            out = map;
            return true;
        }
        default:
            return false;
        }
    }

private:
    qsizetype remaining() const { return m_data.size() - m_pos; }

    bool readByte(quint8 &out)
    {
        if (m_pos >= m_data.size())
            return false;
        out = quint8(m_data.at(m_pos++));
        return true;
    }

    // The shortest form only, as writeSize gives it: no zero padding, nothing past 64 bits.
    bool readSize(quint64 &out)
    {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 byte;
            if (!readByte(byte))
                return false;
            // Nine bytes have supplied 63 bits, leaving room for one more. Anything above 1 would
            // overflow or carry a continuation mark.
            if (shift == 63 && byte > 1)
                return false;
            out |= quint64(byte & 0x7f) << shift;
            // A final zero byte is allowed only when it stands alone: 00 is size 0, but 80 00 is
            // refused as a longer spelling of it.
            if (!(byte & 0x80))
                return shift == 0 || byte != 0;
        }
        return false;
    }

    // Borrowed, so the byte array must outlive the reader.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

} // namespace

MethodResult MethodResult::success(const QVariant &value)
{
    MethodResult r;
    r.m_kind = Kind::Success;
    r.m_value = value;
    return r;
}

MethodResult MethodResult::failure(const QString &code, const QString &message, const QVariant &details)
{
    return failure(ChannelError{code, message, details});
}

MethodResult MethodResult::failure(const ChannelError &error)
{
    MethodResult r;
    r.m_kind = Kind::Error;
    r.m_error = error;
    return r;
}

MethodResult MethodResult::notImplemented()
{
    // A default-constructed result already has the NotImplemented kind.
    return MethodResult();
}

// Writes to why only on failure; on success it keeps its earlier content.
std::optional<QByteArray> StandardMessageCodec::encode(const QVariant &value, QString *why)
{
    QByteArray out;
    EncodeFailure failure;
    if (!writeValue(out, value, 0, failure)) {
        if (why)
            *why = failure.describe();
        return std::nullopt;
    }
    return out;
}

std::optional<QVariant> StandardMessageCodec::decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    QVariant value;
    if (!reader.readValue(value, 0) || !reader.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QByteArray> StandardMessageCodec::encodeMethodCall(const MethodCall &call, QString *why)
{
    // Tried without why, because a path from here would start with [1], the place of the arguments
    // in the wrapper list.
    if (auto bytes = encode(QVariantList{call.method, call.arguments}))
        return bytes;
    // Names what inside the arguments cannot be carried. Alone they sit one level higher,
    // so only their depth can make them pass here.
    if (why && encode(call.arguments, why))
        *why = QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth);
    return std::nullopt;
}

ChannelError StandardMessageCodec::unencodableArguments(const QString &method, const QString &why)
{
    return {QStringLiteral("codec_error"),
            QStringLiteral("Arguments of \"%1\" cannot be encoded: %2").arg(method, why), {}};
}

std::optional<MethodCall> StandardMessageCodec::decodeMethodCall(const QByteArray &bytes)
{
    const auto value = decode(bytes);
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value->toList();
    if (list.size() != 2 || list.at(0).typeId() != QMetaType::QString)
        return std::nullopt;
    return MethodCall{list.at(0).toString(), list.at(1)};
}

QByteArray StandardMessageCodec::encodeSuccessEnvelope(const QVariant &value)
{
    QString why;
    // The literal 0 is stored as Int, which decodeEnvelope demands. A failure path counts from the
    // envelope, so it begins with [1].
    auto bytes = encode(QVariantList{0, value}, &why);
    if (!bytes)
        return encodeErrorEnvelope({QStringLiteral("codec_error"),
                                    QStringLiteral("Reply value cannot be encoded: ") + why, {}});
    return *bytes;
}

QByteArray StandardMessageCodec::encodeErrorEnvelope(const ChannelError &error)
{
    // Details the codec cannot carry are left out; the error itself still arrives.
    auto bytes = encode(QVariantList{1, error.code, error.message, error.details});
    // This second attempt holds only an int, two strings and a null at depth 1, none of which
    // writeValue refuses, so the dereference below has a value.
    if (!bytes)
        bytes = encode(QVariantList{1, error.code, error.message, QVariant()});
    return *bytes;
}

MethodResult StandardMessageCodec::decodeEnvelope(const QByteArray &bytes)
{
    // Must come before decode, which fails on empty input and would make this a malformed
    // envelope.
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    const auto value = decode(bytes);
    const QVariantList list = value ? value->toList() : QVariantList();
    // The type is tested as well as the number, since false also converts to 0 and would otherwise
    // pass as success.
    if (list.size() == 2 && list.at(0).typeId() == QMetaType::Int && list.at(0).toInt() == 0)
        return MethodResult::success(list.at(1));
    if (list.size() == 4 && list.at(0).typeId() == QMetaType::Int && list.at(0).toInt() == 1) {
        // A code or message of another type becomes an empty string, so the reply still counts as
        // an error.
        auto text = [](const QVariant &v) {
            return v.typeId() == QMetaType::QString ? v.toString() : QString();
        };
        return MethodResult::failure(text(list.at(1)), text(list.at(2)), list.at(3));
    }
    return MethodResult::failure(QStringLiteral("codec_error"),
                                 QStringLiteral("Malformed reply envelope"));
}
