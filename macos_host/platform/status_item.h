#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWindow;

// The status-bar item: a tray icon whose menu shows or quits the program. Entry titles
// follow the interface language: they are asked for again whenever it changes.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    static bool isAvailable();
    // title gives the entry's text in the interface language of the moment.
    QAction *addEntry(const QString &objectName, std::function<QString()> title, std::function<void()> action);
    void addSeparator();
    void show();
    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *icon() const { return m_icon; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    struct Entry {
        QPointer<QAction> action;
        std::function<QString()> title;
    };
    QList<Entry> m_entries;
};

// Hides a window so that the user can get it back: hidden when the status item is there
// to bring it back, minimised where no system tray exists.
void orderOut(QWindow *window);
