pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Toasts over every page, centred at 30% of the window's height.
Item {
    id: root
    property ToastModel model: null
    anchors.fill: parent

    Column {
        id: stack
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height * 0.3 - height / 2
        spacing: 8
        Repeater {
            model: root.model
            delegate: Rectangle {
                id: toast
                objectName: "toast"
                required property string message
                required property bool error
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(label.implicitWidth + 32, root.width - 48)
                height: label.implicitHeight + 20
                radius: 10
                color: "white"
                border.width: 1
                border.color: AppTheme.border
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
