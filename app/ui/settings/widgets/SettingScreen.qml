import QtQuick
import QtQuick.Controls
import Kestrova

// The settings page of the home shell: the account and its points, account security,
// language and font size, the legal pages and the update check, redeem codes, contact and
// account deletion, and sign-out. The rows' value texts are components that the kit's rows
// load; they read this page's view model from the page's own context.
Rectangle {
    id: root
    objectName: "settingScreen"
    required property SettingViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool sidebarShell: AppLayout.usesSidebarShell(width)
    color: AppTheme.pageBackground

    // A tab that comes back builds its page again over the same view model.
    Component.onCompleted: viewModel.pageShown()
    onVisibleChanged: if (visible) viewModel.pageShown()

    GlobalAppBar {
        id: bar
        visible: !root.sidebarShell
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Settings")
        showBottomBorder: true
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: page.height + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: page
            objectName: "settingsContent"
            width: Math.min(root.sidebarShell ? 960 : scroller.width, scroller.width) - 2 * x0
            readonly property real x0: root.sidebarShell ? 28 : 16
            x: (scroller.width - width) / 2
            y: root.sidebarShell ? 24 : 16
            spacing: 8

            // The account and its points.
            AppCard {
                width: parent.width
                insets: 20
                Column {
                    width: parent.width
                    spacing: 16
                    Row {
                        spacing: 16
                        AppLogo {
                            size: 52
                            radius: 12
                        }
                        Text {
                            objectName: "displayId"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.viewModel.displayId
                            textFormat: Text.PlainText
                            font: AppTheme.font(22, 700)
                            color: AppTheme.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: AppTheme.border
                    }
                    Item {
                        width: parent.width
                        height: buyNow.height
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Rectangle {
                                width: 32
                                height: 32
                                radius: 8
                                color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
                                anchors.verticalCenter: parent.verticalCenter
                                AppIcon { anchors.centerIn: parent; name: "bolt"; color: AppTheme.accent; width: 18; height: 18 }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    text: qsTr("Points")
                                    font: AppTheme.font(13)
                                    color: AppTheme.secondaryText
                                }
                                Text {
                                    objectName: "pointsText"
                                    text: root.viewModel.pointsText
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(18, 600)
                                    color: AppTheme.ink
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                        }
                        AppButton {
                            id: buyNow
                            objectName: "buyNow"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            label: qsTr("Buy Now")
                            dense: true
                            onClicked: root.viewModel.buyPoints.trigger()
                        }
                    }
                }
            }

            SectionLabel { text: qsTr("Account & security") }
            AppCard {
                width: parent.width
                insets: 8
                AppListRow {
                    objectName: "accountSecurityRow"
                    width: parent.width
                    iconName: "shield"
                    title: qsTr("Account & security")
                    tappable: true
                    onClicked: root.router.push("/settings/account-security")
                }
            }

            SectionLabel { text: qsTr("App") }
            AppCard {
                width: parent.width
                insets: 8
                Column {
                    width: parent.width
                    AppListRow {
                        objectName: "languageRow"
                        width: parent.width
                        iconName: "language"
                        title: qsTr("Language")
                        tappable: true
                        // The row makes this component in its own context, so the file cannot be Bound and
                        // the page's id is beyond the type checks.
                        trailing: Component { RowValue { value: root.viewModel.languageName; chevron: true } } // qmllint disable unqualified compiler
                        onClicked: languageDialog.open()
                    }
                    AppListDivider { width: parent.width }
                    AppListRow {
                        objectName: "fontSizeRow"
                        width: parent.width
                        iconName: "text_size"
                        title: qsTr("Font size")
                        tappable: true
                        // The row makes this component in its own context, so the file cannot be Bound and
                        // the page's id is beyond the type checks.
                        trailing: Component { RowValue { value: root.viewModel.fontScaleText; chevron: true } } // qmllint disable unqualified compiler
                        onClicked: root.router.push("/settings/font-size")
                    }
                }
            }

            SectionLabel { text: qsTr("About") }
            AppCard {
                width: parent.width
                insets: 8
                Column {
                    width: parent.width
                    AppListRow {
                        objectName: "termsRow"
                        width: parent.width
                        iconName: "info"
                        title: qsTr("Terms of use")
                        tappable: true
                        onClicked: root.router.showWebPage(qsTr("Terms of use"), root.viewModel.termsUrl)
                    }
                    AppListDivider { width: parent.width }
                    AppListRow {
                        objectName: "privacyRow"
                        width: parent.width
                        iconName: "lock"
                        title: qsTr("Privacy policy")
                        tappable: true
                        onClicked: root.router.showWebPage(qsTr("Privacy policy"), root.viewModel.privacyUrl)
                    }
                    AppListDivider { width: parent.width }
                    AppListRow {
                        objectName: "checkUpdateRow"
                        width: parent.width
                        iconName: "star"
                        title: qsTr("Check for updates")
                        tappable: true
                        // The row makes this component in its own context, so the file cannot be Bound and
                        // the page's id is beyond the type checks.
                        trailing: Component { RowValue { value: root.viewModel.appVersion } } // qmllint disable unqualified compiler
                        onClicked: root.viewModel.checkForUpdate()
                    }
                }
            }

            SectionLabel { text: qsTr("Others") }
            AppCard {
                width: parent.width
                insets: 8
                Column {
                    width: parent.width
                    AppListRow {
                        objectName: "redeemRow"
                        width: parent.width
                        iconName: "gift"
                        title: qsTr("Redeem Code")
                        tappable: true
                        onClicked: {
                            redeemField.text = ""
                            redeemDialog.open()
                        }
                    }
                    AppListDivider { width: parent.width }
                    AppListRow {
                        objectName: "contactRow"
                        width: parent.width
                        iconName: "mail"
                        title: qsTr("Contact us")
                        tappable: true
                        // The row makes this component in its own context, so the file cannot be Bound and
                        // the page's id is beyond the type checks.
                        trailing: Component { RowValue { value: root.viewModel.contactValue; chevron: true } } // qmllint disable unqualified compiler
                        onClicked: root.viewModel.contact()
                    }
                    AppListDivider { width: parent.width }
                    AppListRow {
                        objectName: "deleteAccountRow"
                        width: parent.width
                        iconName: "delete"
                        title: qsTr("Delete account")
                        tappable: true
                        onClicked: root.router.showWebPage(qsTr("Delete account"), root.viewModel.accountDeletionUrl)
                    }
                }
            }

            Item { width: 1; height: 8 }
            AppCard {
                width: parent.width
                insets: 8
                AppListRow {
                    objectName: "logoutRow"
                    width: parent.width
                    iconName: "logout"
                    title: qsTr("Logout")
                    tappable: true
                    trailing: Component { Item {} }
                    onClicked: logoutDialog.open()
                }
            }
        }
    }

    AdaptiveAppDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        parent: Overlay.overlay
        title: qsTr("Logout confirmation")
        icon: "logout"
        accentColor: AppTheme.danger
        maxWidth: 460
        onFinished: result => {
            if (result === true)
                root.viewModel.logout.trigger()
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to logout?")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        actions: [
            AppButton {
                objectName: "logoutCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: logoutDialog.closeWith(false)
            },
            AppButton {
                objectName: "logoutConfirm"
                label: qsTr("Logout")
                variant: AppTheme.ButtonDanger
                onClicked: logoutDialog.closeWith(true)
            }
        ]
    }

    AdaptiveAppDialog {
        id: languageDialog
        objectName: "languageDialog"
        parent: Overlay.overlay
        title: qsTr("Language")
        icon: "language"
        maxWidth: 460
        Column {
            width: parent.width
            Repeater {
                model: root.viewModel.languages
                delegate: Column {
                    id: entry
                    required property string code
                    required property string name
                    required property int index
                    // Reads the page's view model by id; the file cannot be Bound (see the rows above).
                    // qmllint disable unqualified compiler
                    readonly property bool current: entry.code === root.viewModel.languageCode
                    width: parent.width
                    Rectangle {
                        visible: entry.index > 0
                        width: parent.width
                        height: 1
                        color: AppTheme.border
                    }
                    // A radio button to assistive technology, so that it can be pressed and read as
                    // one of a set; drawn with the row's own check mark.
                    RadioDelegate {
                        objectName: "language_" + entry.code
                        width: parent.width
                        height: 48
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: entry.name
                        indicator: null
                        // The button's own checked state is what assistive technology reads (Qt's buttons
                        // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
                        checkable: false
                        checked: entry.current
                        function choose(): void {
                            root.viewModel.chooseLanguage(entry.code)
                            // qmllint enable unqualified compiler
                            languageDialog.close()
                        }
                        onClicked: choose()
                        // Qt's own press on a radio button only toggles it, which this one never is.
                        Accessible.onPressAction: choose()
                        contentItem: Item {
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.name
                                textFormat: Text.PlainText
                                font: AppTheme.font(16, entry.current ? 600 : 400)
                                color: entry.current ? AppTheme.accent : AppTheme.ink
                                Accessible.ignored: true
                            }
                            AppIcon {
                                visible: entry.current
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"
                                color: AppTheme.accent
                                width: 20
                                height: 20
                            }
                        }
                    }
                }
            }
        }
        actions: [
            AppButton {
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: languageDialog.close()
            }
        ]
    }

    AdaptiveAppDialog {
        id: redeemDialog
        objectName: "redeemDialog"
        parent: Overlay.overlay
        title: qsTr("Redeem Code")
        icon: "gift"
        maxWidth: 460
        onOpened: redeemField.field.forceActiveFocus()
        AuthTextField {
            id: redeemField
            objectName: "redeemField"
            width: parent.width
            reserveErrorLine: false
            placeholder: qsTr("Redeem Code")
            onEdited: value => redeemField.text = value
            onAccepted: if (root.viewModel.redeem(redeemField.text)) redeemDialog.close()
        }
        actions: [
            AppButton {
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: redeemDialog.close()
            },
            AppButton {
                objectName: "redeemConfirm"
                label: qsTr("Confirm")
                onClicked: if (root.viewModel.redeem(redeemField.text)) redeemDialog.close()
            }
        ]
    }

    component SectionLabel: Text {
        leftPadding: 4
        topPadding: 12
        bottomPadding: 2
        font: AppTheme.font(13, 500)
        color: AppTheme.mutedText
    }

    // A row's value at its right end, with a chevron for rows that open something.
    component RowValue: Row {
        id: value
        property string value
        property bool chevron: false
        spacing: 6
        Text {
            objectName: "rowValue"
            anchors.verticalCenter: parent.verticalCenter
            text: value.value
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            Accessible.ignored: true
        }
        AppIcon {
            visible: value.chevron
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            color: AppTheme.mutedText
            width: 14
            height: 14
        }
    }
}
