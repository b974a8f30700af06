import QtQuick
import Kestrova

// Stands in for the points paywall until point packs can be bought in this app: the same
// modal dialog that its callers open and wait to close.
AdaptiveAppDialog {
    id: root
    objectName: "paywall"
    // Which screen opened it.
    property string source
    title: qsTr("Buy points")
    icon: "bolt"
    maxWidth: 460
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Buying points is not available in this version yet.")
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
    }
    actions: [
        AppButton {
            objectName: "paywallClose"
            label: qsTr("Close")
            variant: AppTheme.ButtonSecondary
            onClicked: root.close()
        }
    ]
}
