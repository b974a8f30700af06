import QtQuick
import Kestrova

// The small "AI generated" tag beside content the service wrote.
Rectangle {
    id: root
    objectName: "aiGeneratedTag"
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 20
    radius: 4
    color: "#F5EFE9"
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("AI generated")
        color: AppTheme.mutedText
        font: AppTheme.font(11, 500)
    }
}
