/*
 * Checks how image bytes become a JdPickedImage, by running normalizeJdImage directly and by going
 * through the clipboard reader and the file picker. Most inputs come from one tiny bitmap, which
 * encode() writes in a chosen format and decode() reads back, so a converted result can be
 * compared pixel by pixel. Coroutine results are obtained through testsupport::awaitTask, except
 * in the worker test, which starts the coroutine itself so that it can look at the state while the
 * work is still held up. The clipboard test works on the application's shared clipboard, so its
 * steps depend on their order.
 */
#include "coro_wait.h"
#include "ui/jd_analysis/services/jd_image_intake.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

// 3×2: red left column, green middle, blue right; the top-left pixel white marks the corner.
QImage sample()
{
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        image.setPixelColor(0, y, Qt::red);
        image.setPixelColor(1, y, Qt::green);
        image.setPixelColor(2, y, Qt::blue);
    }
    // Must follow the loop, which paints this pixel red. Without it both rows would be equal, and
    // an upside-down result would pass the comparison.
    image.setPixelColor(0, 0, Qt::white);
    return image;
}

// Writes into memory. A failed write stops the whole run through qFatal, so callers need no check
// of their own.
QByteArray encode(const QImage &image, const char *format, QImageIOHandler::Transformations transform = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The QByteArray makes this a comparison of characters; two plain C strings would compare by
    // address.
    if (format == QByteArray("webp"))
        writer.setQuality(100); // lossless, so pixels compare exactly
    writer.setTransformation(transform);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Bytes that cannot be read give a null image, so a comparison with sample() fails. The conversion
// is needed because QImage equality also requires the same pixel format, and sample() uses RGB32.
QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestJdImageIntake : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the two by name: normalize_data() fills the table, then normalize() runs once
    // for each row.
    void normalize_data();
    void normalize();
    void orientationIsAppliedOutsidePngAndJpeg();
    void decodingRunsOnTheWorker();
    void clipboard();
    void filePicker();
};

// The content decides the type; PNG and JPEG pass unchanged, everything else becomes a PNG.
void TestJdImageIntake::normalize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedName"); // empty: JdImageReadException
    QTest::addColumn<QString>("contentType");
    // True demands the very bytes that went in, false demands different ones. Rows that expect an
    // error return before this is compared.
    QTest::addColumn<bool>("sameBytes");
    const QByteArray png = encode(sample(), "png");
    const QByteArray jpeg = encode(sample(), "jpeg");
    const QString pngType = QStringLiteral("image/png");
    const QString jpegType = QStringLiteral("image/jpeg");
    QTest::newRow("png") << png << QStringLiteral("shot.png") << QStringLiteral("shot.png") << pngType << true;
    QTest::newRow("png, blanks around the name") << png << QStringLiteral("  shot.png \t") << QStringLiteral("shot.png")
                                                 << pngType << true;
    // The bytes stay, but the extension is rewritten to the one used for the type: photo.jpeg
    // becomes photo.jpg.
    QTest::newRow("jpeg named .jpeg") << jpeg << QStringLiteral("photo.jpeg") << QStringLiteral("photo.jpg") << jpegType
                                      << true;
    QTest::newRow("jpeg named .png") << jpeg << QStringLiteral("x.png") << QStringLiteral("x.jpg") << jpegType << true;
    // Only the part after the last dot is replaced, so the earlier dots stay in the name.
    QTest::newRow("several dots") << jpeg << QStringLiteral("my.screen.shot.jpeg") << QStringLiteral("my.screen.shot.jpg")
                                  << jpegType << true;
    QTest::newRow("empty name") << png << QString() << QStringLiteral("jd-screenshot.png") << pngType << true;
    QTest::newRow("blank name") << jpeg << QStringLiteral("   ") << QStringLiteral("jd-screenshot.jpg") << jpegType << true;
    QTest::newRow("no dot") << png << QStringLiteral("shot") << QStringLiteral("shot.png") << pngType << true;
    // A dot at the very start does not begin an extension. Otherwise the whole name would be cut
    // away and only ".png" would be left.
    QTest::newRow("only a leading dot") << png << QStringLiteral(".hidden") << QStringLiteral(".hidden.png") << pngType
                                        << true;
    QTest::newRow("webp") << encode(sample(), "webp") << QStringLiteral("s.webp") << QStringLiteral("s.png") << pngType
                          << false;
    // Qt reads GIF but does not write it: the sample, made once with another tool.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAwACAPEDAP8AAAD/AAAA/////yH5BAAAAAAALAAAAAADAAIAAAIDXARXADs=");
    QTest::newRow("gif") << gif << QStringLiteral("s.gif") << QStringLiteral("s.png") << pngType << false;
    QTest::newRow("bmp") << encode(sample(), "bmp") << QStringLiteral("s.bmp") << QStringLiteral("s.png") << pngType << false;
    QTest::newRow("tiff") << encode(sample(), "tiff") << QStringLiteral("s.tiff") << QStringLiteral("s.png") << pngType
                          << false;
    // The first eight bytes are the complete PNG signature, so the signature alone must not be
    // enough to let a file pass unchanged.
    QTest::newRow("png signature, then junk") << png.left(8) + QByteArray(64, '\x07') << QStringLiteral("a.png") << QString()
                                              << QString() << false;
    QTest::newRow("text under an image name") << QByteArray("name,role\nAda,engineer\n") << QStringLiteral("a.jpg")
                                              << QString() << QString() << false;
    // This is a well-formed picture that Qt can render where its SVG plugin is present, so the
    // refusal has to hold even when decoding would work.
    QTest::newRow("svg is not a screenshot")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)")
        << QStringLiteral("a.svg") << QString() << QString() << false;
    QTest::newRow("empty") << QByteArray() << QStringLiteral("a.png") << QString() << QString() << false;
}

void TestJdImageIntake::normalize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, expectedName);
    QFETCH(QString, contentType);
    QFETCH(bool, sameBytes);
    const Result<JdPickedImage> result = testsupport::awaitTask(normalizeJdImage(bytes, name));
    if (expectedName.isEmpty()) {
        QVERIFY(result.isError());
        QVERIFY2(result.errorAs<JdImageReadException>(), qPrintable(result.toString()));
        return;
    }
    QVERIFY2(result.isOk(), qPrintable(result.toString()));
    const JdPickedImage &image = result.value();
    QCOMPARE(image.name, expectedName);
    QCOMPARE(image.contentType, contentType);
    QCOMPARE(image.bytes == bytes, sameBytes);
    // What leaves is what its type says, and shows the same picture.
    const QByteArray format = contentType == QLatin1String("image/png") ? QByteArray("png") : QByteArray("jpeg");
    QBuffer buffer;
    buffer.setData(image.bytes);
    buffer.open(QIODevice::ReadOnly);
    // imageFormat() looks at the content of the buffer, so a contentType that does not fit the
    // bytes is caught here.
    QCOMPARE(QImageReader::imageFormat(&buffer), format);
    // Rows with unchanged bytes need no look at the pixels, and the JPEG ones could not be held to
    // exact pixels, as that format is lossy.
    if (!sameBytes)
        QCOMPARE(decode(image.bytes), sample());
}

// A stored orientation turns the pixels upright; a JPEG keeps its bytes and its tag.
void TestJdImageIntake::orientationIsAppliedOutsidePngAndJpeg()
{
    const QByteArray tiff = encode(sample(), "tiff", QImageIOHandler::TransformationRotate90);
    // The tag is really there: read without applying it, the stored pixels are 3×2.
    QImage stored;
    stored.loadFromData(tiff);
    QCOMPARE(stored.size(), QSize(3, 2));

    const Result<JdPickedImage> upright = testsupport::awaitTask(normalizeJdImage(tiff, QStringLiteral("scan.tif")));
    QVERIFY2(upright.isOk(), qPrintable(upright.toString()));
    QCOMPARE(upright.value().name, QStringLiteral("scan.png"));
    const QImage image = decode(upright.value().bytes);
    // The 3×2 picture becomes 2×3. A quarter turn clockwise moves (x, y) to (1 - y, x), so the
    // white corner goes from (0, 0) to (1, 0).
    QCOMPARE(image, sample().transformed(QTransform().rotate(90)));
    QCOMPARE(image.pixelColor(1, 0), QColor(Qt::white)); // the corner went to the top right

    // The same turn as for the TIFF, so the different outcome rests on the format alone.
    const QByteArray jpeg = encode(sample(), "jpeg", QImageIOHandler::TransformationRotate90);
    const Result<JdPickedImage> kept = testsupport::awaitTask(normalizeJdImage(jpeg, QStringLiteral("p.jpg")));
    QVERIFY(kept.isOk());
    QCOMPARE(kept.value().bytes, jpeg);
}

// The work waits for a worker: with the pool's only thread busy, nothing is decoded, and the
// UI thread keeps running its events meanwhile.
void TestJdImageIntake::decodingRunsOnTheWorker()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    // The semaphore starts at zero, so this job holds the pool's only thread until release() is
    // called below.
    pool.start([&release]() { release.acquire(); });

    const QByteArray webp = encode(sample(), "webp");
    bool done = false;
    std::optional<Result<JdPickedImage>> outcome;
    // The captures live in the lambda object, not in the coroutine, so the lambda needs a name and
    // must outlive the task.
    auto run = [&]() -> QCoro::Task<> {
        Result<JdPickedImage> result = co_await normalizeJdImage(webp, QStringLiteral("w.webp"), &pool);
        // Stored before done is set, so outcome holds a value as soon as the wait below succeeds.
        outcome.emplace(std::move(result));
        done = true;
    };
    // A QCoro task starts at once: run() has already reached its co_await when control comes back
    // here.
    auto task = run();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    ticker.start(1);
    // qWait() keeps the event loop turning. Ticks counted during this time show that the calling
    // thread is not blocked, while done stays false because the decoding is still queued.
    QTest::qWait(50);
    QVERIFY(!done);
    QVERIFY(ticks > 0);
    release.release();
    QVERIFY(QTest::qWaitFor([&] { return done; }, testsupport::kEventWaitMs));
    QVERIFY(outcome->isOk());
    QCOMPARE(outcome->value().contentType, QStringLiteral("image/png"));
    // Lets the worker finish while the locals still exist; release is declared after pool and is
    // therefore destroyed before it.
    pool.waitForDone();
}

void TestJdImageIntake::clipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    PlatformJdClipboardReader reader(clipboard);

    clipboard->clear();
    // An empty clipboard is a success that holds no image, not an error. The same goes for a
    // clipboard with only text.
    QVERIFY(testsupport::awaitTask(reader.readImage()).value() == std::nullopt);
    QCOMPARE(reader.readText(), std::optional<QString>());

    clipboard->setText(QStringLiteral("Senior Backend Engineer"));
    QVERIFY(testsupport::awaitTask(reader.readImage()).value() == std::nullopt);
    QCOMPARE(reader.readText(), std::optional<QString>(QStringLiteral("Senior Backend Engineer")));

    // An image set this way carries no file name or encoded bytes, so the reader has to supply the
    // default name and a PNG encoding.
    clipboard->setImage(sample());
    const auto image = testsupport::awaitTask(reader.readImage());
    QVERIFY2(image.isOk() && image.value(), qPrintable(image.toString()));
    QCOMPARE(image.value()->name, QStringLiteral("jd-screenshot.png"));
    QCOMPARE(image.value()->contentType, QStringLiteral("image/png"));
    QCOMPARE(decode(image.value()->bytes), sample());

    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/jpeg"), encode(sample(), "jpeg"));
    // The clipboard takes ownership of the mime data, so it is created with new and not deleted
    // here.
    clipboard->setMimeData(mime);
    const auto jpeg = testsupport::awaitTask(reader.readImage());
    QVERIFY(jpeg.isOk() && jpeg.value());
    QCOMPARE(jpeg.value()->name, QStringLiteral("jd-screenshot.jpg"));
    // A JPEG offered as encoded data passes through byte for byte, where decoding and encoding it
    // again would lose quality.
    QCOMPARE(jpeg.value()->bytes, encode(sample(), "jpeg"));
    clipboard->clear();
}

void TestJdImageIntake::filePicker()
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("Screen Shot.jpeg"));
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        // The inner scope closes the files, so their contents are flushed to disk before the
        // picker opens them.
        QFile file(shot);
        file.open(QIODevice::WriteOnly);
        file.write(encode(sample(), "jpeg"));
        // Opening for writing creates the file, and the temporary closes it at once, which leaves
        // zero bytes.
        QFile(empty).open(QIODevice::WriteOnly);
        QFile notes(text);
        notes.open(QIODevice::WriteOnly);
        notes.write("not an image");
    }
    std::optional<QString> chosen;
    // The lambda stands in for the file dialog. It reads chosen by reference, so assigning to
    // chosen decides what the next pick returns.
    PlatformJdImagePicker picker([&chosen]() -> QCoro::Task<std::optional<QString>> { co_return chosen; });

    QVERIFY(testsupport::awaitTask(picker.pickFromFiles()).value() == std::nullopt); // cancelled
    chosen = empty;
    // An empty file is treated like a cancelled dialog, although normalizeJdImage itself reports
    // an error for empty bytes.
    QVERIFY(testsupport::awaitTask(picker.pickFromFiles()).value() == std::nullopt);
    chosen = text;
    const auto refused = testsupport::awaitTask(picker.pickFromFiles());
    QVERIFY(refused.isError() && refused.errorAs<JdImageReadException>());
    chosen = shot;
    const auto picked = testsupport::awaitTask(picker.pickFromFiles());
    QVERIFY2(picked.isOk() && picked.value(), qPrintable(picked.toString()));
    QCOMPARE(picked.value()->name, QStringLiteral("Screen Shot.jpg"));
    QCOMPARE(picked.value()->contentType, QStringLiteral("image/jpeg"));
    // No image comes back even though chosen still names a good file.
    QVERIFY(testsupport::awaitTask(picker.pickFromGallery()).value() == std::nullopt);
}

// The clipboard needs a GUI application object, which this macro creates.
QTEST_MAIN(TestJdImageIntake)
#include "tst_jd_image_intake.moc"
