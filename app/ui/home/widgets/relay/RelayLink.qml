import QtQuick
import Kestrova

// A link of the relay's home card and steps: an item, not a button, so assistive technology
// reads a link (Qt's buttons report their own role whatever Accessible.role says). A click,
// Space, Return or an accessible press activates it.
Item {
    id: root
    property string label
    property string iconName: ""
    property int fontWeight: 600
    readonly property bool hovered: hover.hovered
    signal clicked()

    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 8
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: root.label
    Accessible.focusable: true
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
    Rectangle {
        // Where the keyboard is.
        visible: root.activeFocus
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: AppTheme.accent
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            visible: root.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: root.iconName
            color: AppTheme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font.family: AppTheme.font(13).family
            font.pixelSize: 13
            font.weight: root.fontWeight
            font.underline: root.hovered && root.enabled
            color: root.enabled ? AppTheme.accent : AppTheme.mutedText
            Accessible.ignored: true
        }
    }
}
