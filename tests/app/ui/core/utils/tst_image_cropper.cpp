/*
 * Checks how a Base64 picture, bare or as a data URL, is parsed and cropped. The cropper decodes
 * the input into a temporary file, asks a picker coroutine for a rectangle, and returns the cut
 * piece as a PNG data URL. Most tests pass in a picker that answers at once and records what it
 * was given; the last one uses the QML picker in a real window and presses its buttons. The
 * outcome has three forms: a URL, success without a value when the user cancels, and an
 * ImageCropException.
 */
#include "coro_wait.h"
#include "test_environment.h"
#include "ui/core/utils/image_cropper.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

namespace {

// Encodes a real picture, because the cropper has to decode its input before it can ask for a
// rectangle.
QString pngBase64(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestImageCropper : public QObject {
    Q_OBJECT
private slots:
    void dataUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("extension");
        QTest::newRow("webp") << "data:image/webp;base64,AAAA" << "AAAA" << "image/webp" << ".webp";
        QTest::newRow("upper-case png") << "data:IMAGE/PNG;base64,AAAA" << "AAAA" << "IMAGE/PNG" << ".png";
        QTest::newRow("gif") << "data:image/gif;base64,AAAA" << "AAAA" << "image/gif" << ".gif";
        QTest::newRow("bmp") << "data:image/bmp;base64,AAAA" << "AAAA" << "image/bmp" << ".bmp";
        QTest::newRow("bare Base64") << "AAAA" << "AAAA" << "image/jpeg" << ".jpg";
        QTest::newRow("empty type") << "data:;base64,AAAA" << "AAAA" << "image/jpeg" << ".jpg";
        QTest::newRow("type ends at colon") << "data:image/png:x;base64,AAAA" << "AAAA" << "image/png" << ".png";
        // Without a colon before the comma no type is read, although one is written there, so the
        // JPEG default applies.
        QTest::newRow("no colon before comma") << "image/png;base64,AAAA" << "AAAA" << "image/jpeg" << ".jpg";
        QTest::newRow("payload after last comma") << "data:image/gif;base64,AA,BB" << "BB" << "image/gif" << ".gif";
        // An unknown type is passed on unchanged; only the extension falls back to .jpg.
        QTest::newRow("unknown type") << "data:image/tiff;base64,AAAA" << "AAAA" << "image/tiff" << ".jpg";
    }
    void dataUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, payload);
        QFETCH(QString, mime);
        QFETCH(QString, extension);
        const ImageDataUrlParts parts = parseImageDataUrl(input);
        QCOMPARE(parts.payload, payload);
        QCOMPARE(parts.mimeType, mime);
        QCOMPARE(_getExtensionFromMimeType(parts.mimeType), extension);
    }

    void cropWritesPrivateFileAndReturnsPng_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("webp data URL") << "data:image/webp;base64," << "temp_image.webp";
        QTest::newRow("bare Base64") << "" << "temp_image.jpg";
    }
    void cropWritesPrivateFileAndReturnsPng()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, fileName);
        QString seenPath;
        QSize seenSize;
        bool existedWhilePicking = false;
        ImageCropper cropper([&](const QString &path, QSize size) -> QCoro::Task<std::optional<QRect>> {
            seenPath = path;
            seenSize = size;
            // This can be observed only during the pick, since the file is gone by the time the
            // crop has finished.
            existedWhilePicking = QFileInfo::exists(path);
            co_return QRect(10, 5, 30, 20);
        });
        const Result<std::optional<QString>> result = testsupport::awaitTask(cropper.cropB64(prefix + pngBase64(QSize(64, 48))));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        QCOMPARE(QFileInfo(seenPath).fileName(), fileName);
        // The file name is the same for each crop of one type, so the file has to lie in a folder
        // of its own and not directly in the shared temporary folder.
        QVERIFY(!seenPath.startsWith(QDir::tempPath() + QStringLiteral("/temp_image")));
        QCOMPARE(seenSize, QSize(64, 48));
        QVERIFY(existedWhilePicking);
        QVERIFY(!QFileInfo::exists(seenPath));
        // The folder that held the picture has to go as well, not just the file in it.
        QVERIFY(!QFileInfo::exists(QFileInfo(seenPath).path()));

        const QString url = result.value().value_or(QString());
        QVERIFY(url.startsWith(QLatin1String("data:image/png;base64,")));
        // 22 is the length of the prefix "data:image/png;base64,", so mid(22) is the Base64
        // payload. The result is PNG whatever type the input named.
        const QImage cropped = QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
        QCOMPARE(cropped.size(), QSize(30, 20));
    }

    void cancelGivesNothing()
    {
        ImageCropper cropper([](const QString &, QSize) -> QCoro::Task<std::optional<QRect>> {
            co_return std::nullopt;
        });
        // Cancelling is a success without a value, so a caller can tell it from a failed crop.
        const Result<std::optional<QString>> result = testsupport::awaitTask(cropper.cropB64(pngBase64(QSize(8, 8))));
        QVERIFY(result.isOk());
        QVERIFY(!result.value());
    }

    void failuresAreErrors_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("bad Base64") << "data:image/png;base64,@@@not base64@@@";
        QTest::newRow("not an image") << QString::fromLatin1(QByteArray("plain text").toBase64());
    }
    void failuresAreErrors()
    {
        QFETCH(QString, input);
        bool asked = false;
        ImageCropper cropper([&](const QString &, QSize) -> QCoro::Task<std::optional<QRect>> {
            asked = true;
            co_return QRect(0, 0, 1, 1);
        });
        const Result<std::optional<QString>> result = testsupport::awaitTask(cropper.cropB64(input));
        QVERIFY(result.isError());
        QVERIFY(result.errorAs<ImageCropException>());
        QVERIFY(result.error().toString().startsWith(QLatin1String("Failed to crop image: ")));
        // Both inputs fail before the picker runs, so the user is not asked to crop a picture that
        // cannot be read. The second one is valid Base64, but its bytes are not an image.
        QVERIFY(!asked);
    }

    void interactiveCropper_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("cropped"); // empty: cancelled
        QTest::newRow("confirm keeps the whole image") << "cropConfirm" << QSize(64, 48);
        QTest::newRow("cancel") << "cropCancel" << QSize();
    }
    void interactiveCropper()
    {
        QFETCH(QString, button);
        QFETCH(QSize, cropped);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setSource(QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/PageStack.qml")));
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *host = view.contentItem();
        ImageCropper cropper(qmlCropAreaPicker(host));
        // The press has to be scheduled before the crop starts, because awaitTask below does not
        // return until the picker has answered. The timer fires while that wait runs the event
        // loop. With host as its context, the timer is dropped if host is destroyed first.
        QTimer::singleShot(300, host, [host, button]() {
            auto *target = host->findChild<QObject *>(button);
            if (target)
                QMetaObject::invokeMethod(target, "clicked");
        });
        const Result<std::optional<QString>> result = testsupport::awaitTask(cropper.cropB64(pngBase64(QSize(64, 48))));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        // A default QSize is invalid, which is how the cancel row says that no picture is
        // expected.
        QCOMPARE(result.value().has_value(), cropped.isValid());
        if (cropped.isValid()) {
            const QImage image = QImage::fromData(QByteArray::fromBase64(result.value()->mid(22).toLatin1()), "PNG");
            QCOMPARE(image.size(), cropped);
        }
    }
};

KESTROVA_GUI_TEST_MAIN(TestImageCropper)
#include "tst_image_cropper.moc"
