import QtQuick
import QtQuick.Controls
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
    closePolicy: Popup.NoAutoClose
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
        Repeater {
            model: root.advanced ? ["system", "microphone"] : ["microphone"]
            delegate: Rectangle {
                id: source
                required property string modelData
                readonly property bool system: source.modelData === "system"
                readonly property bool heard: source.system ? root.presenter.systemHeard : root.presenter.microphoneHeard
                objectName: source.system ? "sourceSystem" : "sourceMicrophone"
                width: parent.width
                height: sourceColumn.implicitHeight + 28
                radius: 12
                border.width: 1
                border.color: AppTheme.border
                Column {
                    id: sourceColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 8
                    Item {
                        width: parent.width
                        height: 24
                        Row {
                            spacing: 8
                            AppIcon { width: 20; height: 20; name: source.system ? "volume" : "mic"; color: AppTheme.accent }
                            Text {
                                text: source.system ? qsTr("Computer sound (interviewer)")
                                                    : root.advanced ? qsTr("Microphone (you)") : qsTr("Microphone")
                                font: AppTheme.font(15, 600)
                                color: AppTheme.ink
                            }
                        }
                        Row {
                            objectName: "sourceHeard"
                            anchors.right: parent.right
                            visible: source.heard
                            spacing: 4
                            AppIcon { width: 18; height: 18; name: "check_circle"; color: "#2e9d5b" }
                            Text { text: qsTr("Heard"); font: AppTheme.font(13, 600); color: "#2e9d5b" }
                        }
                        Row {
                            objectName: "sourceWaiting"
                            anchors.right: parent.right
                            visible: !source.heard
                            spacing: 6
                            BusyIndicator { width: 16; height: 16; running: root.opened && !source.heard }
                            Text { text: qsTr("Waiting for sound"); font: AppTheme.font(13); color: AppTheme.mutedText }
                        }
                    }
                    ScrollingLevelMeter {
                        objectName: "sourceMeter"
                        width: parent.width
                        height: 22
                        bars: 24
                        centred: false
                        level: source.system ? root.presenter.systemLevel : root.presenter.microphoneLevel
                        Accessible.ignored: true
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: source.system ? qsTr("Have the other side say something in the meeting app, or play any video")
                              : root.advanced ? qsTr("Say something into the microphone")
                              : qsTr("Have the other side say something, or play any video on the interview device")
                        font: AppTheme.font(12)
                        color: AppTheme.secondaryText
                    }
                }
            }
        }
        Text {
            objectName: "soundCheckError"
            visible: root.presenter.nativeAudioError !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: root.presenter.nativeAudioError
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
