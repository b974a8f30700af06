#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The view model of a page whose screen this build does not have yet.
class PlaceholderViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    // The route's path: the page's only identity until its screen exists.
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
public:
    explicit PlaceholderViewModel(QString title, QObject *parent = nullptr)
        : QObject(parent), m_title(std::move(title))
    {
    }

    QString title() const { return m_title; }

private:
    QString m_title;
};
