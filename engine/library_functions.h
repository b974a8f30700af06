#pragma once

#include <QLibrary>
#include <QLoggingCategory>

// For a table of a system library's functions resolved the first time they are needed rather
// than linked (pulse_functions.h, the app's openssl_functions.h).
namespace library_functions {

using LogCategory = const QLoggingCategory &(*)();

// Loads it, or says in the log why not. The caller keeps the QLibrary for the life of the
// process: the functions are never unloaded.
inline bool load(QLibrary &library, LogCategory log)
{
    if (library.load())
        return true;
    qCWarning(log).noquote() << library.fileName() << "cannot be loaded:" << library.errorString();
    return false;
}

// One function into its slot, or false with the missing name in the log.
template<typename Function>
bool resolve(QLibrary &library, const char *name, Function &function, LogCategory log)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        qCWarning(log).noquote() << library.fileName() << "has no" << name;
    return function != nullptr;
}

} // namespace library_functions
