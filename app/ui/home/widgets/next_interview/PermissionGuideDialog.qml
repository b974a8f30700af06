import QtQuick
import QtQuick.Controls
import Kestrova

// Shown when a capture permission is missing before a start. While open it asks the host
// again every 1.5 s and when the program comes back to the foreground.
AdaptiveAppDialog {
    id: root
    objectName: "permissionGuide"
    required property HomeInterviewPresenter presenter
    signal answered(bool continued)

    title: root.presenter.captureAdvanced ? qsTr("Two permissions are needed before you start")
                                          : qsTr("Microphone permission is needed before you start")
    icon: "lock"
    maxWidth: 600
    showClose: false
    barrierDismissible: false
    closePolicy: Popup.NoAutoClose
    onFinished: result => root.answered(result === true)

    Timer {
        interval: 1500
        repeat: true
        running: root.opened
        onTriggered: root.presenter.checkPermissions()
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (root.opened && Qt.application.state === Qt.ApplicationActive)
                root.presenter.checkPermissions()
        }
    }
    Connections {
        target: root.presenter
        // The privacy pane of another desktop has no counterpart here: the request is all.
        function onMicrophoneSettingsRequested() {}
    }

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: qsTr("Shown only the first time you start on this computer.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        Repeater {
            model: root.presenter.captureAdvanced ? ["screen", "microphone"] : ["microphone"]
            delegate: Rectangle {
                id: card
                required property string modelData
                readonly property bool screen: card.modelData === "screen"
                readonly property bool granted: card.screen ? root.presenter.screenCaptureGranted
                                                            : root.presenter.microphoneGranted
                objectName: card.screen ? "permissionScreen" : "permissionMicrophone"
                width: parent.width
                height: cardTexts.implicitHeight + 28
                radius: 12
                border.width: 1
                border.color: AppTheme.border
                AppIcon { x: 14; y: 14; width: 22; height: 22; name: card.screen ? "dashboard" : "mic"; color: AppTheme.accent }
                Column {
                    id: cardTexts
                    x: 48
                    y: 14
                    width: parent.width - x - 130
                    spacing: 2
                    Text { text: card.screen ? qsTr("Screen recording") : qsTr("Microphone"); font: AppTheme.font(15, 600); color: AppTheme.ink }
                    Text {
                        objectName: "permissionText"
                        width: parent.width
                        wrapMode: Text.Wrap
                        font: AppTheme.font(12)
                        color: AppTheme.secondaryText
                        text: card.screen ? qsTr("The system requires it to receive the interviewer's voice from this computer")
                              : !root.presenter.microphonePresent ? qsTr("No microphone found; plug in headphones or an external microphone and try again")
                              : root.presenter.captureAdvanced ? qsTr("Used to hear your answers")
                              : qsTr("Used to hear the interviewer and you")
                    }
                }
                Row {
                    objectName: "permissionGranted"
                    visible: card.granted
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    AppIcon { width: 18; height: 18; name: "check_circle"; color: "#2e9d5b" }
                    Text { text: qsTr("On"); font: AppTheme.font(13, 600); color: "#2e9d5b" }
                }
                AppButton {
                    objectName: "permissionOpen"
                    visible: !card.granted
                    dense: true
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    variant: AppTheme.ButtonSecondary
                    label: qsTr("Turn on")
                    onClicked: card.screen ? root.presenter.requestCapturePermissions() : root.presenter.requestMicrophone()
                }
            }
        }
        Text {
            visible: root.presenter.captureAdvanced && !root.presenter.screenCaptureGranted
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("After screen recording is on, the system asks to reopen Kestrova; your choices on the home stay, just press Start interview again.")
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
        }
    }
    actions: [
        AppButton {
            objectName: "permissionCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "permissionContinue"
            label: qsTr("Continue")
            enabled: root.presenter.permissionsReady
            onClicked: root.closeWith(true)
        }
    ]
}
