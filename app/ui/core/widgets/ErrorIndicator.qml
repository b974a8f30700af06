import QtQuick
import QtQuick.Controls
import Kestrova

// Inline failure with a retry button; clicked() when the button is pressed.
Item {
    id: root
    property string title
    property string label
    signal clicked()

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
                textFormat: Text.PlainText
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
            id: retry
            objectName: "errorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            Accessible.name: root.label
            focusPolicy: Qt.StrongFocus
            onClicked: root.clicked()
            Accessible.onPressAction: if (retry.enabled) root.clicked()
            Keys.onReturnPressed: root.clicked()
            Keys.onEnterPressed: root.clicked()
            contentItem: Text {
                text: root.label
                textFormat: Text.PlainText
                font: AppTheme.fonts.bodyMedium
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            leftPadding: 20
            rightPadding: 20
            topPadding: 10
            bottomPadding: 10
            background: Rectangle {
                radius: 8
                color: AppTheme.danger
                border.width: retry.visualFocus ? 2 : 0
                border.color: AppTheme.ink
            }
        }
    }
}
