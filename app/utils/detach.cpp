/*
 * Logs, as warnings in a category of their own, failures of tasks nobody awaits.
 */
#include "detach.h"

Q_LOGGING_CATEGORY(lcDetachedTasks, "kestrova.tasks")

namespace detach_detail {

void logFailure(const char *what, const std::exception *exception)
{
    // A null exception means the thrown object was not a std::exception.
    qCWarning(lcDetachedTasks).noquote() << (what ? what : "task") << "failed:"
                                         << (exception ? exception->what() : "unknown exception");
}

} // namespace detach_detail
