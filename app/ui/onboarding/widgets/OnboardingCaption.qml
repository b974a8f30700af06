import QtQuick
import Kestrova

// A centred muted line with an optional icon before it.
Item {
    id: root
    property string text
    property string iconName: ""

    implicitHeight: Math.max(label.implicitHeight, 16)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        AppIcon {
            visible: root.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: root.iconName
            color: OnboardingStyle.muted
        }
        Text {
            id: label
            width: Math.min(implicitWidth, root.width - (root.iconName !== "" ? 20 : 0))
            text: root.text
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: OnboardingStyle.muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }
    }
}
