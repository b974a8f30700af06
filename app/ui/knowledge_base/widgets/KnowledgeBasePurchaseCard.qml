import QtQuick
import Kestrova

// The purchase card: the capacity now, the pack stepper, the capacity after, the cost and
// the balance; with the buy button on the sidebar layout.
AppCard {
    id: root
    objectName: "knowledge-base-purchase-card"
    required property KnowledgeBasePurchasePage page
    property bool showButton: true
    insets: 20

    Column {
        width: parent.width
        spacing: 14

        Text {
            text: qsTr("Current capacity")
            font: AppTheme.font(14, 500)
            color: AppTheme.secondaryText
        }
        KnowledgeBaseUsageBar {
            visible: root.page.loaded
            width: parent.width
            used: root.page.used
            limit: root.page.limit
            warn: root.page.warn
            keyPrefix: "knowledge-base-purchase"
            fontSize: 15
        }
        Text {
            objectName: "knowledge-base-purchase-loading"
            visible: !root.page.loaded
            text: qsTr("Loading capacity")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
        Rectangle { width: parent.width; height: 1; color: AppTheme.border }

        Item {
            width: parent.width
            height: Math.max(packColumn.implicitHeight, stepper.implicitHeight)
            Column {
                id: packColumn
                anchors.left: parent.left
                anchors.right: stepper.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: parent.width
                    text: qsTr("Quantity")
                    font: AppTheme.font(15, 600)
                    color: AppTheme.ink
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: root.page.packText
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            Row {
                id: stepper
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                KnowledgeBaseStepButton {
                    objectName: "knowledge-base-purchase-decrease"
                    minus: true
                    tip: qsTr("Decrease")
                    enabled: root.page.canDecrease
                    onClicked: root.page.decrease()
                }
                Text {
                    objectName: "knowledge-base-purchase-quantity"
                    width: 44
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: root.page.quantity
                    textFormat: Text.PlainText
                    font: AppTheme.font(17, 600)
                    color: AppTheme.ink
                }
                KnowledgeBaseStepButton {
                    objectName: "knowledge-base-purchase-increase"
                    tip: qsTr("Increase")
                    enabled: root.page.canIncrease
                    onClicked: root.page.increase()
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: AppTheme.border }

        KnowledgeBasePurchaseFigure {
            width: parent.width
            label: qsTr("Capacity after purchase")
            value: root.page.capacityAfterText
            valueName: "knowledge-base-purchase-after"
        }
        KnowledgeBasePurchaseFigure {
            width: parent.width
            label: qsTr("Cost")
            value: root.page.costText
            valueName: "knowledge-base-purchase-cost"
        }
        KnowledgeBasePurchaseFigure {
            visible: root.page.loaded
            width: parent.width
            label: qsTr("Current balance")
            value: root.page.balanceText
            valueName: "knowledge-base-purchase-balance"
            light: true
        }
        Item {
            visible: root.showButton
            width: parent.width
            height: 4
        }
        AppButton {
            objectName: "knowledge-base-purchase-buy"
            visible: root.showButton
            fullWidth: true
            label: qsTr("Purchase")
            loading: root.page.buy.running
            onClicked: root.page.buy.trigger()
        }
    }
}
