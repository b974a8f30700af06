import QtQuick
import QtQuick.Controls
import Kestrova

// The signed-in user at the foot of the sidebar: avatar, masked phone, balance and the
// purchase button. A tap opens a menu with the sign-out, which asks for confirmation.
Item {
    id: root
    property SidebarUserFooterViewModel viewModel: null

    implicitHeight: 56

    function buyPoints() {
        if (root.viewModel)
            root.viewModel.buyPoints.trigger()
    }

    AbstractButton {
        id: area
        objectName: "footerArea"
        anchors.fill: parent
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        text: qsTr("Account menu")
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.description: phone.text
        Accessible.onPressAction: menu.open()
        onClicked: menu.open()
        Keys.onReturnPressed: menu.open()
        Keys.onEnterPressed: menu.open()
        background: Rectangle {
            radius: 10
            color: area.hovered ? "white" : "transparent"
            border.width: area.visualFocus ? 2 : 0
            border.color: AppTheme.accent
        }
    }

    Rectangle {
        id: avatar
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 8
        color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
        AppIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "person"
            color: AppTheme.accent
        }
    }

    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 8
        anchors.right: purchase.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            id: phone
            objectName: "footerPhone"
            width: parent.width
            text: root.viewModel ? root.viewModel.phoneText : "\u2014"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTheme.font(13, 600)
            color: AppTheme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            width: parent.width
            spacing: 3
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: "bolt"
                color: AppTheme.accent
            }
            Text {
                objectName: "footerBalance"
                width: parent.width - 16
                text: root.viewModel ? root.viewModel.balanceText : Formatters.unknownPointsAmount()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                // A large balance steps down a size before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // A small pill, so the balance keeps its room beside it.
    AbstractButton {
        id: purchase
        objectName: "footerPurchase"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: purchaseLabel.implicitWidth + 14
        implicitHeight: 28
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        text: qsTr("Purchase")
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: root.buyPoints()
        onClicked: root.buyPoints()
        Keys.onReturnPressed: root.buyPoints()
        Keys.onEnterPressed: root.buyPoints()
        background: Rectangle {
            radius: 14
            color: purchase.hovered ? Qt.darker(AppTheme.accent, 1.1) : AppTheme.accent
            border.width: purchase.visualFocus ? 2 : 0
            border.color: AppTheme.ink
        }
        Text {
            id: purchaseLabel
            anchors.fill: parent
            text: purchase.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.font(12, 600)
            color: "white"
            Accessible.ignored: true
        }
    }

    Menu {
        id: menu
        objectName: "footerMenu"
        y: -implicitHeight - 4
        width: root.width
        MenuItem {
            objectName: "footerLogout"
            text: qsTr("Logout")
            Accessible.name: text
            icon.source: "qrc:/Kestrova/ui/core/icons/logout.svg"
            icon.color: AppTheme.danger
            palette.windowText: AppTheme.danger
            onTriggered: confirm.open()
        }
    }

    AdaptiveAppDialog {
        id: confirm
        objectName: "logoutConfirm"
        parent: Overlay.overlay
        title: qsTr("Logout confirmation")
        icon: "logout"
        accentColor: AppTheme.danger
        maxWidth: 420
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to logout?")
            font: AppTheme.font(15)
            color: AppTheme.secondaryText
        }
        actions: [
            AppButton {
                objectName: "logoutCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: confirm.close()
            },
            AppButton {
                objectName: "logoutConfirmButton"
                label: qsTr("Logout")
                variant: AppTheme.ButtonDanger
                onClicked: {
                    confirm.close()
                    if (root.viewModel)
                        root.viewModel.logout()
                }
            }
        ]
    }
}
