import QtQuick
import QtQuick.Controls
import Kestrova

// A round step button of the pack stepper: plus, or minus; greyed when disabled.
ToolButton {
    id: root
    property bool minus: false
    property string tip
    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.tip
    AppToolTip { text: root.tip }
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: root.enabled ? AppTheme.strongBorder : AppTheme.border
    }
    contentItem: Item {
        AppIcon {
            visible: !root.minus
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "add"
            color: root.enabled ? AppTheme.ink : AppTheme.mutedText
        }
        Rectangle {
            visible: root.minus
            anchors.centerIn: parent
            width: 12
            height: 2
            radius: 1
            color: root.enabled ? AppTheme.ink : AppTheme.mutedText
        }
    }
}
