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
    // The landing page's stand-in still leads to sign-in.
    Q_PROPERTY(bool offersSignIn READ offersSignIn CONSTANT FINAL)
public:
    explicit PlaceholderViewModel(QString title, bool offersSignIn = false, QObject *parent = nullptr)
        : QObject(parent), m_title(std::move(title)), m_offersSignIn(offersSignIn)
    {
    }

    QString title() const { return m_title; }
    bool offersSignIn() const { return m_offersSignIn; }

private:
    QString m_title;
    bool m_offersSignIn;
};
