#pragma once

// The Kestrova QML module registers itself when the app library loads. A test that uses no
// other symbol of that library references the registration, so the linker keeps it.
void qml_register_types_Kestrova();

namespace testsupport {
inline void requireKestrovaQmlModule()
{
    void (*volatile keep)() = &qml_register_types_Kestrova;
    (void)keep;
}
} // namespace testsupport
