import QtQuick
import QtQuick.Controls
import Kestrova

// The selected dial code with a drop-down arrow, in front of the phone field.
AbstractButton {
    id: root
    property string dialCode
    property bool dimmed: false

    implicitWidth: 96
    implicitHeight: 52
    focusPolicy: Qt.StrongFocus
    text: dialCode
    Accessible.name: qsTr("Select country/region") + " " + root.dialCode
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 8
        color: root.dimmed ? AppTheme.lightFill : (root.pressed ? Qt.rgba(0, 0, 0, 0.04) : "white")
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? AppTheme.accent : AppTheme.strongBorder
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 4
            Text {
                objectName: "dialCodeText"
                text: root.dialCode
                textFormat: Text.PlainText
                font: AppTheme.font(16, 500)
                color: root.dimmed ? AppTheme.mutedText : AppTheme.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            AppIcon {
                name: "arrow_drop_down"
                color: AppTheme.mutedText
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
