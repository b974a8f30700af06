import QtQuick
import QtQuick.Controls
import Kestrova

// A 44-px tile with an icon, for the phone bars.
AbstractButton {
    id: root
    property string iconName
    property string tooltip
    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    AppToolTip { text: root.tooltip }
    background: Rectangle {
        radius: 12
        color: "#FAF8F5"
        border.width: 1
        border.color: "#ECE7E1"
    }
    contentItem: Item {
        AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: root.iconName; color: AppTheme.ink }
    }
}
