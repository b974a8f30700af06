import QtQuick
import QtQuick.Controls
import Kestrova

// Stands in for the update prompt until the update feature lands: tells of the new version
// and, when accepted, opens its download page. A forced update cannot be dismissed.
AdaptiveAppDialog {
    id: root
    objectName: "updatePrompt"
    property string version
    property string url
    property bool force: false
    signal accepted()

    title: qsTr("New version available")
    icon: "star"
    maxWidth: 460
    showClose: !force
    barrierDismissible: !force
    // Qt 6.4's QML compiler has no bit-or: this binding stays interpreted.
    closePolicy: force ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside // qmllint disable compiler
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: root.version !== "" ? qsTr("Version %1 is ready to download.").arg(root.version)
                                  : qsTr("A new version is ready to download.")
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
    }
    actions: [
        AppButton {
            visible: !root.force
            label: qsTr("Later")
            variant: AppTheme.ButtonSecondary
            onClicked: root.close()
        },
        AppButton {
            objectName: "updateAccept"
            label: qsTr("Update")
            onClicked: {
                root.accepted()
                if (!root.force)
                    root.close()
            }
        }
    ]
}
