#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The paid resume import's question: pay for this import with points, or top up first. A
// dismissed dialog answers neither.
namespace ResumeImportPaymentChoice {
Q_NAMESPACE
QML_ELEMENT
// QML names enumerators with a capital letter.
enum Choice { Confirm, TopUp };
Q_ENUM_NS(Choice)
} // namespace ResumeImportPaymentChoice
