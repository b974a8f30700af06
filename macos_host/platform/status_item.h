#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWindow;

// The status-bar item: a tray icon whose menu shows or quits the program.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    static bool isAvailable();
    // Adds a menu entry; an empty title adds a separator.
    void addEntry(const QString &title, std::function<void()> action);
    void show();
    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *icon() const { return m_icon; }

private:
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
};

// Hides a window so that the user can get it back: hidden when the status item is there
// to bring it back, minimised where no system tray exists.
void orderOut(QWindow *window);
