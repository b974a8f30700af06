/*
 * Builds a tray icon with a drawn image and a menu whose entries keep a function for their title
 * instead of a fixed text. addEntry() calls that function for the first text and stores it; a
 * language change seen by the menu's event filter makes retranslate() call the stored functions
 * again. orderOut() relies on the same tray check as the rest of the program can, isAvailable().
 */
#include "status_item.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

// A small waveform glyph drawn in code, so the icon needs no image plugin.
QIcon waveformIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xB0, 0x51, 0x2E));
        const double heights[] = {0.35, 0.7, 1.0, 0.55, 0.8, 0.4};
        const int bars = 6;
        // At size 48 a slot is 8 wide and its bar 4.4, which leaves 1.8 free on either side. The
        // tallest bar is 40.8 high and starts 3.6 from the top, so the bars are centred on one
        // line.
        const double slot = double(size) / bars;
        const double width = slot * 0.55;
        for (int i = 0; i < bars; ++i) {
            const double h = heights[i] * size * 0.85;
            painter.drawRoundedRect(QRectF(i * slot + (slot - width) / 2, (size - h) / 2, width, h),
                                    width / 2, width / 2);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu())
{
    m_icon->setIcon(waveformIcon());
    m_icon->setToolTip(QStringLiteral("Kestrova"));
    m_icon->setContextMenu(m_menu);
    // Installing or removing a catalogue reaches every top-level widget, this menu too.
    m_menu->installEventFilter(this);
}

StatusItem::~StatusItem()
{
    // A QMenu takes only a widget as parent and StatusItem is none, so the menu has no owner but
    // this class; setContextMenu() does not take it over.
    delete m_menu;
}

bool StatusItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QAction *StatusItem::addEntry(const QString &objectName, std::function<QString()> title,
                              std::function<void()> action)
{
    QAction *entry = m_menu->addAction(title());
    entry->setObjectName(objectName);
    connect(entry, &QAction::triggered, this, [action]() { action(); });
    m_entries.append({entry, std::move(title)});
    return entry;
}

void StatusItem::addSeparator()
{
    m_menu->addSeparator();
}

bool StatusItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void StatusItem::retranslate()
{
    for (const Entry &entry : std::as_const(m_entries)) {
        // The QPointer is null once the action has been deleted elsewhere, for instance through
        // menu().
        if (entry.action)
            entry.action->setText(entry.title());
    }
}

void StatusItem::show()
{
    m_icon->show();
}

void orderOut(QWindow *window)
{
    if (!window)
        return;
    if (StatusItem::isAvailable())
        window->hide();
    else
        window->showMinimized();
}
