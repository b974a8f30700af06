import QtQuick
import Kestrova

// A white panel with a thin border; children go inside the insets.
Rectangle {
    id: root
    default property alias content: holder.data
    property real insets: 16
    property color borderColor: AppTheme.border

    radius: 16
    color: "white"
    border.width: 1
    border.color: borderColor
    implicitWidth: holder.childrenRect.width + 2 * insets
    implicitHeight: holder.childrenRect.height + 2 * insets

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.insets
    }
}
