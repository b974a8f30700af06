import QtQuick
import QtQuick.Controls
import Kestrova

// One row of the sidebar: a marker bar, the icon and the label; white when selected or
// hovered. External pages carry a small arrow after the label.
AbstractButton {
    id: root
    property string label
    property string iconName
    property string selectedIconName: ""
    property bool selected: false
    property bool external: false

    implicitWidth: 216
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: root.label
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    // The button's own checked state is what assistive technology reads (Qt's buttons
    // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
    checked: root.selected
    Accessible.onPressAction: if (enabled) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 8
        color: root.selected || root.hovered ? "white" : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.accent
    }
    // Drawn as the button's own children: ids inside a deferred content item are not allowed.
    Item {
        anchors.fill: parent
        Rectangle {
            id: marker
            x: 0
            width: 3
            height: 18
            radius: 1.5
            anchors.verticalCenter: parent.verticalCenter
            color: root.selected ? AppTheme.accent : "transparent"
        }
        AppIcon {
            id: icon
            x: 13
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: root.selected && root.selectedIconName !== "" ? root.selectedIconName : root.iconName
            color: root.selected ? AppTheme.accent : AppTheme.secondaryText
        }
        Text {
            id: text
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.right: arrow.visible ? arrow.left : parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            // A long label ("Interview Question Bank") steps down a size before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            font: AppTheme.font(14, root.selected ? 600 : 400)
            color: root.selected ? AppTheme.ink : AppTheme.secondaryText
            Accessible.ignored: true
        }
        AppIcon {
            id: arrow
            visible: root.external
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "north_east"
            color: AppTheme.mutedText
        }
    }
}
