#pragma once

#include <QObject>

// The view model of the knowledge base; its main screen hands it to the purchase screen.
// Declared ahead of its feature so routes can recognise it as their typed extra
// (qobject_cast); the feature fills in its state and commands.
class KnowledgeBaseViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
