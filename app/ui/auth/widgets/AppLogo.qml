import QtQuick

// The app's logo with rounded corners: a frame in the colour behind it covers the image's
// corners (the image itself is square).
Item {
    id: root
    property real size: 76
    property real radius: Math.round(size * 0.22)
    property color backgroundColor: "white"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: "image://asset/kestrova_app_logo.jpg"
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.radius
        radius: 2 * root.radius
        color: "transparent"
        border.width: root.radius
        border.color: root.backgroundColor
    }
}
