#pragma once

// How long a test waits for something that must happen. Generous: the suite runs beside a
// build and other tests on a busy machine. A wait ends as soon as the thing happens, so only a
// failing test ever pays the whole of it.
namespace testsupport {
inline constexpr int kEventWaitMs = 20'000;
}
