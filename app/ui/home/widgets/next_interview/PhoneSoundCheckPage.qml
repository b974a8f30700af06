pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The phone's first sound check in automatic mode, over the whole window: a live meter of the
// microphone and a mark once speech-like sound arrives. Escape, back and the close button
// leave it as dismissed. Once its check has finished it closes and reports the outcome
// (0 start, 1 skipped, 2 dismissed).
AppPopup {
    id: root
    objectName: "phoneSoundCheck"
    required property PhoneSoundCheck check
    property string title: qsTr("Try the sound first")
    readonly property MicLevelProbe probe: check.probe
    signal finished(int outcome)

    // Reported when the page has closed; a close without the check's answer is a dismissal.
    property int outcome: 2

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    focus: true
    padding: 0
    closesByUser: false
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    onOpened: root.check.open()
    onClosed: root.finished(root.outcome)

    Connections {
        target: root.check
        function onFinished(outcome: int) {
            root.outcome = outcome
            root.close()
        }
    }

    background: Rectangle { color: AppTheme.pageBackground }

    FocusScope {
        id: page
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: root.check.leave(2)
        Keys.onBackPressed: root.check.leave(2)

        readonly property real columnWidth: Math.min(width - 40, 560)

        GlobalAppBar {
            id: appBar
            width: parent.width
            color: AppTheme.pageBackground
            actions: ToolButton {
                id: closeButton
                objectName: "phoneSoundCheckClose"
                implicitWidth: 48
                implicitHeight: 48
                focusPolicy: Qt.StrongFocus
                contentItem: Item {
                    AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.ink; width: 20; height: 20 }
                }
                Accessible.name: qsTr("Close")
                AppToolTip { text: qsTr("Close") }
                onClicked: root.check.leave(2)
                Accessible.onPressAction: root.check.leave(2)
                Keys.onReturnPressed: root.check.leave(2)
                Keys.onEnterPressed: root.check.leave(2)
            }
        }

        Flickable {
            id: scroller
            anchors.top: appBar.bottom
            anchors.bottom: footer.top
            width: parent.width
            contentHeight: body.implicitHeight + 24
            interactive: contentHeight > height
            clip: true
            ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: body
                x: (scroller.width - width) / 2
                y: 8
                width: page.columnWidth
                spacing: 16

                Text {
                    objectName: "phoneSoundCheckTitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: root.title
                    textFormat: Text.PlainText
                    font.family: AppTheme.serifFamily
                    font.pixelSize: AppTheme.font(30).pixelSize
                    lineHeight: 1.2
                    color: AppTheme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("First time in automatic mode: make sure the phone hears the interviewer clearly.")
                    font: AppTheme.font(15)
                    lineHeight: 1.3
                    color: AppTheme.secondaryText
                }
                Rectangle {
                    objectName: "phoneMicrophoneCard"
                    width: parent.width
                    height: cardColumn.implicitHeight + 32
                    radius: 14
                    color: "white"
                    border.width: 1
                    border.color: AppTheme.border
                    Column {
                        id: cardColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Item {
                            width: parent.width
                            height: 28
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22
                                    height: 22
                                    name: "mic"
                                    color: AppTheme.accent
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Microphone")
                                    font: AppTheme.font(16, 600)
                                    color: AppTheme.ink
                                }
                            }
                            SoundHeardState {
                                objectName: "phoneHeardState"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                heard: root.probe.heard
                                running: root.probe.running
                            }
                        }
                        ScrollingLevelMeter {
                            objectName: "phoneMeter"
                            width: parent.width
                            height: 56
                            bars: 28
                            centred: true
                            level: root.probe.level
                            Accessible.ignored: true
                        }
                    }
                }
                Text {
                    objectName: "microphoneRefused"
                    visible: root.probe.failed
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("The microphone did not open. Please allow Kestrova to use the microphone in the system settings.")
                    font: AppTheme.font(14)
                    color: AppTheme.danger
                }
                Column {
                    width: parent.width
                    topPadding: 4
                    spacing: 12
                    Tip {
                        iconName: "phone"
                        text: qsTr("Put the phone next to the interview device, close to its speaker")
                    }
                    Tip {
                        iconName: "volume"
                        text: qsTr("Have the other side say something, or play any video on that device")
                    }
                    Tip {
                        iconName: "headphones"
                        text: qsTr("That device must play aloud, without headphones")
                    }
                }
            }
        }

        Column {
            id: footer
            objectName: "phoneSoundCheckFooter"
            anchors.bottom: parent.bottom
            x: (parent.width - width) / 2
            width: page.columnWidth
            topPadding: 12
            bottomPadding: 16
            spacing: 8

            Text {
                objectName: "phoneSoundCheckNote"
                visible: root.check.forStart
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("This will not show again in automatic mode; to test again, tap Check sound under Adjust.")
                font: AppTheme.font(12)
                color: AppTheme.mutedText
            }
            AppButton {
                objectName: "phoneSoundCheckStart"
                visible: root.check.forStart
                fullWidth: true
                height: 52
                label: qsTr("Start interview")
                iconName: "play"
                enabled: root.probe.heard
                onClicked: root.check.leave(0)
            }
            AppButton {
                objectName: "phoneSoundCheckSkip"
                visible: root.check.forStart
                anchors.horizontalCenter: parent.horizontalCenter
                variant: AppTheme.ButtonText
                label: qsTr("Skip the check")
                onClicked: root.check.leave(1)
            }
            AppButton {
                objectName: "phoneSoundCheckDone"
                visible: !root.check.forStart
                fullWidth: true
                height: 52
                label: qsTr("Done")
                onClicked: root.check.leave(1)
            }
        }
    }

    // One hint with its icon.
    component Tip: Row {
        id: tip
        property string iconName
        property string text
        width: parent ? parent.width : 0
        spacing: 10
        AppIcon {
            width: 20
            height: 20
            name: tip.iconName
            color: AppTheme.mutedText
        }
        Text {
            width: tip.width - 30
            wrapMode: Text.Wrap
            text: tip.text
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            lineHeight: 1.3
            color: AppTheme.secondaryText
        }
    }
}
