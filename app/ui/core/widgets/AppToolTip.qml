import QtQuick
import QtQuick.Controls

// A button's tool tip, shown while the pointer is over it. Unlike the window's shared one
// (ToolTip.visible), it goes with its button, so it never stays after the page has left.
ToolTip {
    id: tip
    // A further condition for showing it.
    property bool when: true
    readonly property AbstractButton button: tip.parent as AbstractButton

    visible: tip.when && tip.button !== null && tip.button.hovered && tip.text !== ""
}
