#pragma once

#include <QObject>

// The view model of the mock interview workbench; it hands itself to the create screen.
// Declared ahead of its feature so routes can take it as their typed extra; the feature
// fills in its state and commands.
class MockInterviewWorkbenchViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
