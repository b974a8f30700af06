pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The next-interview card's relay to the phone: what the phone needs and which network the
// relay uses before the start; the QR code, the address, the phone's connection and the two
// sound meters while it runs. The view model is the home relay's and outlives the card.
Item {
    id: root
    objectName: "homeRelayCard"
    required property PcRelayViewModel viewModel
    // The home's start runs (the capture permissions first, then the relay) from the press
    // until the relay has started.
    property bool startRunning: false
    signal startRequested()
    readonly property bool showRunning: root.viewModel.hasEndpoint && (root.viewModel.running || root.viewModel.stopping)
    readonly property bool narrow: root.width < 440
    readonly property bool linksEnabled: !root.viewModel.starting && !root.viewModel.stopping
                                         && !root.viewModel.screenshotPermissionBusy
                                         && !root.viewModel.networkCandidatesLoading
    implicitHeight: root.showRunning ? running.implicitHeight : ready.implicitHeight

    // After the first frame, a relay that is not running lists the networks again.
    Timer {
        interval: 0
        running: true
        onTriggered: if (root.viewModel.idle || root.viewModel.failed) root.viewModel.refreshNetworks.trigger()
    }

    // The rows' labels share one column, as wide as the widest label.
    TextMetrics { id: phoneLabel; font: AppTheme.font(13); text: qsTr("Phone") }
    TextMetrics { id: networkLabel; font: AppTheme.font(13); text: qsTr("Network") }
    TextMetrics { id: materialsLabel; font: AppTheme.font(13); text: qsTr("Materials") }
    readonly property real labelWidth: Math.ceil(Math.max(44, phoneLabel.advanceWidth, networkLabel.advanceWidth,
                                                          materialsLabel.advanceWidth))

    component InfoRow: Row {
        id: info
        property string label
        default property alias value: valueColumn.data
        spacing: 12
        AppText {
            width: root.labelWidth
            text: info.label
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        Column {
            id: valueColumn
            width: info.width - root.labelWidth - info.spacing
            spacing: 4
        }
    }

    component InlineError: Row {
        id: inlineError
        property string text
        spacing: 6
        AppIcon { width: 16; height: 16; name: "error"; color: AppTheme.danger }
        Text {
            width: inlineError.width - 22
            wrapMode: Text.Wrap
            text: inlineError.text
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.danger
            // Said as it appears, like a toast.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    Column {
        id: ready
        objectName: "home-relay-ready"
        width: root.width
        spacing: 14
        opacity: root.showRunning ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] } }

        InfoRow {
            width: parent.width
            label: qsTr("Phone")
            AppText {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Open Kestrova → \"Scan\" at the top right of its home screen")
                font: AppTheme.font(14, 500)
                color: AppTheme.ink
            }
        }
        InfoRow {
            width: parent.width
            label: qsTr("Network")
            Item {
                width: parent.width
                height: Math.max(networkColumn.implicitHeight, networkLink.implicitHeight)
                Column {
                    id: networkColumn
                    width: parent.width - (networkLink.visible ? networkLink.width + 8 : 0)
                    spacing: 4
                    readonly property bool loading: root.viewModel.networkCandidatesLoading && root.viewModel.selectedNetworkName === ""
                    readonly property bool hasError: root.viewModel.networkError !== ""
                    Row {
                        spacing: 6
                        width: parent.width
                        AppBusyIndicator {
                            visible: networkColumn.loading
                            width: 16
                            height: 16
                            running: visible
                        }
                        AppText {
                            objectName: "home-relay-network-value"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            width: parent.width - (networkColumn.loading ? 22 : 0)
                            wrapMode: Text.Wrap
                            text: networkColumn.loading ? qsTr("Checking the network")
                                  : networkColumn.hasError ? root.viewModel.networkError
                                  : root.viewModel.selectedNetworkName !== ""
                                    ? root.viewModel.selectedNetworkName + " \u00b7 " + root.viewModel.selectedNetworkAddress
                                  : root.viewModel.networkCount >= 2 ? qsTr("Choose the network your phone is on")
                                                                      : qsTr("Checking the network")
                            font: AppTheme.font(14, 500)
                            color: networkColumn.hasError && !networkColumn.loading ? AppTheme.danger : AppTheme.ink
                        }
                    }
                    AppText {
                        objectName: "homeRelayNetworkDetail"
                        visible: !networkColumn.loading && !networkColumn.hasError && root.viewModel.selectedNetworkName !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        readonly property string sentence: root.viewModel.selectedNetworkName === "Wi-Fi"
                                                           ? qsTr("The phone must be on the same Wi-Fi")
                                                           : qsTr("The phone must use the same router as this computer")
                        text: root.viewModel.networkCount >= 2
                              ? qsTr("This computer is on %1 networks, %2 chosen; %3").arg(root.viewModel.networkCount)
                                    .arg(root.viewModel.selectedNetworkName).arg(sentence)
                              : sentence
                        font: AppTheme.font(12)
                        color: AppTheme.secondaryText
                    }
                }
                RelayLink {
                    id: networkLink
                    objectName: networkColumn.hasError ? "home-relay-network-retry" : "home-relay-choose-network"
                    anchors.right: parent.right
                    visible: !networkColumn.loading && (networkColumn.hasError || root.viewModel.networkCount >= 2)
                    enabled: root.linksEnabled
                    label: networkColumn.hasError ? qsTr("Check again")
                           : root.viewModel.selectedNetworkName !== "" ? qsTr("Other network") : qsTr("Choose network")
                    // Why the network needs another look.
                    Accessible.description: networkColumn.hasError ? root.viewModel.networkError : ""
                    onClicked: {
                        if (networkColumn.hasError)
                            root.viewModel.refreshNetworks.trigger()
                        else
                            networkMenu.open()
                    }
                    Popup {
                        id: networkMenu
                        objectName: "homeRelayNetworkMenu"
                        x: networkLink.width - width
                        y: networkLink.height + 4
                        width: 300
                        padding: 4
                        background: Rectangle { color: "white"; radius: 8; border.width: 1; border.color: AppTheme.border }
                        Column {
                            Repeater {
                                model: root.viewModel.networks
                                delegate: ItemDelegate {
                                    id: choice
                                    required property int index
                                    required property string displayName
                                    required property string address
                                    required property string interfaceName
                                    required property bool selected
                                    width: 292
                                    height: 48
                                    onClicked: {
                                        root.viewModel.selectNetworkAt(choice.index)
                                        networkMenu.close()
                                    }
                                    contentItem: Row {
                                        spacing: 8
                                        AppIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 16
                                            height: 16
                                            name: "check"
                                            color: AppTheme.accent
                                            opacity: choice.selected ? 1 : 0
                                        }
                                        Column {
                                            anchors.verticalCenter: parent.verticalCenter
                                            Text {
                                                text: choice.displayName + " \u00b7 " + choice.address
                                                textFormat: Text.PlainText
                                                font: AppTheme.font(14, 500)
                                                color: AppTheme.ink
                                            }
                                            Text {
                                                visible: choice.interfaceName !== choice.displayName
                                                text: choice.interfaceName
                                                textFormat: Text.PlainText
                                                font: AppTheme.font(11)
                                                color: AppTheme.mutedText
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        InfoRow {
            width: parent.width
            label: qsTr("Materials")
            AppText {
                width: parent.width
                text: qsTr("Chosen on the phone")
                font: AppTheme.font(14, 500)
                color: AppTheme.ink
            }
            AppText {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("The relay uses the resume, job and answer settings on the phone")
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
            }
        }
        InlineError {
            objectName: "home-relay-error"
            visible: root.viewModel.errorMessage !== ""
            width: parent.width
            text: root.viewModel.errorMessage
        }
        // Why a start pressed through assistive technology went nowhere; said as it appears.
        InlineError {
            id: startRefusal
            objectName: "home-relay-start-refusal"
            visible: text !== "" && !root.viewModel.canStartRelay && root.viewModel.errorMessage === ""
            width: parent.width
        }
        AppButton {
            objectName: "home-relay-start"
            width: parent.width
            fullWidth: true
            height: 52
            iconName: "play"
            label: qsTr("Start relaying")
            accessibleDescription: root.viewModel.startBlockedReason
            loading: root.startRunning || root.viewModel.starting
            enabled: root.viewModel.canStartRelay
            onClicked: if (!root.startRunning) root.startRequested()
            onRefusedPress: {
                // Cleared first, so the same reason is said again.
                startRefusal.text = ""
                startRefusal.text = root.viewModel.startBlockedReason
            }
        }
    }

    Column {
        id: running
        objectName: "home-relay-running"
        width: root.width
        spacing: 14
        opacity: root.showRunning ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] } }

        component AddressBlock: Column {
            id: addressBlock
            property real size: 26
            spacing: 2
            Text {
                text: qsTr("Connection address")
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
            }
            Row {
                spacing: 10
                width: addressBlock.width
                Text {
                    objectName: "home-relay-address"
                    width: Math.min(implicitWidth, addressBlock.width - copyLink.width - 10)
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.viewModel.address
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Connection address") + " " + text
                    font.family: "monospace"
                    font.bold: true
                    font.pixelSize: AppTheme.font(addressBlock.size).pixelSize
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    color: AppTheme.ink
                }
                RelayLink {
                    id: copyLink
                    objectName: "home-relay-copy"
                    property bool copied: false
                    anchors.verticalCenter: parent.verticalCenter
                    label: copied ? qsTr("Copied") : qsTr("Copy")
                    onClicked: {
                        root.viewModel.copyAddress()
                        copied = true
                        copiedReset.restart()
                    }
                    Timer {
                        id: copiedReset
                        interval: 2000
                        onTriggered: copyLink.copied = false
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 16
            Rectangle {
                width: (root.narrow ? 104 : 130) + 12
                height: width
                radius: 8
                color: "white"
                border.width: 1
                border.color: AppTheme.border
                QrCode {
                    objectName: "home-relay-qr:" + root.viewModel.address
                    anchors.fill: parent
                    anchors.margins: 6
                    text: root.viewModel.address
                    errorCorrection: QrCode.Low
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Connection QR code")
                }
            }
            Column {
                width: parent.width - (root.narrow ? 116 : 142) - 16
                spacing: 8
                AddressBlock {
                    visible: !root.narrow
                    width: parent.width
                    size: 26
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("Scan with the phone, or type this address on the phone")
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                }
                Row {
                    objectName: "homeRelayConnection"
                    spacing: 6
                    Rectangle {
                        visible: root.viewModel.clientConnected
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: AppTheme.badgeColors(AppTheme.BadgeLive).dot
                    }
                    AppBusyIndicator {
                        visible: !root.viewModel.clientConnected
                        width: 16
                        height: 16
                        running: visible && root.showRunning
                    }
                    Text {
                        objectName: "homeRelayConnectionText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.viewModel.clientConnected ? qsTr("Phone connected") : qsTr("Waiting for the phone")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: AppTheme.font(13, 600)
                        color: root.viewModel.clientConnected ? AppTheme.badgeColors(AppTheme.BadgeSuccess).content : AppTheme.ink
                    }
                }
            }
        }
        AddressBlock {
            visible: root.narrow
            width: parent.width
            size: 22
        }
        HomeRelayLevelRow {
            objectName: "home-relay-level-system"
            width: parent.width
            viewModel: root.viewModel
            microphone: false
            iconName: "volume"
            label: qsTr("Computer sound")
        }
        HomeRelayLevelRow {
            objectName: "home-relay-level-microphone"
            width: parent.width
            viewModel: root.viewModel
            microphone: true
            iconName: "mic"
            label: qsTr("Microphone")
        }
        InlineError {
            visible: root.viewModel.errorMessage !== ""
            width: parent.width
            text: root.viewModel.errorMessage
        }
        AppButton {
            objectName: "home-relay-stop"
            width: parent.width
            fullWidth: true
            height: 52
            variant: AppTheme.ButtonSecondary
            iconName: "stop"
            label: qsTr("Stop relaying")
            loading: root.viewModel.stopping
            enabled: root.viewModel.running
            onClicked: root.viewModel.stopRelay.trigger()
        }
    }
}
