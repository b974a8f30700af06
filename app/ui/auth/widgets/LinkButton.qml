import QtQuick
import QtQuick.Controls
import Kestrova

// A text action in the accent colour, grey while it cannot act, with no padding of its own
// so its text lines up with the fields around it.
AbstractButton {
    id: root
    property string label
    // What assistive technology calls the link, when the label changes as it counts.
    property string accessibleName: label
    property string accessibleDescription: ""

    implicitWidth: implicitContentWidth + 4
    implicitHeight: 32
    padding: 0
    focusPolicy: Qt.StrongFocus
    text: accessibleName
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Accessible.onPressAction: if (enabled && root.enabled) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: Text {
        objectName: "buttonLabel"
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.font(14, 500)
        color: root.enabled ? AppTheme.accent : AppTheme.mutedText
        opacity: root.pressed ? 0.7 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    background: Rectangle {
        color: "transparent"
        radius: 4
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.accent
    }
}
