import QtQuick
import Kestrova

// The failure page and the ended page: an icon, what happened, and the way out.
Flickable {
    id: root
    required property MockInterviewLiveViewModel viewModel
    property bool ended: false
    signal doneRequested()
    signal transcriptRequested()

    contentHeight: Math.max(height, column.implicitHeight + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: Math.min(420, root.width - 32)
        x: (root.width - width) / 2
        y: Math.max(24, (root.height - implicitHeight) / 2)
        spacing: 14

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            name: root.ended ? "check_circle" : "error"
            color: root.ended ? "#2E7D4F" : "#B7791F"
        }
        Text {
            objectName: root.ended ? "mock-interview-ended-title" : "mock-interview-failure-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.ended ? qsTr("This interview has ended") : root.viewModel.failureTitle
            textFormat: Text.PlainText
            font: AppTheme.font(20, 600)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            visible: !root.ended && text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.viewModel.failureMessage
            textFormat: Text.PlainText
            font: AppTheme.font(14, 400)
            color: AppTheme.secondaryText
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root.ended && root.viewModel.failureIsMicrophone
            variant: AppTheme.ButtonSecondary
            iconName: "settings"
            label: qsTr("Turn on the microphone in Settings")
            onClicked: root.viewModel.openMicrophoneSettings()
        }
        AppButton {
            objectName: root.ended ? "mock-interview-ended-done" : "mock-interview-failure-done"
            anchors.horizontalCenter: parent.horizontalCenter
            label: root.viewModel.trial ? qsTr("Done") : qsTr("Back to interview plans")
            onClicked: root.doneRequested()
        }
        AppButton {
            objectName: "mock-interview-open-transcript"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.ended
            variant: AppTheme.ButtonSecondary
            iconName: "forum"
            label: qsTr("View transcript")
            onClicked: root.transcriptRequested()
        }
    }
}
