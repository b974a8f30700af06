import QtQuick
import QtQuick.Controls
import Kestrova

// A settings-style row: icon tile, title and subtitle, and at the right the trailing
// control, else a forward arrow when the row is tappable.
ItemDelegate {
    id: root
    property string iconName: ""
    property string title
    property string subtitle: ""
    property Component trailing: null
    property var tapHandler: null

    readonly property bool tappable: typeof tapHandler === "function"
    readonly property bool showsArrow: tappable && trailing === null

    enabled: tappable
    hoverEnabled: tappable
    leftPadding: 4
    rightPadding: 4
    topPadding: 14
    bottomPadding: 14
    onClicked: if (tappable) tapHandler()

    background: Rectangle {
        radius: 8
        color: root.pressed ? Qt.rgba(0, 0, 0, 0.06) : (root.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent")
    }

    contentItem: Item {
        implicitHeight: Math.max(40, texts.implicitHeight)
        Rectangle {
            id: tile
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
            Text {
                width: parent.width
                text: root.title
                font: AppTheme.font(15, 500)
                color: AppTheme.ink
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: end
            objectName: "rowEnd"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: trailingLoader.active ? trailingLoader.width : (arrow.visible ? arrow.width : 0)
            height: Math.max(trailingLoader.height, arrow.height)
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
}
