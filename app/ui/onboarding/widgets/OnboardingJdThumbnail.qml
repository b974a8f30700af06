import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// One attached screenshot: the picture (a broken-image mark when it does not decode), a
// veil while it uploads, a red border when the upload failed, and the remove button.
Item {
    id: root
    required property string imageId
    required property url source
    required property bool uploading
    required property bool failed
    signal removeRequested(string imageId)

    width: 72
    height: 96

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: OnboardingStyle.paper
        clip: true
        Image {
            id: picture
            anchors.fill: parent
            source: root.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 144
            Accessible.ignored: true
        }
        AppIcon {
            anchors.centerIn: parent
            visible: picture.status === Image.Error
            width: 24
            height: 24
            name: "broken_image"
            color: OnboardingStyle.muted
        }
        Rectangle {
            anchors.fill: parent
            visible: root.uploading
            color: Qt.rgba(1, 1, 1, 0.7)
            AppBusyIndicator {
                anchors.centerIn: parent
                running: root.uploading
                width: 28
                height: 28
                Material.accent: OnboardingStyle.accent
                Accessible.ignored: true
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: root.failed ? 2 : 1
        border.color: root.failed ? OnboardingStyle.error : OnboardingStyle.line
    }
    AbstractButton {
        id: remove
        objectName: "onboardingJdRemove"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: -6
        width: 24
        height: 24
        text: qsTr("Remove this screenshot")
        Accessible.name: text
        // The bus's press must remove as a click does; the control's own press did nothing here.
        Accessible.onPressAction: root.removeRequested(root.imageId)
        onClicked: root.removeRequested(root.imageId)
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                name: "close"
                color: "white"
            }
        }
        background: Rectangle {
            radius: width / 2
            color: OnboardingStyle.ink
            opacity: remove.pressed ? 0.8 : 1
        }
    }
}
