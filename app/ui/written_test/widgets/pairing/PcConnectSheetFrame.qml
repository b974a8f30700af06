import QtQuick
import Kestrova

// The pairing sheets' frame: a modal bottom sheet sized to its content, with a drag handle,
// curved top corners and a dimmed backdrop; dismissed by the backdrop or Escape.
AppPopup {
    id: root
    default property alias content: body.data
    // Lifts the content above an on-screen keyboard.
    // Qt.inputMethod is typed as a plain QObject for the tools: read dynamically.
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0 // qmllint disable type compiler

    modal: true
    dim: true
    focus: true
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 0
    height: parent ? Math.min(parent.height - 24, column.implicitHeight) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    background: Item {
        Rectangle { anchors.fill: parent; radius: 20; color: "white" }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: "white" }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            Item {
                objectName: "pcConnectSheetHandle"
                width: parent.width
                height: 28
                Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: AppTheme.strongBorder }
            }
            Column {
                id: body
                x: 24
                width: parent.width - 48
                spacing: 12
            }
            Item { width: 1; height: 24 + root.keyboardHeight }
        }
    }
}
