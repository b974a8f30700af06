#pragma once

#include <QObject>

// The view model behind the sign-in screens; the login screen hands it to the code entry screen.
// Declared ahead of its feature so routes can recognise it as their typed extra
// (qobject_cast); the feature fills in its state and commands.
class SmsLoginViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
