#pragma once

#include "event_wait.h"
#include "platform/relay/pc_relay_codec.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtTest>

// A text frame as a phone sends it: masked.
inline QByteArray maskedText(const QByteArray &payload)
{
    QByteArray frame("\x81", 1);
    if (payload.size() < 126)
        frame.append(char(0x80 | payload.size()));
    else
        frame.append(char(0x80 | 126)).append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
    const QByteArray mask("\x11\x22\x33\x44", 4);
    frame.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload.at(i) ^ mask.at(i % 4)));
    return frame;
}

// Raw bytes from a chosen local address: a plain request, or a WebSocket phone that can stop
// reading while it goes on sending, as a phone gone quiet does, and read again later.
struct RawPeer {
    QTcpSocket socket;
    QByteArray received;

    explicit RawPeer(quint16 port, const QHostAddress &from = QHostAddress(QHostAddress::LocalHost))
    {
        socket.bind(from);
        readOn();
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket.waitForConnected(5000))
            qFatal("raw peer did not connect");
    }
    void upgrade(const QByteArray &extraHeaders = {})
    {
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                     + extraHeaders + "\r\n");
    }
    bool waitFor(const QByteArray &bytes)
    {
        return QTest::qWaitFor([&] { return received.contains(bytes); }, testsupport::kEventWaitMs);
    }
    void send(const QByteArray &text) { socket.write(maskedText(text)); }
    // Takes nothing more from the kernel: its buffers fill, then what the relay sends waits
    // on the relay's side.
    void stopReading()
    {
        socket.setReadBufferSize(1);
        QObject::disconnect(&socket, &QTcpSocket::readyRead, &socket, nullptr);
    }
    void readAgain()
    {
        socket.setReadBufferSize(0);
        readOn();
        received += socket.readAll();
    }

    // The relay's messages after the upgrade's answer, as the phone's codec reads them.
    template<typename Event> QList<Event> of()
    {
        parse();
        QList<Event> found;
        for (const PcRelayEvent &e : std::as_const(m_events))
            if (const auto *typed = std::get_if<Event>(&e))
                found.append(*typed);
        return found;
    }

private:
    void readOn()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
    }
    // Unmasked frames from the relay; a long message comes in several, control frames between.
    void parse()
    {
        if (m_parsed == 0) {
            const qsizetype head = received.indexOf("\r\n\r\n");
            if (head < 0)
                return;
            m_parsed = head + 4;
        }
        while (m_parsed + 2 <= received.size()) {
            const quint8 first = quint8(received.at(m_parsed));
            qint64 length = quint8(received.at(m_parsed + 1)) & 0x7f;
            qsizetype header = 2;
            const int extended = length == 126 ? 2 : length == 127 ? 8 : 0;
            if (m_parsed + header + extended > received.size())
                return;
            if (extended) {
                length = 0;
                for (int i = 0; i < extended; ++i)
                    length = (length << 8) | quint8(received.at(m_parsed + 2 + i));
                header += extended;
            }
            if (m_parsed + header + length > received.size())
                return;
            const int opcode = first & 0x0f;
            if (opcode < 8)
                m_message += received.mid(m_parsed + header, length);
            m_parsed += header + length;
            if (opcode < 8 && (first & 0x80)) {
                if (const std::optional<PcRelayEvent> event = PcRelayCodec::parseEvent(QString::fromUtf8(m_message)))
                    m_events.append(*event);
                m_message.clear();
            }
        }
    }

    qsizetype m_parsed = 0;
    QByteArray m_message;
    QList<PcRelayEvent> m_events;
};

// The lines one logging category writes while this lives; every line still goes on to the
// handler before it, so QTest::ignoreMessage keeps working.
class LoggedLines {
public:
    explicit LoggedLines(const char *category)
    {
        s_category = category;
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LoggedLines::handle);
    }
    ~LoggedLines() { qInstallMessageHandler(s_previous); }
    LoggedLines(const LoggedLines &) = delete;
    LoggedLines &operator=(const LoggedLines &) = delete;

    QStringList containing(const QString &part) const { return s_lines.filter(part); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, s_category) == 0)
            s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline const char *s_category = nullptr;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
