import QtQuick
import Kestrova

// "End the current session?"; endConfirmed carries whether the screen leaves afterwards.
AdaptiveAppDialog {
    id: root
    objectName: "endInterviewDialog"
    property bool popAfterEnd: false
    signal endConfirmed(bool popAfterEnd)
    title: qsTr("End Interview")
    icon: "warning"
    accentColor: AppTheme.danger
    maxWidth: 460
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Are you sure you want to end the current session?")
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
    }
    actions: [
        AppButton {
            objectName: "endDialogCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.close()
        },
        AppButton {
            objectName: "endDialogConfirm"
            label: qsTr("End")
            variant: AppTheme.ButtonDanger
            onClicked: {
                root.close()
                root.endConfirmed(root.popAfterEnd)
            }
        }
    ]
}
