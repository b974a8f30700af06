#include "test_environment.h"
#include "ui/core/utils/asset_image_provider.h"

#include <QQmlComponent>
#include <QSet>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

// The app's pictures through the asset provider look exactly as Qt's own loader draws them
// from the resource, at the sizes the screens ask for; a picture that is not there, or a path
// out of the folder, is an error and not a blank success.
class TestAssetImages : public QObject {
    Q_OBJECT

    static QString image(const QString &id, const QString &source, const QString &settings)
    {
        // Each in a cell of its own, so both are drawn from the same pixel grid.
        return QStringLiteral("Item { width: 300; height: 160; Image { objectName: \"%1\"; source: \"%2\"; %3 } }")
            .arg(id, source, settings);
    }

private slots:
    void drawnAsQtDraws_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QSize>("shown");
        // As the logo, the testimonials and the platform row use them.
        QTest::newRow("jpeg, both sides, cropped")
            << "kestrova_app_logo.jpg"
            << "width: 76; height: 76; sourceSize.width: 152; sourceSize.height: 152; fillMode: Image.PreserveAspectCrop"
            << QSize(76, 76);
        QTest::newRow("png, height only, fitted")
            << "platforms/tencent-meeting.png" << "height: 24; fillMode: Image.PreserveAspectFit; sourceSize.height: 48"
            << QSize(139, 24);
        QTest::newRow("svg, both sides") << "avatars/java.svg" << "sourceSize.width: 72; sourceSize.height: 72"
                                         << QSize(72, 72);
        // Sizes the screens do not use today, where a raster picture and a vector one differ.
        QTest::newRow("svg, one side, enlarged") << "avatars/pm.svg" << "sourceSize.width: 130" << QSize(130, 130);
        QTest::newRow("png, never enlarged") << "platforms/zoom.png" << "sourceSize.height: 96" << QSize(91, 48);
        QTest::newRow("png, no size asked") << "platforms/feishu.png" << "" << QSize(111, 48);
    }
    void drawnAsQtDraws()
    {
        QFETCH(QString, path);
        QFETCH(QString, settings);
        QFETCH(QSize, shown);
        QQuickView view;
        AssetImageProvider::install(*view.engine());
        AssetImageProvider::install(*view.engine()); // a second window on one engine
        const QString qml = QStringLiteral("import QtQuick\nRow { %1 %2 }")
                                .arg(image(QStringLiteral("qt"), QStringLiteral("qrc:/Kestrova/assets/") + path, settings),
                                     image(QStringLiteral("ours"), QStringLiteral("image://asset/") + path, settings));
        QQmlComponent component(view.engine());
        component.setData(qml.toUtf8(), QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        view.setContent(QUrl(), &component, root);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *qt = root->findChild<QQuickItem *>(QStringLiteral("qt"));
        auto *ours = root->findChild<QQuickItem *>(QStringLiteral("ours"));
        QCOMPARE(ours->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(qt->property("status").toInt(), 1);
        QCOMPARE(ours->property("sourceSize").toSize(), qt->property("sourceSize").toSize());
        QCOMPARE(QSize(qRound(ours->width()), qRound(ours->height())), shown);
        QCOMPARE(QSize(qRound(qt->width()), qRound(qt->height())), shown);

        const QImage frame = view.grabWindow();
        const QImage drawnByQt = frame.copy(0, 0, 300, 160);
        const QImage drawnByUs = frame.copy(300, 0, 300, 160);
        QVERIFY(!drawnByQt.isNull());
        // Not a blank: the picture has more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < drawnByQt.height(); ++y)
            for (int x = 0; x < drawnByQt.width(); ++x)
                colours.insert(drawnByQt.pixel(x, y));
        QVERIFY(colours.size() > 1);
        QCOMPARE(drawnByUs, drawnByQt);
    }

    void missingPictureIsAnError_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("not there") << "platforms/skype.png";
        QTest::newRow("out of the folder") << "../main/Main.qml";
        QTest::newRow("out and back") << "platforms/../../assets/platforms/zoom.png";
        QTest::newRow("no suffix") << "platforms/zoom";
    }
    void missingPictureIsAnError()
    {
        QFETCH(QString, path);
        QQmlEngine engine;
        AssetImageProvider::install(engine);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no such picture: \"%1\"$")
                                                                  .arg(QRegularExpression::escape(path))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to get image from provider")));
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nImage { source: \"image://asset/%1\" }").arg(path).toUtf8(), QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QCOMPARE(image->property("status").toInt(), 3); // Image.Error
    }
};

KESTROVA_GUI_TEST_MAIN(TestAssetImages)
#include "tst_asset_images.moc"
