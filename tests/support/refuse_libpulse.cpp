// Preloaded into a test to stand for a system without libpulse: the program's own loading of it
// (pulse_functions.h) is refused, while what a test or Qt links stays as it is.
#include <dlfcn.h>

#include <cstring>

extern "C" void *dlopen(const char *file, int mode)
{
    using Dlopen = void *(*)(const char *, int);
    static const auto real = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strstr(file, "pulse"))
        return nullptr;
    return real(file, mode);
}
