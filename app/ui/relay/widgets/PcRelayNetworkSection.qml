pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// "Computer network interface": which of the computer's addresses the phone connects to.
Column {
    id: root
    required property PcRelayViewModel viewModel
    readonly property bool running: root.viewModel.running
    readonly property bool controlsEnabled: !root.viewModel.starting
                                            && !root.viewModel.stopping
                                            && !root.viewModel.screenshotPermissionBusy
                                            && !root.viewModel.networkCandidatesLoading
    spacing: 8

    Item {
        width: root.width
        height: Math.max(heading.implicitHeight, refresh.implicitHeight)
        Text {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Computer network interface")
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
        }
        AppButton {
            id: refresh
            objectName: "pc-relay-refresh-interfaces"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.running
            variant: AppTheme.ButtonText
            dense: true
            iconName: "refresh"
            label: qsTr("Refresh")
            enabled: root.controlsEnabled
            onClicked: root.viewModel.refreshNetworks.trigger()
        }
    }

    Text {
        objectName: "pcRelayNetworkLoading"
        visible: root.viewModel.networkCandidatesLoading || !root.viewModel.networkCandidatesLoaded
        width: root.width
        text: qsTr("Checking network interfaces…")
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
    }
    Text {
        objectName: "pcRelayNetworkError"
        visible: !root.viewModel.networkCandidatesLoading && root.viewModel.networkCandidatesLoaded
                 && root.viewModel.networkError !== ""
        width: root.width
        wrapMode: Text.Wrap
        text: root.viewModel.networkError
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.danger
    }
    readonly property bool listed: !root.viewModel.networkCandidatesLoading && root.viewModel.networkCandidatesLoaded
                                   && root.viewModel.networkError === ""
    Text {
        objectName: "pcRelayNetworkLabel"
        visible: root.listed && (root.viewModel.networkCount === 1 || root.running)
        width: root.width
        elide: Text.ElideRight
        text: root.viewModel.selectedNetworkLabel !== "" ? root.viewModel.selectedNetworkLabel : root.viewModel.address
        textFormat: Text.PlainText
        font: AppTheme.font(15, 500)
        color: AppTheme.ink
    }
    ComboBox {
        id: chooser
        objectName: "pcRelayNetworkChooser"
        visible: root.listed && root.viewModel.networkCount > 1 && !root.running
        width: root.width
        enabled: root.controlsEnabled
        model: root.viewModel.networks
        textRole: "label"
        currentIndex: root.viewModel.selectedNetworkIndex
        displayText: currentIndex < 0 ? qsTr("Choose a network") : currentText
        onActivated: (index) => root.viewModel.selectNetworkAt(index)
        Accessible.name: qsTr("Computer network interface")
    }
    Text {
        objectName: "pcRelayNetworkHint"
        visible: root.viewModel.networkCount > 0
        width: root.width
        wrapMode: Text.Wrap
        text: root.running ? qsTr("After switching Wi-Fi or VPN, stop the service first, then choose the network interface again.")
                           : root.viewModel.networkCount === 1
                             ? qsTr("Make sure this address belongs to a trusted network your phone can reach.")
                             : qsTr("Choose the trusted network your phone is on; use a VPN or virtual adapter only if the phone can reach it too.")
        font: AppTheme.font(12)
        color: AppTheme.secondaryText
    }
}
