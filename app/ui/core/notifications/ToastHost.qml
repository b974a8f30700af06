pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Toasts over every page, error and information alike: one place, centred across the window
// and 30% of the way down (the stack's top at 0.3 of the room it leaves), one look that
// floats above the page (a shadow under an opaque panel, no wider than a short line), told
// apart by the text's colour only.
Item {
    id: root
    property ToastModel model: null
    anchors.fill: parent

    Column {
        id: stack
        objectName: "toastStack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - height) * 0.3)
        spacing: 8
        Repeater {
            model: root.model
            delegate: Rectangle {
                id: toast
                objectName: "toast"
                required property string message
                required property bool error
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(label.implicitWidth + 32, root.width - 48, 420)
                height: label.implicitHeight + 20
                radius: 10
                color: "white"
                border.width: 1
                border.color: AppTheme.border
                Rectangle {
                    // Soft shadow under the toast, as under the top card.
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 6
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    anchors.bottomMargin: -6
                    radius: 12
                    color: "#1F17120E"
                    opacity: 0.35
                }
                opacity: 0
                Component.onCompleted: opacity = 1
                Behavior on opacity { NumberAnimation { duration: 150 } }
                // Said by a screen reader as it appears.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: toast.message
                Text {
                    id: label
                    objectName: "toastText"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: toast.message
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.bodyMedium
                    color: toast.error ? AppTheme.danger : AppTheme.ink
                    Accessible.ignored: true
                }
            }
        }
    }
}
