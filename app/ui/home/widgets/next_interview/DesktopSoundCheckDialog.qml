import QtQuick
import Kestrova

// The first sound check of a mode on this computer: per source whether sound was heard,
// with a live level meter. Answers 0 start, 1 skipped, 2 dismissed.
AdaptiveAppDialog {
    id: root
    objectName: "soundCheck"
    required property HomeInterviewPresenter presenter
    required property bool advanced
    property bool forStart: true
    signal answered(int outcome)

    title: qsTr("Try the sound first")
    icon: "mic"
    maxWidth: 640
    barrierDismissible: false
    closesByUser: false
    onFinished: result => root.answered(result === undefined ? 2 : result)

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.advanced ? qsTr("First time in advanced mode: make sure both sounds come through.")
                                : qsTr("First time in automatic mode: make sure this computer hears the interviewer clearly.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        SourceCard {
            objectName: "sourceSystem"
            visible: root.advanced
            width: parent.width
            iconName: "volume"
            title: qsTr("Computer sound (interviewer)")
            hint: qsTr("Have the other side say something in the meeting app, or play any video")
            heard: root.presenter.systemHeard
            level: root.presenter.systemLevel
            running: root.opened
        }
        SourceCard {
            objectName: "sourceMicrophone"
            width: parent.width
            iconName: "mic"
            title: root.advanced ? qsTr("Microphone (you)") : qsTr("Microphone")
            hint: root.advanced ? qsTr("Say something into the microphone")
                                : qsTr("Have the other side say something, or play any video on the interview device")
            heard: root.presenter.microphoneHeard
            level: root.presenter.microphoneLevel
            running: root.opened
        }
        Text {
            objectName: "soundCheckError"
            visible: root.presenter.nativeAudioError !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: root.presenter.nativeAudioError
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.danger
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.advanced ? qsTr("Headphones are recommended so the microphone does not pick up the computer's sound again. This will not show again; to test again, tap Check sound under Adjust.")
                                : qsTr("The interview device must play aloud, without headphones. This will not show again; to test again, tap Check sound under Adjust.")
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
        }
    }
    actions: [
        AppButton {
            objectName: "soundCheckSkip"
            visible: root.forStart
            label: qsTr("Skip the check")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(1)
        },
        AppButton {
            objectName: "soundCheckStart"
            visible: root.forStart
            label: qsTr("Start interview")
            iconName: "play"
            enabled: root.presenter.detectionComplete
            onClicked: root.closeWith(0)
        },
        AppButton {
            objectName: "soundCheckDone"
            visible: !root.forStart
            label: qsTr("Done")
            onClicked: root.closeWith(1)
        }
    ]
}
