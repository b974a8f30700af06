/*
 * Relays the application's LanguageChange event as a signal and ties callbacks to it.
 */
#include "utils/language_change.h"

#include <QCoreApplication>
#include <QEvent>

LanguageChangeWatch::LanguageChangeWatch(QObject *parent) : QObject(parent)
{
    // Without an application object at this moment nothing is filtered, and the watch stays
    // silent.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool LanguageChangeWatch::eventFilter(QObject *watched, QEvent *event)
{
    // An application-wide filter also sees the windows' events; testing watched avoids repeated
    // signals.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit languageChanged();
    return QObject::eventFilter(watched, event);
}

void followLanguageChanges(QObject *owner, std::function<void()> onChange)
{
    // As a child of owner, the watch is deleted with it.
    auto *watch = new LanguageChangeWatch(owner);
    QObject::connect(watch, &LanguageChangeWatch::languageChanged, owner, std::move(onChange));
}
