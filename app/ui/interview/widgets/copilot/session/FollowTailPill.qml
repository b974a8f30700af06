import QtQuick
import QtQuick.Controls
import Kestrova

// "New below": brings a list that the user scrolled away from back to its end.
AbstractButton {
    id: root
    property string label
    implicitHeight: 34
    implicitWidth: root.implicitContentWidth + 16
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    background: Rectangle {
        radius: height / 2
        color: "white"
        border.width: 1
        border.color: "#E0D9D1"
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: height / 2
            color: "#14000000"
        }
    }
    contentItem: Row {
            leftPadding: 4
            spacing: 8
            Rectangle {
                width: 26
                height: 26
                radius: 13
                color: AppTheme.ink
                AppIcon { anchors.centerIn: parent; width: 16; height: 16; name: "arrow_downward"; color: "white" }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                font: AppTheme.font(12, 700)
                color: AppTheme.ink
                rightPadding: 6
            }
    }
}
