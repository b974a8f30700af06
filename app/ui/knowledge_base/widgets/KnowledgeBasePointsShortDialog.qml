import QtQuick
import Kestrova

// Too few points for the packs: offers the paywall. answered(true) buys points.
AdaptiveAppDialog {
    id: root
    objectName: "knowledgeBasePointsShortDialog"
    property string message
    signal answered(bool buyPoints)

    title: qsTr("Not enough points")
    icon: "payment"
    maxWidth: 460
    result: false
    onAboutToShow: result = false
    onFinished: function(value) { root.answered(value === true) }

    Text {
        objectName: "knowledge-base-points-short-text"
        width: parent.width
        wrapMode: Text.Wrap
        text: root.message
        textFormat: Text.PlainText
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.ink
    }
    actions: [
        AppButton {
            objectName: "knowledge-base-points-short-cancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "knowledge-base-points-short-buy"
            label: qsTr("Buy points")
            onClicked: root.closeWith(true)
        }
    ]
}
