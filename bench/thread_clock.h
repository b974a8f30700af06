#pragma once

#include <ctime>

// The calling thread's processor time in nanoseconds: what a benchmark that runs its subject
// and its baseline in turns times each with, so time the thread spends descheduled on a busy
// machine weighs on neither.
inline double threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}
