#pragma once

#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QRectF>

class QScreen;

Q_DECLARE_LOGGING_CATEGORY(lcDisplayCapture)

// What the screenshot channel needs of the windowing system: the screens, whether this
// session lets a program read the screen, and one still image of a part of a screen.
// Tests replace it to reach the refusals a normal X11 session never gives.
class DisplayCapture : public QObject {
    Q_OBJECT
public:
    explicit DisplayCapture(QObject *parent = nullptr);

    // X11 lets every client read the screen; elsewhere (Wayland) this path gets no pixels.
    virtual bool preflightAccess() const;
    // There is no system prompt to show: a log line says so.
    virtual void requestAccess();
    // There is no privacy pane to open: a log line says so; answers false.
    virtual bool openSettingsPane(const QString &address);

    // The screen that holds the focused window, else the primary one; null without screens.
    virtual QScreen *mainScreen() const;
    virtual QList<QScreen *> screens() const;

    // The pixels of a rectangle in the screen's points (top-left origin), grabbed on the UI
    // thread at the screen's own pixel ratio; the image covers the rectangle's enclosing
    // whole points and carries that ratio. Null when nothing could be read.
    virtual QImage grab(QScreen *screen, const QRectF &sourceRect);
};
