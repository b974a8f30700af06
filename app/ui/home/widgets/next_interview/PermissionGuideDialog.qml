import QtQuick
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
    closesByUser: false
    onFinished: result => root.answered(result === true)

    Timer {
        interval: 1500
        repeat: true
        running: root.opened
        onTriggered: root.presenter.checkPermissions()
    }
    onOpened: root.presenter.setPermissionWatch(true)
    onClosed: root.presenter.setPermissionWatch(false)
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
        PermissionCard {
            objectName: "permissionScreen"
            visible: root.presenter.captureAdvanced
            width: parent.width
            iconName: "dashboard"
            title: qsTr("Screen recording")
            text: qsTr("The system requires it to receive the interviewer's voice from this computer")
            granted: root.presenter.screenCaptureGranted
            onOpenRequested: root.presenter.requestCapturePermissions()
        }
        PermissionCard {
            objectName: "permissionMicrophone"
            width: parent.width
            iconName: "mic"
            title: qsTr("Microphone")
            text: !root.presenter.microphonePresent ? qsTr("No microphone found; plug in headphones or an external microphone and try again")
                  : root.presenter.captureAdvanced ? qsTr("Used to hear your answers")
                  : qsTr("Used to hear the interviewer and you")
            granted: root.presenter.microphoneGranted
            onOpenRequested: root.presenter.requestMicrophone()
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
