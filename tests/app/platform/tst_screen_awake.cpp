#include "platform/screen_awake.h"
#include "test_environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

// Answers as the desktop's screen saver does: a cookie per inhibit.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    uint nextCookie = 41;
public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1 (%2)").arg(application, reason.isEmpty() ? "-" : "reason"));
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

// The fake, published on the session bus for one test.
struct PublishedScreenSaver {
    FakeScreenSaver saver;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool published = false;

    PublishedScreenSaver()
    {
        published = bus.isConnected()
            && bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                  QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    ~PublishedScreenSaver()
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }
};

class TestScreenAwake : public QObject {
    Q_OBJECT
private slots:
    void holdsAndReleasesTheLock()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (the suite runs inside dbus-run-session)");
        PublishedScreenSaver published;
        QVERIFY(published.published);
        const FakeScreenSaver &saver = published.saver;

        ScreenAwake awake;
        QCoro::waitFor(awake.enable());
        QVERIFY(awake.isEnabled());
        QCoro::waitFor(awake.enable()); // already held: no second lock
        QCoro::waitFor(awake.disable());
        QVERIFY(!awake.isEnabled());
        QCoro::waitFor(awake.disable());
        QCOMPARE(saver.calls, (QStringList{"Inhibit Kestrova (reason)", "UnInhibit 42"}));
    }

    void destroyedWhileHeldReleasesTheLock()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (the suite runs inside dbus-run-session)");
        PublishedScreenSaver published;
        QVERIFY(published.published);
        {
            ScreenAwake awake;
            QCoro::waitFor(awake.enable());
            QVERIFY(awake.isEnabled());
        }
        QTRY_COMPARE(published.saver.calls, (QStringList{"Inhibit Kestrova (reason)", "UnInhibit 42"}));
    }

    void withoutAScreenSaverItIsANoOp()
    {
        ScreenAwake awake;
        QCoro::waitFor(awake.enable());
        QVERIFY(!awake.isEnabled());
        QCoro::waitFor(awake.disable());
    }
};

KESTROVA_TEST_MAIN(TestScreenAwake)
#include "tst_screen_awake.moc"
