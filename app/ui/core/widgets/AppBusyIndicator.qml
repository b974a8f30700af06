import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// The app's spinner: the wheel turns only while the spinner runs and shows, and stops at
// once. The style's own fades the wheel out with an animator, and an animator whose item
// is hidden in the same change never ends: the window then draws every frame for nothing.
BusyIndicator {
    id: control

    contentItem: BusyIndicatorImpl {
        implicitWidth: control.Material.touchTarget
        implicitHeight: control.Material.touchTarget
        color: control.Material.accentColor
        running: control.running && control.visible
        opacity: control.running ? 1 : 0
    }
}
