import QtQuick
import QtQuick.Controls
import Kestrova

// A settings-style row: icon tile, title and subtitle, and at the right the trailing
// control, else a forward arrow when the row is tappable. Only a tappable row takes taps,
// the keyboard focus and Space, Return or Enter; its trailing control works either way.
FocusScope {
    id: root
    property string iconName: ""
    property string title
    property string subtitle: ""
    property Component trailing: null
    property bool tappable: false
    signal clicked()

    readonly property bool showsArrow: tappable && trailing === null

    implicitWidth: 320 // rows take the width of their list
    implicitHeight: Math.max(40, texts.implicitHeight, end.height) + 28

    AbstractButton {
        id: control
        objectName: "rowControl"
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        enabled: root.tappable
        hoverEnabled: root.tappable
        // Not drawn (the texts below are); for assistive technology.
        text: root.title
        Accessible.name: root.title
        Accessible.description: root.subtitle
        Accessible.ignored: !root.tappable
        onClicked: root.clicked()
        Accessible.onPressAction: if (root.tappable && root.enabled) root.clicked()
        Keys.onReturnPressed: root.clicked()
        Keys.onEnterPressed: root.clicked()

        background: Rectangle {
            radius: 8
            color: control.pressed ? Qt.rgba(0, 0, 0, 0.06) : (control.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent")
            border.width: control.visualFocus ? 2 : 0
            border.color: AppTheme.accent
        }
    }

    Rectangle {
        id: tile
        x: 4
        width: 40
        height: 40
        radius: 8
        color: AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        anchors.verticalCenter: parent.verticalCenter
        AppIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: root.iconName
            color: AppTheme.secondaryText
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 16
        anchors.right: end.left
        anchors.rightMargin: end.width > 0 ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        // A tappable row speaks as one button; a plain one as its texts.
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.font(15, 500)
            color: AppTheme.ink
            elide: Text.ElideRight
            Accessible.ignored: root.tappable
        }
        Text {
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
            Accessible.ignored: root.tappable
        }
    }
    Item {
        id: end
        objectName: "rowEnd"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: trailingLoader.active ? trailingLoader.width : (arrow.visible ? arrow.width : 0)
        height: Math.max(trailingLoader.height, arrow.visible ? arrow.height : 0)
        Loader {
            id: trailingLoader
            objectName: "rowTrailing"
            active: root.trailing !== null
            sourceComponent: root.trailing
            anchors.verticalCenter: parent.verticalCenter
        }
        AppIcon {
            id: arrow
            objectName: "rowArrow"
            visible: root.showsArrow
            name: "arrow_forward"
            color: AppTheme.mutedText
            width: 13
            height: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
