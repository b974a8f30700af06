import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A button's tool tip, shown while the pointer is over it. Unlike the window's shared one
// (ToolTip.visible), it goes with its button, so it never stays after the page has left.
ToolTip {
    id: tip
    // A further condition for showing it.
    property bool when: true
    // The template type: every styled button (Button, ToolButton, ...) derives from it, not
    // from the style's own AbstractButton.
    readonly property T.AbstractButton button: tip.parent as T.AbstractButton

    // Once the pointer rests, as desktop tool tips do: one that opened at the press itself
    // would take the click from its button.
    delay: 600
    visible: tip.when && tip.button !== null && tip.button.hovered && tip.text !== ""
}
