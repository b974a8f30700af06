#pragma once

#include <QObject>

// The view model of a written-test session; its set-up hands it to the session screen.
// Declared ahead of its feature so routes can recognise it as their typed extra
// (qobject_cast); the feature fills in its state and commands.
class WrittenTestCopilotViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
