import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The desktop updater's state: a title, a progress bar and the action of the phase. Shown
// while the updater is idle or failed, it starts one check.
Rectangle {
    id: root
    required property DesktopUpdateBannerModel model
    // Whether the banner offers Later (the host handles it).
    property bool laterEnabled: false
    signal later()

    objectName: "desktopUpdateBanner"
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: "white"
    border.width: 1
    border.color: AppTheme.border

    Component.onCompleted: root.model.start()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppIcon {
                width: 22
                height: 22
                name: root.model.failed ? "error" : "download"
                color: root.model.failed ? AppTheme.accent : AppTheme.secondaryText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "updateBannerTitle"
                    Layout.fillWidth: true
                    text: root.model.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: AppTheme.font(15, 600)
                    color: AppTheme.ink
                }
                Text {
                    objectName: "updateBannerDetail"
                    visible: root.model.detail !== ""
                    Layout.fillWidth: true
                    text: root.model.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                }
            }
        }
        ProgressBar {
            objectName: "updateBannerProgress"
            visible: root.model.showsProgress
            Layout.fillWidth: true
            indeterminate: root.model.indeterminate
            value: root.model.progress
        }
        // Later and the phase's action share one row under the texts, aligned to the end, so
        // neither stands alone on a line of its own.
        RowLayout {
            // From the conditions, not the buttons' own visible, which follows this row's.
            visible: (root.laterEnabled && root.model.laterAllowed) || root.model.actionLabel !== ""
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                id: later
                objectName: "updateBannerLater"
                visible: root.laterEnabled && root.model.laterAllowed
                label: qsTr("Later")
                variant: AppTheme.ButtonText
                dense: true
                onClicked: root.later()
            }
            AppButton {
                id: action
                objectName: "updateBannerAction"
                visible: root.model.actionLabel !== ""
                label: root.model.actionLabel
                dense: true
                onClicked: root.model.runAction()
            }
        }
    }
}
