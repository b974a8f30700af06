#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Call before the application object exists. The web engine itself starts only when the
// first page is shown (WebEngineSupport.start()): it is large, and most runs never show one.
void prepareWebViewSupport();

// Starts the web engine in this process once; true when it runs.
bool startWebEngine();

// Pages shown inside the app are web pages only: http or https with a host.
bool isWebPageUrlAllowed(const QUrl &url);

// Lets a screen start the web engine before it loads its web view.
class WebEngineSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool started READ started NOTIFY startedChanged FINAL)
    // The engine could not start here (no OpenGL at all): screens say so instead of a page.
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY startedChanged FINAL)
public:
    using QObject::QObject;

    bool started() const { return m_started; }
    bool unavailable() const { return m_unavailable; }
    Q_INVOKABLE void start();

signals:
    void startedChanged();

private:
    bool m_started = false;
    bool m_unavailable = false;
};
