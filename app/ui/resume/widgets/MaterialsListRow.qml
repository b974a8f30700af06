import QtQuick
import QtQuick.Controls
import Kestrova

// A materials list row: icon tile, title with the subtitle below, and the trailing view
// (the row's children; a chevron when it has none). The whole row is one tap target.
FocusScope {
    id: root
    property string iconName: "description"
    property string title
    property string subtitle: ""
    property color subtitleColor: AppTheme.mutedText
    // Items in front of the subtitle on its line (a status cue).
    property alias subtitleLead: subtitleLeadRow.data
    default property alias trailing: trailingRow.data
    property bool divider: false
    property bool compact: false
    property bool selected: false
    signal clicked()

    readonly property real tileSize: compact ? 36 : 40
    implicitWidth: 320
    implicitHeight: Math.max(tileSize, texts.implicitHeight, end.height) + (compact ? 16 : 24)

    AbstractButton {
        id: control
        objectName: "rowControl"
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        text: root.title
        Accessible.name: root.title
        Accessible.description: root.subtitle
        onClicked: root.clicked()
        Keys.onReturnPressed: root.clicked()
        Keys.onEnterPressed: root.clicked()
        background: Rectangle {
            radius: 10
            color: root.selected ? Qt.rgba(0.2, 0.4, 1, 0.08)
                                 : control.pressed ? Qt.rgba(0, 0, 0, 0.06)
                                                   : control.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
            border.width: control.visualFocus ? 2 : 0
            border.color: AppTheme.accent
        }
    }

    Rectangle {
        id: tile
        x: 4
        width: root.tileSize
        height: root.tileSize
        radius: 8
        color: root.selected ? "white" : AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        anchors.verticalCenter: parent.verticalCenter
        AppIcon {
            anchors.centerIn: parent
            width: root.compact ? 18 : 20
            height: width
            name: root.iconName
            color: AppTheme.secondaryText
        }
    }

    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: end.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font.family: AppTheme.sansFamily
            font.pixelSize: Math.round((root.compact ? 14 : 15) * AppTheme.fontScale)
            font.weight: Font.Medium
            color: AppTheme.ink
            maximumLineCount: root.compact ? 2 : 1
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Row {
            id: subtitleLine
            width: parent.width
            visible: root.subtitle !== ""
            spacing: subtitleLeadRow.width > 0 ? 4 : 0
            Row {
                id: subtitleLeadRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
            }
            Text {
                width: subtitleLine.width - subtitleLeadRow.width - subtitleLine.spacing
                text: root.subtitle
                textFormat: Text.PlainText
                font.family: AppTheme.sansFamily
                font.pixelSize: Math.round((root.compact ? 12 : 13) * AppTheme.fontScale)
                color: root.subtitleColor
                elide: Text.ElideRight
            }
        }
    }

    Item {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        readonly property bool hasTrailing: trailingRow.children.length > 0
        width: hasTrailing ? trailingRow.implicitWidth : chevron.width
        height: hasTrailing ? trailingRow.implicitHeight : chevron.height
        Row {
            id: trailingRow
            spacing: 4
        }
        AppIcon {
            id: chevron
            visible: !end.hasTrailing
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "chevron_right"
            color: AppTheme.mutedText
        }
    }

    Rectangle {
        visible: root.divider
        anchors.bottom: parent.bottom
        anchors.left: texts.left
        anchors.right: parent.right
        height: 1
        color: AppTheme.border
    }
}
