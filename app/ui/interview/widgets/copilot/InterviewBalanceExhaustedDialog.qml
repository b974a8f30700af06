import QtQuick
import Kestrova

// The service stopped the interview for lack of points; buying may lead to a restart.
AdaptiveAppDialog {
    id: root
    objectName: "interview-balance-exhausted-dialog"
    signal choiceMade(bool buy)
    title: qsTr("Points used up, the interview has stopped")
    icon: "bolt"
    maxWidth: 460
    showClose: false
    onFinished: result => root.choiceMade(result === true)
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Buy points to start again.")
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
    }
    actions: [
        AppButton {
            objectName: "balanceDialogDismiss"
            label: qsTr("Got it")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "balanceDialogBuy"
            label: qsTr("Buy points")
            onClicked: root.closeWith(true)
        }
    ]
}
