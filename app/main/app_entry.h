#pragma once

// Everything the host program takes from the library.

// Before the application object exists: the process-wide set-up the library needs first
// (the embedded web view's engine).
void prepareAppProcess();

// Registers the library's entry points "appMain" and "overlayMain" with the engine layer.
void registerAppEntryPoints();
