pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Kestrova

// The audio check before the computer relays interview audio: permission, device, heard
// and level for the computer's sound and the microphone, and one button that asks for the
// permissions or checks the audio. It holds no state: the owner passes every value in.
Rectangle {
    id: root
    property bool allPermissionsGranted: false
    property bool permissionsKnown: false
    property bool systemAudioGranted: false
    property bool microphoneGranted: false
    property bool microphoneAvailable: true
    property bool listening: false
    property bool systemAudioHeard: false
    property bool microphoneHeard: false
    property real systemAudioLevel: 0
    property real microphoneLevel: 0
    property string errorText: ""
    property string title: qsTr("Audio permissions and check")
    property string description: qsTr("The relay needs the computer's sound and the microphone. Make sure both show a waveform before starting it.")
    property real padding: 16
    signal requestPermissions()
    signal checkAudio()

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 16
    color: "white"
    border.width: 1
    border.color: AppTheme.border

    component MeterRow: RowLayout {
        id: meterRow
        property string label
        property bool granted
        property bool devicePresent
        property bool heard
        property real level
        property string waitingText
        property string detectedText
        readonly property AudioPreflightRow rowState: AudioPreflightRow {
            permissionsKnown: root.permissionsKnown
            granted: meterRow.granted
            devicePresent: meterRow.devicePresent
            listening: root.listening
            heard: meterRow.heard
            waitingText: meterRow.waitingText
            detectedText: meterRow.detectedText
        }
        spacing: 12
        Text {
            Layout.preferredWidth: 92
            Layout.alignment: Qt.AlignTop
            text: meterRow.label
            textFormat: Text.PlainText
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
        }
        Column {
            Layout.fillWidth: true
            spacing: 6
            Item {
                id: meter
                objectName: meterRow.objectName + "Meter"
                width: parent.width
                height: 12
                readonly property real value: meterRow.granted ? Math.max(0, Math.min(1, meterRow.level)) : 0
                Rectangle {
                    y: 2
                    width: parent.width
                    height: 8
                    radius: 4
                    color: AppTheme.lightFill
                    border.width: 1
                    border.color: AppTheme.border
                    opacity: meterRow.granted ? 1 : 0.5
                }
                Rectangle {
                    objectName: "fill"
                    y: 2
                    height: 8
                    radius: 4
                    width: meter.value * meter.width
                    color: meterRow.granted ? "#18A957" : AppTheme.strongBorder
                    Behavior on width { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] } }
                }
                Rectangle {
                    width: 2
                    height: 12
                    x: Math.max(0, Math.min(meter.width - 2, meter.value * meter.width - 1))
                    color: meterRow.granted ? "#0A6E3A" : AppTheme.strongBorder
                    Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] } }
                }
            }
            Text {
                objectName: meterRow.objectName + "Line"
                width: parent.width
                text: meterRow.rowState.line
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            id: chip
            objectName: meterRow.objectName + "Chip"
            property string text: meterRow.rowState.chip
            readonly property int status: meterRow.rowState.status
            readonly property color tint: status === AudioPreflightRow.Detected ? "#0A6E3A"
                                        : status === AudioPreflightRow.WaitingForSound ? AppTheme.accent
                                        : (status === AudioPreflightRow.NeedsPermission
                                           || status === AudioPreflightRow.DeviceMissing) ? "#B91C1C"
                                        : AppTheme.secondaryText
            Layout.alignment: Qt.AlignTop
            implicitWidth: Math.max(76, chipText.implicitWidth + 20)
            implicitHeight: 26
            radius: 13
            color: status === AudioPreflightRow.Idle ? "transparent" : Qt.rgba(tint.r, tint.g, tint.b, 0.1)
            border.width: status === AudioPreflightRow.Idle ? 1 : 0
            border.color: AppTheme.border
            Text {
                id: chipText
                anchors.centerIn: parent
                text: chip.text
                textFormat: Text.PlainText
                font: AppTheme.font(12, 600)
                color: chip.tint
            }
        }
    }

    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 14

        RowLayout {
            spacing: 10
            AppIcon { Layout.alignment: Qt.AlignTop; width: 22; height: 22; name: "graphic_eq"; color: AppTheme.accent }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(16, 700)
                    color: AppTheme.ink
                }
                Text {
                    width: parent.width
                    text: root.description
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }
        MeterRow {
            objectName: "systemAudio"
            Layout.fillWidth: true
            label: qsTr("System sound")
            granted: root.systemAudioGranted
            devicePresent: true
            heard: root.systemAudioHeard
            level: root.systemAudioLevel
            waitingText: qsTr("Play sound on the computer to finish the check.")
            detectedText: qsTr("Computer sound was received in this check.")
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.border }
        MeterRow {
            objectName: "microphone"
            Layout.fillWidth: true
            label: qsTr("Microphone")
            granted: root.microphoneGranted
            devicePresent: root.microphoneAvailable
            heard: root.microphoneHeard
            level: root.microphoneLevel
            waitingText: qsTr("Say something into the microphone to finish the check.")
            detectedText: qsTr("Microphone sound was received in this check.")
        }
        Text {
            objectName: "preflightError"
            visible: root.errorText !== ""
            Layout.fillWidth: true
            text: root.errorText
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.danger
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "preflightListening"
            visible: root.listening
            Layout.fillWidth: true
            text: qsTr("Listening for the audio this mode needs. Without sound the meters stay still.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "preflightButton"
            visible: !root.listening
            Layout.fillWidth: true
            iconName: root.allPermissionsGranted ? "graphic_eq" : "shield"
            label: root.allPermissionsGranted ? qsTr("Check audio") : qsTr("Request permissions and check")
            onClicked: root.allPermissionsGranted ? root.checkAudio() : root.requestPermissions()
        }
    }
}
