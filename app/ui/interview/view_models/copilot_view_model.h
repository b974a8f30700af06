#pragma once

#include <QObject>

// The view model behind one interview; the home screen hands it to the live interview screen.
// Declared ahead of its feature so routes can recognise it as their typed extra
// (qobject_cast); the feature fills in its state and commands.
class CopilotViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
