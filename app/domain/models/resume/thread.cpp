/*
 * Makes changed copies, text forms and hashes of a thread and of a page of threads. A changed copy
 * starts from the whole source, which stays untouched, and takes over only the fields that are
 * set. The hashes have to agree with the header's defaulted equality, so dates enter them as
 * instants and a page hashes its threads in list order.
 */
#include "thread.h"

#include "utils/text_form.h"

#include <QHashFunctions>
#include <QStringList>

#include <limits>

namespace {

QString dateText(const QDateTime &value)
{
    return value.toString(Qt::ISODateWithMs);
}

// The instant, so equal values hash equally whatever their time zone.
qint64 instant(const std::optional<QDateTime> &value)
{
    // An absent date and an invalid one share the minimum value; equality still tells them apart.
    return value && value->isValid() ? value->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

Thread Thread::copyWith(const Changes &c) const
{
    Thread t = *this;
    if (c.id)
        t.id = *c.id;
    if (c.title)
        t.title = *c.title;
    if (c.updatedAt)
        t.updatedAt = *c.updatedAt;
    // The outer optional says whether to change the field, the inner one is the new value: an
    // outer optional holding nullopt clears the date.
    if (c.contextDtime)
        t.contextDtime = *c.contextDtime;
    if (c.resume)
        t.resume = *c.resume;
    return t;
}

QString Thread::toString() const
{
    return TextForm("Thread")
        .field("id", id).field("title", title).field("updatedAt", dateText(updatedAt))
        .field("contextDtime", contextDtime ? dateText(*contextDtime) : QStringLiteral("null"))
        .field("resume", resume).text();
}

ListThreads ListThreads::copyWith(const Changes &c) const
{
    ListThreads l = *this;
    if (c.totalPages)
        l.totalPages = *c.totalPages;
    if (c.threads)
        l.threads = *c.threads;
    return l;
}

QString ListThreads::toString() const
{
    return TextForm("ListThreads").field("totalPages", totalPages).field("threads", threads).text();
}

size_t qHash(const Thread &v, size_t seed) noexcept
{
    // has_value() keeps a missing resume apart from one whose hash is 0.
    return qHashMulti(seed, quint8(0x54), v.id, v.title, instant(v.updatedAt), instant(v.contextDtime),
                      v.resume ? qHash(*v.resume) : size_t(0), v.resume.has_value());
}

size_t qHash(const ListThreads &v, size_t seed) noexcept
{
    return qHashRange(v.threads.cbegin(), v.threads.cend(), qHashMulti(seed, quint8(0x4C), v.totalPages));
}
