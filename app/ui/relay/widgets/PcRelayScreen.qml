pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// "/copilot/pc-relay": the computer's relay for one purpose, outside the navigation shell.
// The page owns its view model; leaving it stops the relay. Expanded windows show the
// status and pairing beside the guide, narrower ones one column under an app bar.
Rectangle {
    id: root
    objectName: "pc-relay-screen"
    required property PcRelayViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    readonly property real windowWidth: root.Window.width > 0 ? root.Window.width : width
    readonly property bool expanded: AppLayout.usesExpandedContent(root.windowWidth)
    color: AppTheme.pageBackground

    Component.onCompleted: {
        root.viewModel.refreshNetworks.trigger()
        if (root.viewModel.writtenTest)
            root.viewModel.screenshotPermissionCheck.trigger()
        else
            root.viewModel.audioPermissionCheck.trigger()
    }

    readonly property string title: root.viewModel.writtenTest ? qsTr("Written-test screenshot relay") : qsTr("Connect the phone to the computer")
    readonly property string subtitle: root.expanded
        ? (root.viewModel.writtenTest ? qsTr("Open the written-test helper on the phone and scan the QR code so the phone can ask this computer for screenshots.")
                                      : qsTr("Let the phone's advanced mode use this computer's sound, microphone and screenshots."))
        : (root.viewModel.writtenTest ? qsTr("Open the written-test helper on the phone and scan the QR code to pair; the computer sends screenshots back when the phone asks.")
                                      : qsTr("Once the phone has this computer's address, its advanced mode uses the computer's sound, microphone and screenshots."))

    // The badge's text and tone, first matching rule.
    readonly property string statusText: root.viewModel.running
        ? (root.viewModel.clientConnected ? qsTr("Phone connected")
                                          : root.viewModel.requiresSecurePairingRefresh ? qsTr("Pair again") : qsTr("Waiting for the phone"))
        : root.viewModel.starting ? qsTr("Starting")
        : root.viewModel.stopping ? qsTr("Stopping")
        : root.viewModel.failed ? qsTr("Start failed") : qsTr("Not started")
    readonly property int statusTone: root.viewModel.running
        ? (root.viewModel.clientConnected ? AppTheme.BadgeLive : AppTheme.BadgeWarning)
        : root.viewModel.failed ? AppTheme.BadgeDanger : AppTheme.BadgeNeutral

    function showCopied(text: string): void {
        copiedToast.text = text
        copiedToast.visible = true
        copiedTimer.restart()
    }

    component StartStopButton: AppButton {
        objectName: root.viewModel.running ? "pcRelayStop" : "pcRelayStart"
        label: root.viewModel.running ? qsTr("Stop service")
               : root.viewModel.failed ? qsTr("Retry start") : qsTr("Start service")
        variant: root.viewModel.running ? AppTheme.ButtonSecondary : AppTheme.ButtonPrimary
        iconName: root.viewModel.running ? "stop" : "play"
        loading: root.viewModel.starting
        enabled: root.viewModel.running ? !root.viewModel.screenshotPermissionBusy && !root.viewModel.networkCandidatesLoading
                                        : root.viewModel.canStartRelay
        onClicked: root.viewModel.running ? root.viewModel.stopRelay.trigger() : root.viewModel.startRelay.trigger()
    }

    // The interview's sound check before the start.
    component AudioCheck: AudioPreflightPanel {
        objectName: "pcRelayAudioPreflight"
        visible: root.viewModel.canPreflightAudio
        allPermissionsGranted: root.viewModel.systemAudioPermissionGranted && root.viewModel.microphonePermissionGranted
        permissionsKnown: root.viewModel.hasAudioPermissionStatus
        systemAudioGranted: root.viewModel.systemAudioPermissionGranted
        microphoneGranted: root.viewModel.microphonePermissionGranted
        microphoneAvailable: root.viewModel.microphoneDevicePresent
        listening: root.viewModel.audioCheckRunning
        systemAudioHeard: root.viewModel.systemAudioHeard
        microphoneHeard: root.viewModel.microphoneHeard
        systemAudioLevel: root.viewModel.systemAudioLevel
        microphoneLevel: root.viewModel.microphoneLevel
        errorText: root.viewModel.audioCheckError
        onRequestPermissions: root.viewModel.audioPermissionRequest.trigger()
        onCheckAudio: root.viewModel.audioCheck.trigger()
    }

    component ErrorLine: Text {
        visible: root.viewModel.errorMessage !== ""
        wrapMode: Text.Wrap
        text: root.viewModel.errorMessage
        font: AppTheme.font(13)
        color: AppTheme.danger
    }

    GlobalAppBar {
        id: bar
        visible: !root.expanded
        width: parent.width
        title: root.title
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: root.expanded ? 0 : bar.height
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ConstrainedContent {
            id: content
            width: flick.width
            maxWidth: root.expanded ? 1280 : 720

            // Compact: one column.
            Column {
                objectName: "pcRelayCompact"
                visible: !root.expanded
                width: parent.width
                spacing: 20
                // The app bar above carries the title.
                AppText {
                    objectName: "pcRelaySubtitle"
                    width: parent.width
                    text: root.subtitle
                    font: AppTheme.font(14)
                    lineHeight: 1.4
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
                AppCard {
                    width: parent.width
                    insets: 20
                    Column {
                        width: parent.width
                        spacing: 16
                        Item {
                            width: parent.width
                            height: Math.max(compactBadge.implicitHeight, compactButton.implicitHeight)
                            AppBadge {
                                id: compactBadge
                                objectName: "pcRelayStatusBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                label: root.statusText
                                tone: root.statusTone
                            }
                            StartStopButton {
                                id: compactButton
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        PcRelayNetworkSection { width: parent.width; viewModel: root.viewModel }
                        ErrorLine { objectName: "pcRelayStartError"; width: parent.width; visible: root.viewModel.failed && text !== "" }
                        PcRelayScreenshotPreflight {
                            visible: root.viewModel.canPreflightScreenshot
                            width: parent.width
                            viewModel: root.viewModel
                        }
                        AudioCheck { width: parent.width }
                        PcRelayPairingSection {
                            width: parent.width
                            viewModel: root.viewModel
                            onCopied: (confirmation) => root.showCopied(confirmation)
                        }
                        ErrorLine { objectName: "pcRelayRunError"; width: parent.width; visible: !root.viewModel.failed && text !== "" }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.border }
                PcRelayGuide { width: parent.width; writtenTest: root.viewModel.writtenTest }
            }

            // Expanded: a page header, then status and pairing beside the guide (7 to 4).
            Column {
                objectName: "pcRelayExpanded"
                visible: root.expanded
                width: parent.width
                spacing: 24
                Row {
                    spacing: 12
                    width: parent.width
                    AppButton {
                        objectName: "pcRelayBack"
                        variant: AppTheme.ButtonText
                        iconName: "arrow_back"
                        label: ""
                        accessibleName: qsTr("Back")
                        onClicked: root.router.pop()
                    }
                    ScreenHeader {
                        width: parent.width - 60
                        title: root.title
                        subtitle: root.subtitle
                    }
                }
                Row {
                    id: columns
                    width: parent.width
                    spacing: 28
                    readonly property real leftWidth: (width - 2 * spacing - 1) * 7 / 11
                    AppCard {
                        width: columns.leftWidth
                        insets: 24
                        Column {
                            width: parent.width
                            spacing: 18
                            Item {
                                width: parent.width
                                height: Math.max(expandedHeader.implicitHeight, expandedButton.implicitHeight)
                                Column {
                                    id: expandedHeader
                                    width: parent.width - expandedButton.width - 16
                                    spacing: 8
                                    Row {
                                        spacing: 10
                                        AppBadge {
                                            objectName: "pcRelayStatusBadge"
                                            label: root.statusText
                                            tone: root.statusTone
                                        }
                                        Text {
                                            visible: root.viewModel.clientConnected
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: root.viewModel.writtenTest ? qsTr("The phone's written test is connected")
                                                                             : qsTr("The phone's advanced mode is connected")
                                            font: AppTheme.font(13, 500)
                                            color: AppTheme.badgeColors(AppTheme.BadgeSuccess).content
                                        }
                                    }
                                    Text {
                                        text: qsTr("Relay service on this computer")
                                        font: AppTheme.font(18, 700)
                                        color: AppTheme.ink
                                    }
                                    Text {
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                        text: root.viewModel.writtenTest
                                              ? qsTr("Once the service runs, the phone can reach this computer over the local network and ask for screenshots of the screen to solve the written test.")
                                              : qsTr("Once the service runs, the phone can reach this computer over the local network and keep using the sound and screenshots the computer captures.")
                                        font: AppTheme.font(13)
                                        color: AppTheme.secondaryText
                                    }
                                }
                                StartStopButton {
                                    id: expandedButton
                                    anchors.right: parent.right
                                    y: 0
                                }
                            }
                            PcRelayNetworkSection { width: parent.width; viewModel: root.viewModel }
                            ErrorLine { objectName: "pcRelayStartError"; width: parent.width; visible: root.viewModel.failed && text !== "" }
                            PcRelayScreenshotPreflight {
                                visible: root.viewModel.canPreflightScreenshot
                                width: parent.width
                                viewModel: root.viewModel
                            }
                            AudioCheck { width: parent.width }
                            PcRelayPairingSection {
                                width: parent.width
                                viewModel: root.viewModel
                                expanded: true
                                sideBySide: root.windowWidth >= 1200
                                onCopied: (confirmation) => root.showCopied(confirmation)
                            }
                            ErrorLine { objectName: "pcRelayRunError"; width: parent.width; visible: !root.viewModel.failed && text !== "" }
                            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
                            Row {
                                id: grid
                                objectName: "pcRelayCapabilities"
                                width: parent.width
                                spacing: 12
                                readonly property int count: root.viewModel.writtenTest ? 1 : 3
                                readonly property real itemWidth: (width - (count - 1) * spacing) / count
                                component Capability: Rectangle {
                                    id: capability
                                    property string title
                                    property string body
                                    width: grid.itemWidth
                                    height: capabilityColumn.implicitHeight + 24
                                    radius: 10
                                    color: AppTheme.lightFill
                                    Column {
                                        id: capabilityColumn
                                        x: 12
                                        y: 12
                                        width: capability.width - 24
                                        spacing: 4
                                        Text { width: parent.width; wrapMode: Text.Wrap; text: capability.title; font: AppTheme.font(14, 700); color: AppTheme.ink }
                                        Text { width: parent.width; wrapMode: Text.Wrap; text: capability.body; font: AppTheme.font(12); color: AppTheme.secondaryText }
                                    }
                                }
                                Capability {
                                    visible: !root.viewModel.writtenTest
                                    title: qsTr("Computer sound")
                                    body: qsTr("The interviewer's voice in the video meeting")
                                }
                                Capability {
                                    visible: !root.viewModel.writtenTest
                                    title: qsTr("Microphone")
                                    body: qsTr("Your spoken answers")
                                }
                                Capability {
                                    title: qsTr("Screenshots")
                                    body: qsTr("Sent back when the phone asks to recognise")
                                }
                            }
                        }
                    }
                    Rectangle { width: 1; height: guide.implicitHeight; color: AppTheme.border }
                    PcRelayGuide {
                        id: guide
                        width: columns.width - columns.leftWidth - 2 * columns.spacing - 1
                        writtenTest: root.viewModel.writtenTest
                        showBlocks: true
                    }
                }
            }
        }
    }

    // The transient confirmation of a copy.
    Rectangle {
        id: copiedToast
        objectName: "pcRelayCopied"
        property alias text: copiedLabel.text
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: copiedLabel.implicitWidth + 32
        height: copiedLabel.implicitHeight + 16
        radius: height / 2
        color: AppTheme.ink
        Text {
            id: copiedLabel
            anchors.centerIn: parent
            font: AppTheme.font(13, 500)
            color: "white"
        }
    }
    Timer {
        id: copiedTimer
        interval: 2000
        onTriggered: copiedToast.visible = false
    }
}
