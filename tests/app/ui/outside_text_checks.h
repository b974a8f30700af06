#pragma once

#include <QHostAddress>
#include <QQuickItem>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

// Text from outside that is markup when read as such: bold, and an image on a loopback
// listener that counts who comes to fetch it.
class MarkupBait {
public:
    MarkupBait()
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                ++m_fetches;
                socket->disconnectFromHost();
                socket->deleteLater();
            }
        });
    }
    bool listening() const { return m_listener.isListening(); }
    QString text() const
    {
        return QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/leak.png\">").arg(m_listener.serverPort());
    }
    int fetches() const { return m_fetches; }

private:
    QTcpServer m_listener;
    int m_fetches = 0;
};

// The shown text items under from whose text holds the string as written, and those among them
// that would draw it as markup (any format but plain text).
struct TextsHolding {
    int count = 0;
    QStringList asMarkup;
};

inline void collectTextsHolding(QQuickItem *from, const QString &text, TextsHolding &out)
{
    if (!from || !from->isVisible())
        return;
    if ((from->inherits("QQuickText") || from->inherits("QQuickTextEdit"))
        && from->property("text").toString().contains(text)) {
        ++out.count;
        // PlainText is 0 in both Text.TextFormat and TextEdit.TextFormat.
        if (from->property("textFormat").toInt() != 0)
            out.asMarkup << (from->objectName().isEmpty() ? QString::fromLatin1(from->metaObject()->className())
                                                          : from->objectName());
    }
    for (QQuickItem *child : from->childItems())
        collectTextsHolding(child, text, out);
}

inline TextsHolding textsHolding(QQuickItem *from, const QString &text)
{
    TextsHolding out;
    collectTextsHolding(from, text, out);
    return out;
}

} // namespace testsupport
