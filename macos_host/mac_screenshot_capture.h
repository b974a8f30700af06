#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <variant>

class DisplayCapture;
class QObject;
class QScreen;

// A screenshot failure as the application receives it: a lower_snake_case code and the
// message shown to the user.
struct MacScreenshotError {
    QString code;
    QString message;
    bool operator==(const MacScreenshotError &) const = default;
};

// The whole-screen capture and the region capture word some failures differently.
enum class MacScreenshotWording { display, region };

// The part of a display one capture reads (points, top-left origin) and the image's size.
struct MacScreenshotPlan {
    QRectF sourceRect;
    QSize pixelSize;
};

// One still image of a rectangle of a screen, as a PNG data URL. Stateless.
class MacScreenshotCapture {
    Q_DECLARE_TR_FUNCTIONS(MacScreenshotCapture)
public:
    using Outcome = std::variant<QString, MacScreenshotError>;
    using Completion = std::function<void(const Outcome &)>;

    static inline const QString kDataUrlPrefix = QStringLiteral("data:image/png;base64,");

    // Clips the selection to the display and sizes the image at the screen's backing scale,
    // never below 1.0.
    static std::variant<MacScreenshotPlan, MacScreenshotError>
    plan(const QRectF &selection, const QSizeF &display, qreal backingScale, MacScreenshotWording wording);

    // Grabs on the calling (UI) thread, then crops, scales and encodes on the thread pool.
    // The completion runs on the context's thread, and not at all once the context is gone.
    static void capture(DisplayCapture *display, QScreen *screen, const QRectF &selection,
                        MacScreenshotWording wording, QObject *context, Completion completion);

    // The pool's part: the planned rectangle out of a grab of its enclosing whole points,
    // at the planned size, as a data URL; empty when PNG encoding gave nothing.
    static QString encode(const QImage &grabbed, const MacScreenshotPlan &plan);

    static MacScreenshotError error(const char *code, const QString &message);
    static MacScreenshotError captureFailed();
};
