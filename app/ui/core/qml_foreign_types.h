#pragma once

#include "utils/command.h"

#include <QObject>
#include <QtQml/qqml.h>

// Types of the lower layers that QML sees. Those layers know nothing of QML, so their
// classes carry no QML macros; the app registers them here instead.

struct CommandBaseForeign {
    Q_GADGET
    QML_FOREIGN(CommandBase)
    QML_NAMED_ELEMENT(Command)
    QML_UNCREATABLE("Commands belong to their view model")
};
