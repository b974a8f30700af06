import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The desktop updater's state: a title, a progress bar and the action of the phase. Shown
// while the updater is idle or failed, it starts one check.
Rectangle {
    id: root
    required property DesktopAutoUpdater updater
    // Shown while the updater names no version of its own.
    property string version
    // Whether the banner offers Later (the host handles it).
    property bool laterEnabled: false
    signal later()

    objectName: "desktopUpdateBanner"
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: "white"
    border.width: 1
    border.color: AppTheme.border

    DesktopUpdateBannerText {
        id: texts
        updater: root.updater
        fallbackVersion: root.version
    }

    Component.onCompleted: {
        if (root.updater.phase === DesktopAutoUpdater.Idle || root.updater.phase === DesktopAutoUpdater.Error)
            root.updater.startCheck()
    }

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
                name: texts.failed ? "error" : "download"
                color: texts.failed ? AppTheme.accent : AppTheme.secondaryText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "updateBannerTitle"
                    Layout.fillWidth: true
                    text: texts.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: AppTheme.font(15, 600)
                    color: AppTheme.ink
                }
                Text {
                    objectName: "updateBannerDetail"
                    visible: texts.detail !== ""
                    Layout.fillWidth: true
                    text: texts.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                }
            }
        }
        ProgressBar {
            objectName: "updateBannerProgress"
            visible: texts.showsProgress
            Layout.fillWidth: true
            indeterminate: texts.indeterminate
            value: root.updater.progress
        }
        // Later and the phase's action share one row under the texts, aligned to the end, so
        // neither stands alone on a line of its own.
        RowLayout {
            // From the conditions, not the buttons' own visible, which follows this row's.
            visible: (root.laterEnabled && texts.laterAllowed) || texts.actionLabel !== ""
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                id: later
                objectName: "updateBannerLater"
                visible: root.laterEnabled && texts.laterAllowed
                label: qsTr("Later")
                variant: AppTheme.ButtonText
                dense: true
                onClicked: root.later()
            }
            AppButton {
                id: action
                objectName: "updateBannerAction"
                visible: texts.actionLabel !== ""
                label: texts.actionLabel
                dense: true
                onClicked: {
                    if (root.updater.phase === DesktopAutoUpdater.Error)
                        root.updater.startCheck()
                    else
                        root.updater.startInstall()
                }
            }
        }
    }
}
