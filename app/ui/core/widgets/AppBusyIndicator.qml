import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// The app's spinner. The style's own fades its wheel out with an animator, and an animator
// whose item is hidden in the same change (a spinner whose visibility follows its running
// state, or its parent's) never ends: the window then draws every frame for nothing. This
// wheel starts only where the spinner shows and goes at once when it stops.
BusyIndicator {
    id: control
    // Beside a text that already says what is happening (a loading button).
    property bool decorative: false
    Accessible.ignored: decorative

    contentItem: BusyIndicatorImpl {
        implicitWidth: control.Material.touchTarget
        implicitHeight: control.Material.touchTarget
        color: control.Material.accentColor
        running: control.running && control.visible
        opacity: control.running ? 1 : 0
    }
}
