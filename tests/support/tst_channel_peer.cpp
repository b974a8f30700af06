#include "channel_peer.h"
#include "test_environment.h"

#include <QTimer>
#include <QtTest>

namespace {
const QString kChannel = QStringLiteral("com.brevant.kestrova/test_peer");
}

// The peer that many tests drive channels with must give each call its own answer.
class TestChannelPeer : public QObject {
    Q_OBJECT
private slots:
    void lateAnswerDoesNotReachALaterCall_data()
    {
        QTest::addColumn<bool>("waits");
        QTest::newRow("invoke") << true;
        QTest::newRow("invokeAsync") << false;
    }

    void lateAnswerDoesNotReachALaterCall()
    {
        QFETCH(bool, waits);
        BinaryMessenger peerSide;
        BinaryMessenger otherSide;
        BinaryMessenger::connectPair(&peerSide, &otherSide);
        ChannelPeer peer(&peerSide, kChannel);

        // The side under test holds the answer to "slow" and gives it only while the peer
        // waits for "fast", whose own answer follows a little later.
        MethodChannel other(kChannel, &otherSide);
        MethodReply heldSlowAnswer;
        int received = 0;
        other.setMethodCallHandler([&](const MethodCall &call, const MethodReply &reply) {
            ++received;
            if (call.method == QLatin1String("slow")) {
                heldSlowAnswer = reply;
                return;
            }
            heldSlowAnswer.success(QStringLiteral("slow answer"));
            QTimer::singleShot(20, [reply]() { reply.success(QStringLiteral("fast answer")); });
        });

        if (waits) {
            const MethodResult first = peer.invoke(QStringLiteral("slow"), {}, 50);
            QCOMPARE(first.error().code, QStringLiteral("test_timeout"));
            const MethodResult second = peer.invoke(QStringLiteral("fast"));
            QVERIFY(second.isSuccess());
            QCOMPARE(second.value().toString(), QStringLiteral("fast answer"));
        } else {
            peer.invokeAsync(QStringLiteral("slow"));
            QTRY_COMPARE(received, 1);
            peer.invokeAsync(QStringLiteral("fast"));
            QTRY_VERIFY(peer.lastResult().has_value());
            QCOMPARE(peer.lastResult()->value().toString(), QStringLiteral("fast answer"));
        }
        QVERIFY(heldSlowAnswer.isSent());
    }
};

KESTROVA_TEST_MAIN(TestChannelPeer)
#include "tst_channel_peer.moc"
