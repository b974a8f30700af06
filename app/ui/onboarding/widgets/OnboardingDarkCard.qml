import QtQuick
import Kestrova

// An ink card with rounded corners and a soft shadow; its content sits inside the insets.
Item {
    id: root
    default property alias content: body.data
    property real insets: 28

    Rectangle {
        id: shadow
        anchors.fill: card
        anchors.topMargin: 8
        anchors.leftMargin: 4
        anchors.rightMargin: -4
        anchors.bottomMargin: -10
        radius: card.radius + 4
        color: Qt.rgba(0.09, 0.07, 0.05, 0.12)
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 24
        color: OnboardingStyle.ink
        Item {
            id: body
            anchors.fill: parent
            anchors.margins: root.insets
        }
    }
}
