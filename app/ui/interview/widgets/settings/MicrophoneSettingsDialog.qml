import QtQuick
import Kestrova

// Microphone permission is missing: explains it and offers the system settings.
AdaptiveAppDialog {
    id: root
    // Set: the user asked for the system settings.
    signal openSettingsRequested()

    title: qsTr("Require permission")
    icon: "mic"
    maxWidth: 500
    actions: [
        AppButton {
            label: qsTr("Cancel")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(undefined)
        },
        AppButton {
            objectName: "microphoneSettings"
            label: qsTr("Set")
            dense: true
            onClicked: {
                root.closeWith(undefined)
                root.openSettingsRequested()
            }
        }
    ]

    Text {
        width: parent.width
        text: qsTr("You need to grant microphone permission to record audio messages.")
        font: AppTheme.font(15)
        color: AppTheme.ink
        wrapMode: Text.Wrap
    }
}
