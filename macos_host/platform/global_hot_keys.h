#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QLoggingCategory>
#include <QObject>

#include <cstdint>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcGlobalHotKeys)

// Program-wide hot keys with Control+Alt+Super, which reach the program whichever window
// has the keyboard: X11 passive key grabs on the root window, read from Qt's own xcb
// connection. Wayland gives programs no such grabs: every registration fails there.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Key { space, left, right, up, down, equal, minus };

    // A registration; zero is none.
    using Ref = quint64;
    struct Registration {
        Ref ref = 0;
        int status = 0; // 0, or the X error code (10: another program holds the key)
    };

    explicit GlobalHotKeys(QObject *parent = nullptr);
    ~GlobalHotKeys() override;

    bool isAvailable() const;
    // Control+Alt+Super with the key; a press reports the id.
    Registration registerHotKey(Key key, quint32 id);
    void unregisterHotKey(Ref ref);
    // The key's X key code (0 where there is none), for log lines.
    int keyCode(Key key) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // Queued: it never runs inside the windowing system's event dispatch.
    void hotKeyPressed(quint32 id);

private:
    struct X11;
    std::unique_ptr<X11> m_x11;
    struct Grab {
        Ref ref;
        quint32 id;
        std::uint8_t keyCode;
    };
    QList<Grab> m_grabs;
    Ref m_nextRef = 1;
};
