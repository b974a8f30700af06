import QtQuick
import Kestrova

// The written test's screen-recording permission, checked before the relay starts.
Item {
    id: root
    required property PcRelayViewModel viewModel
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width - check.width - 16
        spacing: 6
        Row {
            spacing: 8
            Text {
                text: qsTr("Screen recording permission")
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
            }
            Text {
                objectName: "pcRelayScreenshotStatus"
                text: !root.viewModel.hasScreenshotPermissionStatus ? qsTr("Not checked yet")
                      : root.viewModel.screenshotPermissionGranted ? qsTr("Allowed") : qsTr("Needs permission")
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: !root.viewModel.hasScreenshotPermissionStatus ? AppTheme.mutedText
                       : root.viewModel.screenshotPermissionGranted ? AppTheme.badgeColors(AppTheme.BadgeSuccess).content
                                                                   : AppTheme.danger
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("The computer captures the main screen only when the phone asks and sends it back; the written-test relay never records the microphone or the computer's sound.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        Text {
            visible: root.viewModel.screenshotPermissionMessage !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: root.viewModel.screenshotPermissionMessage
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.danger
        }
    }
    AppButton {
        id: check
        objectName: "pcRelayScreenshotCheck"
        anchors.right: parent.right
        y: 0
        variant: AppTheme.ButtonSecondary
        dense: true
        label: root.viewModel.screenshotPermissionGranted ? qsTr("Check again") : qsTr("Allow and check")
        loading: root.viewModel.screenshotPermissionBusy
        onClicked: root.viewModel.screenshotPermissionCheck.trigger()
    }
}
