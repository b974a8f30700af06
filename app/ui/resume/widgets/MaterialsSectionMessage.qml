import QtQuick
import QtQuick.Controls
import Kestrova

// One line in place of a section's list: an optional spinner, the message, and a text
// button when an action label is given and someone listens.
Item {
    id: root
    property bool busy: false
    property string message
    property string actionLabel: ""
    property string actionName: ""
    // Set by callers that handle actionClicked; the button shows only with a label too.
    property bool hasAction: false
    signal actionClicked()

    implicitHeight: Math.max(44, button.visible ? button.implicitHeight : 0)

    AppBusyIndicator {

        padding: 0
        id: spinner
        visible: root.busy
        running: root.busy
        width: visible ? 20 : 0
        height: 20
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.left: spinner.right
        anchors.leftMargin: root.busy ? 8 : 0
        anchors.right: button.visible ? button.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.message
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Button {
        id: button
        objectName: root.actionName
        visible: root.hasAction && root.actionLabel !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        text: root.actionLabel
        Accessible.name: root.actionLabel
        onClicked: root.actionClicked()
    }
}
