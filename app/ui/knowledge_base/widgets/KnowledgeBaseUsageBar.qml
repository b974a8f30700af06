import QtQuick
import Kestrova

// Used items over the limit, with an optional expand link, above a thin progress bar; in
// the warning colour when the knowledge base is nearly or wholly full.
Column {
    id: root
    property int used: 0
    property int limit: 0
    property bool warn: false
    property bool expandable: false
    property string keyPrefix: "knowledge-base"
    property real fontSize: 13
    signal expand()

    readonly property appBadgeColors warning: AppTheme.badgeColors(AppTheme.BadgeWarning)
    readonly property color tone: root.warn ? root.warning.content : AppTheme.ink
    readonly property real fraction: root.limit >= 1 ? Math.max(0, Math.min(1, root.used / root.limit)) : 1
    spacing: 8

    Item {
        width: parent.width
        implicitHeight: Math.max(usage.implicitHeight, expandLink.visible ? expandLink.implicitHeight : 0)
        height: implicitHeight
        Text {
            id: usage
            objectName: root.keyPrefix + "-usage"
            anchors.left: parent.left
            anchors.right: expandLink.visible ? expandLink.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("%1 / %n item(s) used", "", root.limit).arg(root.used)
            textFormat: Text.PlainText
            font: AppTheme.font(root.fontSize, 500)
            color: root.tone
            elide: Text.ElideRight
        }
        KnowledgeBaseInlineLink {
            id: expandLink
            objectName: root.keyPrefix + "-expand"
            visible: root.expandable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Expand")
            fontSize: root.fontSize
            onClicked: root.expand()
        }
    }
    Rectangle {
        objectName: root.keyPrefix + "-progress"
        width: parent.width
        height: 6
        radius: 3
        color: AppTheme.lightFill
        Accessible.role: Accessible.ProgressBar
        Accessible.name: usage.text
        Rectangle {
            objectName: "usageFill"
            width: parent.width * root.fraction
            height: parent.height
            radius: 3
            color: root.tone
        }
    }
}
