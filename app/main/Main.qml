import QtQuick
import QtQuick.Controls.Material
import Kestrova

// Root of the main window. Screens arrive through the router.
Item {
    id: root
    required property MainApp mainApp

    Material.theme: Material.Light
    Material.accent: "#B0512E"

    Rectangle {
        anchors.fill: parent
        color: "#FAF7F5"
    }

    Label {
        objectName: "brandTitle"
        anchors.centerIn: parent
        text: "Kestrova"
        font.pixelSize: 40
        font.weight: Font.DemiBold
        color: "#B0512E"
    }
}
