#pragma once

#include <QObject>

#include <functional>

// Qt tells a change of the installed translators (a language switch) with
// QEvent::LanguageChange to the application object and to windows only, never to other
// objects: an object whose texts come from tr() follows it through this watch, which filters
// the application's events and emits languageChanged() after each change.
class LanguageChangeWatch : public QObject {
    Q_OBJECT
public:
    explicit LanguageChangeWatch(QObject *parent = nullptr);

signals:
    void languageChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Runs onChange for `owner` after each language change, for as long as `owner` lives.
void followLanguageChanges(QObject *owner, std::function<void()> onChange);
