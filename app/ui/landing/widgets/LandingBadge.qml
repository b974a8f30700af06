import QtQuick
import Kestrova

// "Verified user · offer confirmed" with its check mark.
Row {
    spacing: 4
    AppIcon {
        width: 14
        height: 14
        name: "check_circle"
        color: AppTheme.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: qsTr("Verified user · offer confirmed")
        font: AppTheme.font(12)
        color: AppTheme.secondaryText
        anchors.verticalCenter: parent.verticalCenter
    }
}
