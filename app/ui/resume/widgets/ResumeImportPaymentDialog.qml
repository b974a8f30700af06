import QtQuick
import Kestrova

// The paid import's confirmation: the price, the balance and, when the balance is short,
// the way to add points. Answers with choice 1 (confirm) or 2 (top up); 0 when dismissed.
AdaptiveAppDialog {
    id: root
    objectName: "resumeImportPaymentDialog"
    property real balance: 0
    property real price: 0
    readonly property bool shortOfPoints: balance < price
    signal answered(int choice)

    title: qsTr("Upload resume")
    icon: "upload"
    maxWidth: 460
    result: 0
    onAboutToShow: result = 0
    onFinished: function(value) { root.answered(value) }

    Column {
        width: parent.width
        spacing: 10
        Text {
            objectName: "paymentPrice"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("No imports remaining. This import costs %1 points.").arg(Formatters.formatPoints(root.price))
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
        Text {
            objectName: "paymentBalance"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Current balance: %1").arg(Formatters.pointsAmount(root.balance))
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        Text {
            objectName: "paymentShort"
            visible: root.shortOfPoints
            text: qsTr("Not enough points")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.danger
        }
    }
    actions: [
        AppButton {
            objectName: "paymentCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(0)
        },
        AppButton {
            objectName: "paymentConfirm"
            label: root.shortOfPoints ? qsTr("Add points") : qsTr("Confirm import")
            onClicked: root.closeWith(root.shortOfPoints ? 2 : 1)
        }
    ]
}
