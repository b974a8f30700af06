pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The points paywall: the packs at this account's prices, then the payment step. Escape and
// a tap beside it close it only on the packs step. Its host tells the view model when it has
// gone, after destroying it, so the view model outlives every binding that reads it.
AppPopup {
    id: root
    objectName: "paywallPopup"
    required property PurchaseViewModel viewModel
    property string title: qsTr("Buy points")

    readonly property adaptiveFrameLimits limits: AppLayout.dialogLimits(parent ? parent.width : 0,
                                                         parent ? parent.height : 0, 480, 760)
    readonly property Command load: root.viewModel.loadPointsOffer
    readonly property bool loaded: root.load.succeeded && !root.load.running

    modal: true
    dim: true
    focus: true
    anchors.centerIn: parent
    padding: 0
    // A payment under way is left only through the panel's own buttons.
    closesByUser: !root.viewModel.onPaymentStep
    width: limits.maxWidth
    height: Math.min(limits.maxHeight, frame.implicitHeight)
    // The packs are read once the paywall shows.
    onOpened: root.load.trigger()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }

    background: Rectangle {
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
    }

    Connections {
        target: root.viewModel
        function onCloseRequested() { root.close() }
    }

    component CloseButton: ToolButton {
        objectName: "paywallClose"
        implicitWidth: 40
        implicitHeight: 40
        focusPolicy: Qt.StrongFocus
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.mutedText; width: 20; height: 20 }
        }
        Accessible.name: qsTr("Close")
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Close")
        onClicked: root.viewModel.close()
    }

    ColumnLayout {
        id: frame
        objectName: "paywall"
        anchors.fill: parent
        spacing: 0
        clip: true

        // Packs step header.
        RowLayout {
            visible: !root.viewModel.onPaymentStep
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 14
            Layout.topMargin: 14
            spacing: 8
            Row {
                objectName: "paywallTitle"
                visible: root.loaded
                Layout.fillWidth: true
                Text {
                    visible: !root.viewModel.firstOrder
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(20, 800)
                    color: AppTheme.ink
                }
                Text {
                    visible: root.viewModel.firstOrder
                    text: qsTr("First top-up ")
                    font: AppTheme.font(20, 800)
                    color: AppTheme.ink
                    anchors.baseline: figure.baseline
                }
                Text {
                    id: figure
                    visible: root.viewModel.firstOrder
                    //: The large figure of the first-order discount title.
                    text: qsTr("30%")
                    font: AppTheme.font(34, 900)
                    color: AppTheme.accent
                }
                Text {
                    visible: root.viewModel.firstOrder
                    anchors.baseline: figure.baseline
                    //: After the large figure of the first-order discount title.
                    text: qsTr(" off")
                    font: AppTheme.font(20, 800)
                    color: AppTheme.accent
                }
            }
            Item { visible: !root.loaded; Layout.fillWidth: true }
            CloseButton {}
        }

        // Payment step header.
        RowLayout {
            visible: root.viewModel.onPaymentStep
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 14
            Layout.topMargin: 14
            spacing: 4
            ToolButton {
                objectName: "paywallBack"
                implicitWidth: 40
                implicitHeight: 40
                focusPolicy: Qt.StrongFocus
                contentItem: Item {
                    AppIcon { anchors.centerIn: parent; name: "arrow_back"; color: AppTheme.ink; width: 20; height: 20 }
                }
                Accessible.name: qsTr("Back to point packs")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Back to point packs")
                onClicked: root.viewModel.backToPlans()
            }
            Text {
                objectName: "paymentTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.viewModel.paymentTitle
                textFormat: Text.PlainText
                font: AppTheme.font(17, 700)
                color: AppTheme.ink
                elide: Text.ElideRight
            }
            CloseButton {}
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight + 44
            contentHeight: implicitHeight
            interactive: contentHeight > height
            clip: true
            ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: body
                x: 24
                y: 16
                width: scroller.width - 48
                spacing: 12

                // Loading.
                AppBusyIndicator {
                    objectName: "paywallLoading"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !root.viewModel.onPaymentStep && (root.load.running || !root.load.hasResult)
                    running: visible
                }

                // Failed.
                Column {
                    visible: !root.viewModel.onPaymentStep && root.load.failed
                    width: parent.width
                    spacing: 14
                    Text {
                        objectName: "paywallLoadFailed"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Failed to load products")
                        font: AppTheme.font(15)
                        color: AppTheme.secondaryText
                    }
                    AppButton {
                        objectName: "paywallRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        label: qsTr("Retry")
                        variant: AppTheme.ButtonSecondary
                        onClicked: root.load.trigger()
                    }
                }

                // The packs.
                Column {
                    visible: !root.viewModel.onPaymentStep && root.loaded
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: root.viewModel.plans
                        delegate: PointsPlanCard {
                            width: body.width
                            onClicked: root.viewModel.selectPlan(planIndex)
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Estimated at 30 minutes per interview")
                        font: AppTheme.font(12)
                        color: AppTheme.mutedText
                    }
                    AppButton {
                        objectName: "paywallContinue"
                        fullWidth: true
                        label: qsTr("Continue")
                        onClicked: root.viewModel.continueToPayment()
                    }
                }

                // The payment step. Qt 6.4 will not load an inline component of a Bound file
                // into a Loader, so the step is loaded from its own file.
                Loader {
                    id: paymentStep
                    readonly property ThirdPartyPaymentPanel panel:
                        root.viewModel.onPaymentStep ? root.viewModel.paymentPanel : null
                    function follow(): void {
                        if (paymentStep.panel)
                            paymentStep.setSource("PaymentPanel.qml", { panel: paymentStep.panel })
                        else
                            paymentStep.source = ""
                    }
                    width: parent.width
                    onPanelChanged: paymentStep.follow()
                    Component.onCompleted: paymentStep.follow()
                }
            }
        }
    }
}
