import QtQuick
import Kestrova

// The avatar from its http(s) address, or the initial circle when it cannot be loaded.
// Nothing is shown when the resume has no avatar.
Item {
    id: root
    required property ResumeDocumentEditor editor
    property bool round: true
    visible: root.editor.hasAvatar
    implicitWidth: 64
    implicitHeight: 64

    Rectangle {
        objectName: "avatarFallback"
        anchors.fill: parent
        radius: width / 2
        visible: image.status !== Image.Ready
        color: AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        Text {
            anchors.centerIn: parent
            text: root.editor.avatarInitial
            textFormat: Text.PlainText
            font: AppTheme.unscaledFont(root.width * 0.4, 700)
            color: AppTheme.secondaryText
        }
    }
    Image {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        source: root.editor.avatarUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
        layer.enabled: root.round
    }
}
