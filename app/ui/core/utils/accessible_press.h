#pragma once

// Makes the press action that assistive technology sees on every button (Qt Quick Controls'
// AbstractButton and all built on it: Button, ToolButton, ItemDelegate, MenuItem…) do what a
// click does. Qt 6.4 lists the action but carries it out only where the QML gives an
// Accessible.onPressAction handler; a button with a handler of its own keeps it.
// Call before any window is shown (Qt Quick installs its own accessibility factory when its
// library loads, so this one comes after it and is asked first); calling it again is harmless.
void installAccessiblePressForwarding();
