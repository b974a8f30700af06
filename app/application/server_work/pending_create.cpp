/*
 * Gives a request its id: the generator's trimmed text, or a random UUID without braces when there
 * is no generator or its text is blank.
 */
#include "application/server_work/pending_create.h"

#include "utils/unicode_text.h"

#include <QUuid>

QString newRequestId(const std::function<QString()> &generator)
{
    const QString id = generator ? unicode_text::trimmed(generator()) : QString();
    return id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id;
}
