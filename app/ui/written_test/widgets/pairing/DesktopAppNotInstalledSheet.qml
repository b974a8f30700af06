import QtQuick
import Kestrova

// Help for a user without the desktop program: where to download it, and the account to use.
PcConnectSheetFrame {
    id: root
    objectName: "desktop-app-not-installed-sheet"
    required property DesktopAppHelpModel help

    PcConnectSheetTitle { text: qsTr("Kestrova not installed on the computer yet?") }
    PcConnectSheetBodyText { text: qsTr("Open this address in the computer's browser\nand download the Mac or Windows version:") }
    Rectangle {
        width: parent.width
        height: 52
        radius: 12
        color: AppTheme.lightFill
        border.color: AppTheme.border
        AppIcon { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "download"; color: AppTheme.accent }
        TextEdit {
            objectName: "desktop-app-download-url"
            x: 46
            width: parent.width - 60
            anchors.verticalCenter: parent.verticalCenter
            readOnly: true
            selectByMouse: true
            text: root.help.shownAddress
            font: AppTheme.font(15, 600)
            color: AppTheme.ink
        }
    }
    PcConnectSheetBodyText { text: qsTr("You can send it to WeChat \"File Transfer\" and open it on the computer.") }
    AppButton {
        objectName: "desktop-app-share-link"
        width: parent.width
        fullWidth: true
        label: qsTr("Share link")
        iconName: "share"
        onClicked: root.help.shareLink()
    }
    AppButton {
        objectName: "desktop-app-copy-link"
        width: parent.width
        fullWidth: true
        variant: AppTheme.ButtonSecondary
        label: root.help.copied ? qsTr("Copied") : qsTr("Copy link")
        iconName: root.help.copied ? "check" : "content_copy"
        onClicked: root.help.copyLink()
    }
    Rectangle { visible: root.help.accountLine !== ""; width: parent.width; height: 1; color: AppTheme.border }
    Row {
        objectName: "desktop-app-account-line"
        visible: root.help.accountLine !== ""
        width: parent.width
        spacing: 10
        AppIcon { width: 18; height: 18; name: "person"; color: AppTheme.secondaryText }
        PcConnectSheetBodyText { width: parent.width - 28; text: root.help.accountLine }
    }
}
