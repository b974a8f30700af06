import QtQuick
import Kestrova

// The paid import's confirmation: the price, the balance and, when the balance is short,
// the way to add points. Answers with a ResumeImportPaymentChoice, or cancelled() when it
// is cancelled or dismissed.
AdaptiveAppDialog {
    id: root
    objectName: "resumeImportPaymentDialog"
    property real balance: 0
    property real price: 0
    readonly property bool shortOfPoints: balance < price
    // The main button's choice for this balance and price.
    readonly property int choice: shortOfPoints ? ResumeImportPaymentChoice.TopUp : ResumeImportPaymentChoice.Confirm
    signal chosen(int choice)
    signal cancelled()

    title: qsTr("Upload resume")
    icon: "upload"
    maxWidth: 460
    result: -1
    onAboutToShow: result = -1
    onFinished: function(value) {
        if (value === ResumeImportPaymentChoice.Confirm || value === ResumeImportPaymentChoice.TopUp)
            root.chosen(value)
        else
            root.cancelled()
    }

    Column {
        width: parent.width
        spacing: 10
        Text {
            objectName: "paymentPrice"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("No imports remaining. This import costs %1 points.").arg(Formatters.formatPoints(root.price))
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
        Text {
            objectName: "paymentBalance"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Current balance: %1").arg(Formatters.pointsAmount(root.balance))
            textFormat: Text.PlainText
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
            onClicked: root.closeWith(-1)
        },
        AppButton {
            objectName: "paymentConfirm"
            label: root.shortOfPoints ? qsTr("Add points") : qsTr("Confirm import")
            onClicked: root.closeWith(root.choice)
        }
    ]
}
