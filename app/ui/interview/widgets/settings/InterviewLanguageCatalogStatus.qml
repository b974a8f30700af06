import QtQuick
import QtQuick.Layouts
import Kestrova

// The language catalogue's one-line state (loading, unavailable, failed or a notice) with
// Retry where a reload can help; nothing at all without a message.
Item {
    id: root
    required property InterviewSettingsPickers pickers

    implicitWidth: 320
    implicitHeight: pickers.catalogMessage !== "" ? row.implicitHeight + 16 : 0
    visible: pickers.catalogMessage !== ""

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        AppIcon { width: 18; height: 18; name: "info"; color: AppTheme.secondaryText }
        Text {
            objectName: "catalogStatusText"
            Layout.fillWidth: true
            text: root.pickers.catalogMessage
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "catalogRetry"
            visible: root.pickers.catalogRetryVisible
            enabled: root.pickers.catalogRetryEnabled
            dense: true
            variant: AppTheme.ButtonSecondary
            label: qsTr("Retry")
            onClicked: root.pickers.reloadLanguages.trigger()
        }
    }
}
