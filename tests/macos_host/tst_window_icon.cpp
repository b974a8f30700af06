#include "platform/window_icon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

class TestWindowIcon : public QObject {
    Q_OBJECT

private slots:
    // The icon gives what the file holds, at its own size or smaller, and reads the file each
    // time it is asked: nothing decoded stays with it.
    void readsTheFileWhenAsked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "PNG"));

        const QIcon icon = windowIconFromFile(path);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(64, 64)});
        QCOMPARE(icon.actualSize(QSize(256, 256)), QSize(64, 64));
        const QPixmap full = icon.pixmap(QSize(64, 64));
        QCOMPARE(full.size(), QSize(64, 64));
        QCOMPARE(full.toImage().pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));

        image.fill(Qt::blue);
        QVERIFY(image.save(path, "PNG"));
        QCOMPARE(icon.pixmap(QSize(64, 64)).toImage().pixelColor(10, 10), QColor(Qt::blue));
    }

    // A missing or broken file is no icon at all, as an unreadable QIcon file is.
    void unreadableFileIsNoIcon_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a png") << QByteArray("not a png") << true;
    }
    void unreadableFileIsNoIcon()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QIcon icon = windowIconFromFile(path);
        QVERIFY(icon.isNull());
        QVERIFY(icon.availableSizes().isEmpty());
        QVERIFY(icon.pixmap(QSize(32, 32)).isNull());
    }
};

QTEST_MAIN(TestWindowIcon)
#include "tst_window_icon.moc"
