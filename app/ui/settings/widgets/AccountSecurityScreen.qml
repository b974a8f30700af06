pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The account security page: the linked phone, the password's state, and the form that
// sets or changes the password with an SMS code.
Rectangle {
    id: root
    objectName: "accountSecurityScreen"
    required property AccountSecurityViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool narrow: width < 700
    readonly property string passwordAction: viewModel.hasPassword ? qsTr("Change password") : qsTr("Set password")
    color: AppTheme.pageBackground

    function back() {
        if (root.router.canPop)
            root.router.pop()
        else
            root.router.go("/settings")
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Account & security")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.back()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: card.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        AppCard {
            id: card
            width: Math.min(560, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            insets: root.narrow ? 24 : 36
            Column {
                width: parent.width
                spacing: 20

                Row {
                    spacing: 12
                    AppIcon {
                        name: "shield"
                        color: AppTheme.accent
                        width: 24
                        height: 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: qsTr("Account & security")
                        font: AppTheme.font(20, 700)
                        color: AppTheme.ink
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }

                // The linked phone and whether a password is set.
                Rectangle {
                    width: parent.width
                    height: phoneBox.implicitHeight + 32
                    radius: 12
                    color: AppTheme.lightFill
                    border.width: 1
                    border.color: AppTheme.border
                    Column {
                        id: phoneBox
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 10
                        Text {
                            text: qsTr("Phone")
                            font: AppTheme.font(13)
                            color: AppTheme.mutedText
                        }
                        // A failed read says so: it never stands for an account without a phone.
                        Text {
                            objectName: "phoneLine"
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: root.viewModel.loading ? "…"
                                  : root.viewModel.loadFailed
                                    ? qsTr("Couldn't load your account details. Check the network and try again.")
                                    : (root.viewModel.hasPhone ? root.viewModel.maskedPhone
                                                               : qsTr("Link a phone number to this account first."))
                            textFormat: Text.PlainText
                            font: root.viewModel.loadFailed ? AppTheme.font(15, 500) : AppTheme.font(17, 600)
                            color: root.viewModel.loadFailed ? AppTheme.danger : AppTheme.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        AppButton {
                            objectName: "profileRetry"
                            visible: root.viewModel.loadFailed
                            variant: AppTheme.ButtonSecondary
                            dense: true
                            label: qsTr("Retry")
                            onClicked: root.viewModel.reload.trigger()
                        }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: AppTheme.border
                        }
                        Row {
                            spacing: 8
                            AppIcon {
                                name: "lock"
                                color: AppTheme.secondaryText
                                width: 16
                                height: 16
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "passwordStatus"
                                text: !root.viewModel.hasProfile ? "—"
                                      : (root.viewModel.hasPassword ? qsTr("Password set") : qsTr("Password not set"))
                                textFormat: Text.PlainText
                                font: AppTheme.font(14)
                                color: AppTheme.secondaryText
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }

                // Setting or changing the password; only for an account with a phone.
                Column {
                    objectName: "passwordForm"
                    visible: root.viewModel.hasPhone
                    width: parent.width
                    spacing: 8

                    Text {
                        objectName: "passwordFormHeading"
                        text: root.passwordAction
                        textFormat: Text.PlainText
                        font: AppTheme.font(18, 600)
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: qsTr("Send a code to your current linked phone number")
                        font: AppTheme.font(13)
                        color: AppTheme.secondaryText
                    }
                    Item { width: 1; height: 4 }
                    FieldLabel { text: qsTr("Verification code") }
                    Row {
                        width: parent.width
                        spacing: 8
                        AuthTextField {
                            id: codeField
                            objectName: "codeField"
                            width: parent.width - codeButton.width - 8
                            fieldHeight: 48
                            reserveErrorLine: false
                            text: root.viewModel.code
                            placeholder: qsTr("Please enter the verification code")
                            inputMethodHints: Qt.ImhDigitsOnly
                            onEdited: value => root.viewModel.code = value
                        }
                        AppButton {
                            id: codeButton
                            objectName: "codeButton"
                            height: 48
                            variant: AppTheme.ButtonSecondary
                            enabled: root.viewModel.codeButtonEnabled
                            label: root.viewModel.countdown < 1
                                   ? qsTr("Get code")
                                   : qsTr("Resend code in %n second(s)", "", root.viewModel.countdown)
                            onClicked: root.viewModel.requestCode.trigger()
                        }
                    }
                    Item { width: 1; height: 4 }
                    FieldLabel { text: qsTr("New password") }
                    AuthTextField {
                        id: newPassword
                        objectName: "newPasswordField"
                        width: parent.width
                        fieldHeight: 48
                        reserveErrorLine: false
                        text: root.viewModel.newPassword
                        accessibleName: qsTr("New password")
                        secret: !root.viewModel.passwordVisible
                        // Qt 6.4's QML compiler has no bit-or, so qmllint cannot type-check this binding.
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase // qmllint disable compiler
                        onEdited: value => root.viewModel.newPassword = value
                        trailing: [
                            ToolButton {
                                objectName: "passwordVisibility"
                                implicitWidth: 40
                                implicitHeight: 40
                                focusPolicy: Qt.StrongFocus
                                Accessible.name: root.viewModel.passwordVisible ? qsTr("Hide password")
                                                                                : qsTr("Show password")
                                contentItem: Item {
                                    AppIcon {
                                        anchors.centerIn: parent
                                        width: 20
                                        height: 20
                                        color: AppTheme.mutedText
                                        name: root.viewModel.passwordVisible ? "visibility_off" : "visibility"
                                    }
                                }
                                onClicked: root.viewModel.passwordVisible = !root.viewModel.passwordVisible
                                Accessible.onPressAction: root.viewModel.passwordVisible = !root.viewModel.passwordVisible
                            }
                        ]
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: qsTr("At least 8 characters. A longer password is recommended.")
                        font: AppTheme.font(12)
                        color: AppTheme.mutedText
                    }
                    Item { width: 1; height: 4 }
                    FieldLabel { text: qsTr("Confirm new password") }
                    AuthTextField {
                        objectName: "confirmPasswordField"
                        width: parent.width
                        fieldHeight: 48
                        reserveErrorLine: false
                        text: root.viewModel.confirmPassword
                        accessibleName: qsTr("Confirm new password")
                        secret: !root.viewModel.passwordVisible
                        // Qt 6.4's QML compiler has no bit-or, so qmllint cannot type-check this binding.
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase // qmllint disable compiler
                        onEdited: value => root.viewModel.confirmPassword = value
                        onAccepted: if (root.viewModel.saveEnabled) root.viewModel.savePassword.trigger()
                    }
                    Item { width: 1; height: 8 }
                    AppButton {
                        objectName: "saveButton"
                        width: parent.width
                        height: 48
                        enabled: root.viewModel.saveEnabled
                        label: root.viewModel.savePassword.running ? "…" : root.passwordAction
                        onClicked: root.viewModel.savePassword.trigger()
                    }
                }
            }
        }
    }

    CaptchaDialog {
        prompt: root.viewModel.captcha
        compactLayout: root.narrow
    }

    component FieldLabel: Text {
        font: AppTheme.font(14, 500)
        color: AppTheme.secondaryText
    }
}
