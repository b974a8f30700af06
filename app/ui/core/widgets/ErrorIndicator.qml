import QtQuick
import QtQuick.Controls
import Kestrova

// Inline failure with a retry button.
Item {
    id: root
    property string title
    property string label
    property var pressHandler: null

    implicitWidth: column.implicitWidth + 16
    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 10
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            AppIcon {
                name: "error"
                color: AppTheme.danger
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.title
                font: AppTheme.fonts.bodyLarge
                color: AppTheme.danger
                maximumLineCount: 3
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                width: Math.min(implicitWidth, root.width > 0 ? root.width - 48 : implicitWidth)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Button {
            objectName: "errorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: if (typeof root.pressHandler === "function") root.pressHandler()
            contentItem: Text {
                text: root.label
                font: AppTheme.fonts.bodyMedium
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            leftPadding: 20
            rightPadding: 20
            topPadding: 10
            bottomPadding: 10
            background: Rectangle { radius: 8; color: AppTheme.danger }
        }
    }
}
