/*
 * Checks how a screen capture is worked out and encoded, without grabbing a real screen. The
 * planning step takes a selection, a display size and a scale, and gives either a source rectangle
 * with a pixel size or an error with a code and message. The encoding step takes a grabbed image
 * with such a plan and returns a PNG data URL. Planning is tested alone from a table; the encoding
 * test then runs both steps in order on an image it paints itself.
 */
#include "l10n/app_translator.h"
#include "mac_screenshot_capture.h"
#include "test_environment.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

// Lets the wording travel through the test table, whose columns and QFETCH go through Qt's
// meta-type system.
Q_DECLARE_METATYPE(MacScreenshotWording)

namespace {

// Gives a null image both for a wrong prefix and for bytes that are not PNG, so either failure
// shows up in the caller's size comparison.
QImage decodeDataUrl(const QString &url)
{
    if (!url.startsWith(MacScreenshotCapture::kDataUrlPrefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(MacScreenshotCapture::kDataUrlPrefix.size()).toLatin1()),
                            "PNG");
}

} // namespace

class MacScreenshotCaptureTest : public QObject {
    Q_OBJECT
    // The library's translator: failures carry the Chinese the application shows.
    AppTranslator translator{nullptr};

private slots:
    // What one capture reads of a display and how large its image is.
    void plan_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QSizeF>("display");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<MacScreenshotWording>("wording");
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("errorMessage");
        const QSizeF screen(1440, 900);
        const auto display = MacScreenshotWording::display;
        const auto region = MacScreenshotWording::region;
        QTest::newRow("whole screen at 1.0") << QRectF(0, 0, 1440, 900) << screen << 1.0 << display
                                             << QRectF(0, 0, 1440, 900) << QSize(1440, 900) << "" << "";
        // The source stays in points and only the pixel size takes the scale: 1440 x 2 = 2880 and
        // 900 x 2 = 1800.
        QTest::newRow("whole screen at 2.0") << QRectF(0, 0, 1440, 900) << screen << 2.0 << display
                                             << QRectF(0, 0, 1440, 900) << QSize(2880, 1800) << "" << "";
        QTest::newRow("a region at 2.0") << QRectF(100, 100, 300, 200) << screen << 2.0 << region
                                         << QRectF(100, 100, 300, 200) << QSize(600, 400) << "" << "";
        QTest::newRow("scale below 1 reads as 1") << QRectF(0, 0, 1440, 900) << screen << 0.5 << display
                                                  << QRectF(0, 0, 1440, 900) << QSize(1440, 900) << "" << "";
        // The source keeps its fractions; only the pixel size is cut to whole numbers, 100.7 to
        // 100 and not 101.
        QTest::newRow("fractional side truncates") << QRectF(10, 10, 100.7, 50.2) << screen << 1.0 << region
                                                   << QRectF(10, 10, 100.7, 50.2) << QSize(100, 50) << "" << "";
        // The selection would end at 1640, 1050; the display ends at 1440, 900, which leaves 100
        // by 50.
        QTest::newRow("clipped to the display") << QRectF(1340, 850, 300, 200) << screen << 1.0 << region
                                                << QRectF(1340, 850, 100, 50) << QSize(100, 50) << "" << "";
        QTest::newRow("one point is enough") << QRectF(5, 5, 1, 1) << screen << 1.0 << region
                                             << QRectF(5, 5, 1, 1) << QSize(1, 1) << "" << "";
        // In the error rows the source and pixel columns are fillers that plan() does not compare.
        // The wording changes the message, while the code stays the same.
        QTest::newRow("wholly outside, whole-screen wording")
            << QRectF(1500, 0, 100, 100) << screen << 1.0 << display << QRectF() << QSize()
            << "desktop_screenshot_empty_selection" << "截图区域太小，请重新截取。";
        QTest::newRow("wholly outside, region wording")
            << QRectF(-200, -200, 100, 100) << screen << 1.0 << region << QRectF() << QSize()
            << "desktop_screenshot_empty_selection" << "框选区域太小，请重新截取题目。";
        // Half a point remains, from 1439.5 to 1440. At scale 2.0 that is a whole pixel, yet it is
        // refused: the minimum is measured in points.
        QTest::newRow("below one point after clipping")
            << QRectF(1439.5, 10, 100, 100) << screen << 2.0 << region << QRectF() << QSize()
            << "desktop_screenshot_empty_selection" << "框选区域太小，请重新截取题目。";
    }
    void plan()
    {
        QFETCH(QRectF, selection);
        QFETCH(QSizeF, display);
        QFETCH(qreal, scale);
        QFETCH(MacScreenshotWording, wording);
        QFETCH(QRectF, source);
        QFETCH(QSize, pixels);
        QFETCH(QString, errorCode);
        QFETCH(QString, errorMessage);
        const auto planned = MacScreenshotCapture::plan(selection, display, scale, wording);
        // An empty code marks a row that must succeed. get_if gives null for the other
        // alternative, so a wrong outcome fails at QVERIFY, which leaves the test before the
        // pointer is used.
        if (errorCode.isEmpty()) {
            const auto *plan = std::get_if<MacScreenshotPlan>(&planned);
            QVERIFY(plan);
            QCOMPARE(plan->sourceRect, source);
            QCOMPARE(plan->pixelSize, pixels);
        } else {
            const auto *error = std::get_if<MacScreenshotError>(&planned);
            QVERIFY(error);
            QCOMPARE(error->code, errorCode);
            QCOMPARE(error->message, errorMessage);
        }
    }

    // The grab covers whole points at the screen's ratio; the image must be exactly the
    // planned rectangle, at the planned size, read from the right place.
    void encodeCutsThePlannedRectangleOutOfTheGrab_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("planScale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("ratio 1") << 1.0 << 1.0 << QSize(40, 20);
        QTest::newRow("ratio 2") << 2.0 << 2.0 << QSize(80, 40);
        // A screen below 1.0 is read at 1.0: the image is scaled up to the planned size.
        QTest::newRow("ratio 0.5 read at 1") << 0.5 << 1.0 << QSize(40, 20);
    }
    void encodeCutsThePlannedRectangleOutOfTheGrab()
    {
        QFETCH(qreal, ratio);
        QFETCH(qreal, planScale);
        QFETCH(QSize, pixels);
        // The selection starts half a point into the grabbed whole points.
        const QRectF selection(10.5, 20, 40, 20);
        // Rounds outwards: the left edge 10.5 goes down to 10 and the right edge 50.5 goes up to
        // 51, hence 41 points wide.
        const QRect outer = selection.toAlignedRect(); // 10,20 41x20
        QImage grabbed(QSize(qRound(outer.width() * ratio), qRound(outer.height() * ratio)), QImage::Format_RGB32);
        grabbed.fill(Qt::blue);
        // The left half point that lies outside the selection is black.
        QPainter(&grabbed).fillRect(QRectF(0, 0, 0.5 * ratio, grabbed.height()), Qt::black);
        // Set only after painting, because the strip above is measured in raw pixels; a painter on
        // an image that already had ratio 2 would scale it again.
        grabbed.setDevicePixelRatio(ratio);

        const auto planned = MacScreenshotCapture::plan(selection, QSizeF(1440, 900), planScale,
                                                        MacScreenshotWording::region);
        const QString url = MacScreenshotCapture::encode(grabbed, std::get<MacScreenshotPlan>(planned));
        // The prefix is spelled out here because decodeDataUrl uses the library's constant and
        // would follow any change to it.
        QVERIFY(url.startsWith(QStringLiteral("data:image/png;base64,")));
        const QImage image = decodeDataUrl(url);
        QCOMPARE(image.size(), pixels);
        // At ratio 2 the black strip is pixel column 0 and the selection starts at column 1, so a
        // cut from the grab's origin would give a black first pixel. Below 1.0 only the size is
        // checked.
        if (ratio >= 1.0) {
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
            QCOMPARE(image.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(Qt::blue));
        }
    }
};

KESTROVA_GUI_TEST_MAIN(MacScreenshotCaptureTest)
#include "tst_mac_screenshot_capture.moc"
