#include "sse_parser.h"

#include "utils/app_exception.h"

QString SseEvent::toString() const
{
    return QStringLiteral("SseEvent(event: %1, data: %2, id: %3, retry: %4)")
        .arg(event, data, id.value_or(QStringLiteral("null")),
             retry ? QString::number(*retry) : QStringLiteral("null"));
}

SseParser::SseParser(std::function<void(const SseEvent &)> dispatch) : m_dispatch(std::move(dispatch)) {}

void SseParser::feed(const QByteArray &bytes)
{
    const QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError())
        throw FormatException(QStringLiteral("Event stream is not valid UTF-8"));
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) {
            _processLine(std::exchange(m_line, QString()));
            m_afterCarriageReturn = true;
            continue;
        }
        if (c == QLatin1Char('\n')) {
            if (!m_afterCarriageReturn)
                _processLine(std::exchange(m_line, QString()));
            m_afterCarriageReturn = false;
            continue;
        }
        m_afterCarriageReturn = false;
        if (m_line.size() >= kMaxLineChars)
            throw FormatException(QStringLiteral("Event stream line exceeds %1 characters").arg(kMaxLineChars));
        m_line.append(c);
    }
}

void SseParser::finish()
{
    // A body cut inside a UTF-8 sequence is malformed too, but the decoder only sees that
    // when another byte follows: a line feed, which cannot continue a sequence.
    const QString rest = m_decoder.decode(QByteArrayView("\n"));
    if (m_decoder.hasError())
        throw FormatException(QStringLiteral("Event stream is not valid UTF-8"));
    if (!m_line.isEmpty())
        _processLine(std::exchange(m_line, QString()));
    _dispatchEvent();
}

void SseParser::_processLine(QString line)
{
    const qsizetype bom = line.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        line.remove(bom, 1);
    if (line.isEmpty()) {
        _dispatchEvent();
        return;
    }
    if (line.startsWith(QLatin1Char(':')))
        return;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QString field = colon < 0 ? line : line.left(colon);
    QString value = colon < 0 ? QString() : line.mid(colon + 1);
    if (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    if (field == QLatin1String("event")) {
        m_eventName = value;
    } else if (field == QLatin1String("data")) {
        if (m_data.size() + value.size() + 1 > kMaxDataChars)
            throw FormatException(QStringLiteral("Event stream data exceeds %1 characters").arg(kMaxDataChars));
        m_data += value;
        m_data += QLatin1Char('\n');
    } else if (field == QLatin1String("id")) {
        if (!value.contains(QChar(0)))
            m_lastId = value;
    } else if (field == QLatin1String("retry")) {
        bool ok = false;
        const qint64 retry = value.toLongLong(&ok);
        // Digits only: "+5" or " 5" are not retry values.
        if (ok && retry >= 0 && !value.isEmpty() && value.at(0).isDigit())
            m_retry = retry;
    }
}

void SseParser::_dispatchEvent()
{
    if (m_data.isEmpty()) {
        m_eventName.clear();
        m_lastId.reset();
        return;
    }
    SseEvent event{m_eventName.isEmpty() ? QStringLiteral("message") : m_eventName, m_data.chopped(1), m_lastId,
                   m_retry};
    m_eventName.clear();
    m_data.clear();
    m_lastId.reset();
    if (m_dispatch)
        m_dispatch(event);
}
