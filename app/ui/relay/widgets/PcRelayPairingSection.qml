pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// How the phone pairs: the plain address and its QR code for the interview; for the written
// test a short-lived QR code with its countdown, hidden for good once a phone has used it.
Column {
    id: root
    required property PcRelayViewModel viewModel
    property bool expanded: false
    // Wide windows put the code beside its chip and warning.
    property bool sideBySide: false
    signal copied(string confirmation)
    spacing: 12

    // The fallback box closes whenever a new code arrives or the code runs out.
    property bool showFallback: false
    readonly property string pairingAddress: root.viewModel.pairingAddress
    onPairingAddressChanged: root.showFallback = false
    readonly property bool expired: root.viewModel.pairingExpired
    onExpiredChanged: if (root.expired) root.showFallback = false

    // Interview: the plain address and its QR code.
    Column {
        objectName: "pcRelayLegacyPairing"
        visible: !root.viewModel.writtenTest
        width: root.width
        spacing: 10
        Text {
            text: qsTr("Connection address")
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
        }
        Item {
            width: parent.width
            height: Math.max(addressText.implicitHeight, copyAddress.implicitHeight)
            TextEdit {
                id: addressText
                objectName: "pcRelayAddress"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - copyAddress.width - 12
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: root.viewModel.hasEndpoint ? root.viewModel.address : qsTr("The address appears once the service runs")
                font: root.viewModel.hasEndpoint ? AppTheme.font(root.expanded ? 28 : 22, 700) : AppTheme.font(14)
                color: root.viewModel.hasEndpoint ? AppTheme.ink : AppTheme.mutedText
            }
            AppButton {
                id: copyAddress
                objectName: "pcRelayCopyAddress"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                variant: AppTheme.ButtonSecondary
                dense: true
                iconName: "content_copy"
                label: qsTr("Copy")
                enabled: root.viewModel.hasEndpoint
                onClicked: {
                    root.viewModel.copyAddress()
                    root.copied(qsTr("Connection address copied"))
                }
            }
        }
        Column {
            visible: root.viewModel.hasEndpoint
            width: parent.width
            spacing: 8
            Text {
                text: qsTr("Connection QR code")
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
            }
            Rectangle {
                width: (root.expanded ? 150 : 128) + 16
                height: width
                color: "white"
                border.width: 1
                border.color: AppTheme.border
                radius: 8
                QrCode {
                    objectName: "pcRelayAddressQr"
                    anchors.fill: parent
                    anchors.margins: 8
                    text: root.viewModel.address
                    errorCorrection: QrCode.Low
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Put the phone and this computer on the same Wi-Fi. Open Kestrova on the phone and tap \"Scan\" at the top right of its home screen to scan this code; if it cannot scan, copy the address and type it on the phone.")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
        }
    }

    // Written test, a phone connected: nothing of the pairing stays on screen.
    Rectangle {
        id: connectedNotice
        objectName: "pc-relay-secure-pairing-hidden"
        readonly property appBadgeColors tone: AppTheme.badgeColors(AppTheme.BadgeSuccess)
        visible: root.viewModel.writtenTest && root.viewModel.clientConnected
        width: root.width
        height: connectedColumn.implicitHeight + 32
        radius: 12
        color: tone.background
        AppIcon { x: 16; y: 18; width: 20; height: 20; name: "check_circle"; color: connectedNotice.tone.content }
        Column {
            id: connectedColumn
            x: 46
            y: 16
            width: connectedNotice.width - 62
            spacing: 6
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Pairing complete. Switch back to the question window")
                font: AppTheme.font(15, 700)
                color: AppTheme.ink
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("The address and QR code are hidden so the pairing credential never shows in a screenshot; once the connection ends the old code is not shown again, so refresh the pairing code.")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
        }
    }

    PcRelayRefreshCard {
        objectName: "pc-relay-secure-pairing-refresh-required"
        visible: root.viewModel.writtenTest && !root.viewModel.clientConnected && root.viewModel.requiresSecurePairingRefresh
        width: root.width
        viewModel: root.viewModel
        title: qsTr("The phone disconnected")
        body: qsTr("To protect the pairing credential the old QR code is not shown again. Refresh the QR code and scan it again on the phone.")
    }

    readonly property bool securePanelShown: root.viewModel.writtenTest && !root.viewModel.clientConnected
                                             && !root.viewModel.requiresSecurePairingRefresh && root.viewModel.hasEndpoint
    Rectangle {
        objectName: "pcRelayPairingPlaceholder"
        visible: root.viewModel.writtenTest && !root.viewModel.clientConnected
                 && !root.viewModel.requiresSecurePairingRefresh && !root.viewModel.hasEndpoint
        width: root.width
        height: 120
        radius: 12
        color: AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        Text {
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("The pairing QR code appears once the service runs")
            font: AppTheme.font(14)
            color: AppTheme.mutedText
        }
    }

    PcRelayRefreshCard {
        objectName: "pc-relay-secure-pairing-expired"
        visible: root.securePanelShown && root.expired
        width: root.width
        viewModel: root.viewModel
        title: qsTr("The QR code has expired")
        body: qsTr("The short-lived pairing credential is no longer valid. Refreshing stops and restarts the relay service and makes a new QR code.")
    }

    Column {
        objectName: "pcRelaySecurePairing"
        visible: root.securePanelShown && !root.expired
        width: root.width
        spacing: 12
        Text {
            text: qsTr("Scan with the phone to connect")
            font: AppTheme.font(16, 700)
            color: AppTheme.ink
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Open Kestrova on the phone and tap \"Scan\" at the top right of its home screen to scan this code")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        Grid {
            id: codeBlock
            columns: root.sideBySide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 12
            width: parent.width
            Rectangle {
                width: 240 + 24
                height: width
                color: "white"
                radius: 12
                border.width: 1
                border.color: AppTheme.border
                QrCode {
                    objectName: "pc-relay-secure-pairing-qr"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: root.viewModel.pairingAddress
                    quietZone: false
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Kestrova written-test pairing QR code")
                }
            }
            Column {
                width: root.sideBySide ? codeBlock.width - 264 - codeBlock.columnSpacing : codeBlock.width
                spacing: 10
                AppBadge {
                    objectName: "pc-relay-pairing-countdown"
                    tone: AppTheme.BadgeAccent
                    icon: "schedule"
                    label: qsTr("QR code valid for %1").arg(root.viewModel.pairingRemaining)
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("The phone and the computer must be on the same local network. The QR code holds a short-lived pairing credential; do not screenshot it or send it to anyone.")
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                }
            }
        }
        AppButton {
            objectName: "pc-relay-toggle-pairing-fallback"
            variant: AppTheme.ButtonText
            dense: true
            label: root.showFallback ? qsTr("Hide the pairing address") : qsTr("Cannot scan? Copy the pairing address")
            onClicked: root.showFallback = !root.showFallback
        }
        Rectangle {
            objectName: "pc-relay-pairing-fallback"
            visible: root.showFallback
            width: parent.width
            height: fallbackColumn.implicitHeight + 24
            radius: 10
            color: AppTheme.lightFill
            border.width: 1
            border.color: AppTheme.border
            Column {
                id: fallbackColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Text {
                    objectName: "pcRelayRedactedPairing"
                    width: parent.width
                    elide: Text.ElideRight
                    text: root.viewModel.redactedPairingAddress
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: AppTheme.font(14).pixelSize
                    color: AppTheme.ink
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("The full pairing credential is hidden; it goes to the clipboard only when you copy it.")
                    font: AppTheme.font(12)
                    color: AppTheme.secondaryText
                }
                AppButton {
                    objectName: "pcRelayCopyPairing"
                    variant: AppTheme.ButtonSecondary
                    dense: true
                    iconName: "content_copy"
                    label: qsTr("Copy")
                    onClicked: {
                        root.viewModel.copyPairingAddress()
                        root.copied(qsTr("Full pairing address copied"))
                    }
                }
            }
        }
    }
}
