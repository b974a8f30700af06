import QtQuick

// As large as the main window opens.
Window {
    width: 1280
    height: 832
    visible: true
    color: "#FAF7F5"
    Text {
        anchors.centerIn: parent
        text: "Kestrova"
    }
}
