pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The sign-in page: SMS code, e-mail code or phone and password. Narrow windows show it
// under an app bar and open the code entry page once a code is sent; wider ones show the
// card alone and take the code on this page.
Rectangle {
    id: root
    objectName: "loginScreen"
    required property LoginViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool compact: AppLayout.sizeForWidth(width) === AppLayout.Compact
    readonly property int mode: viewModel.loginMode
    readonly property bool wideCodeStep: !compact && viewModel.codeStep
    color: AppTheme.pageBackground

    // The first field takes the keyboard focus when the page opens.
    function focusFirstField(): void {
        if (root.mode === LoginViewModel.Email)
            emailField.field.forceActiveFocus()
        else
            phoneField.field.forceActiveFocus()
    }
    Component.onCompleted: root.focusFirstField()
    StackView.onActivated: root.focusFirstField()

    Binding {
        target: root.viewModel
        property: "compact"
        value: root.compact
    }

    Connections {
        target: root.viewModel
        function onGoRequested(location: string) {
            root.router.go(location)
        }
        function onPushRequested(location: string, extra: var) {
            root.router.push(location, extra)
        }
        function onFocusRequested(field: int) {
            if (field === LoginViewModel.PhoneField)
                phoneField.field.forceActiveFocus()
            else if (field === LoginViewModel.EmailField)
                emailField.field.forceActiveFocus()
            else if (field === LoginViewModel.CodeField)
                codeField.field.forceActiveFocus()
            else
                passwordField.field.forceActiveFocus()
        }
    }

    GlobalAppBar {
        id: bar
        objectName: "loginAppBar"
        visible: root.compact
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Login")
        showBack: root.router.canPop
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, panel.height + 2 * panel.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        AuthPanel {
            id: panel
            objectName: "authPanel"
            readonly property real margin: root.compact ? 16 : 32
            narrow: root.width < 700
            width: Math.min(480, scroller.width - 2 * margin)
            height: implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(margin, (scroller.height - height) / 2)

            Column {
                width: parent.width
                spacing: 20

                LoginModeSwitch {
                    width: parent.width
                    currentMode: root.mode
                    onSelected: mode => root.viewModel.selectLoginMode(mode)
                }

                Column {
                    id: form
                    width: parent.width
                    spacing: 8

                    // The header line of the identifier: its label and, in the wide code step,
                    // the link back to it.
                    Item {
                        width: parent.width
                        height: 32
                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.mode === LoginViewModel.Email ? qsTr("Email") : qsTr("Phone")
                            font: AppTheme.font(14, 500)
                            color: AppTheme.secondaryText
                        }
                        LinkButton {
                            objectName: "changeIdentifier"
                            visible: root.wideCodeStep
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            label: root.mode === LoginViewModel.Email ? qsTr("Change email") : qsTr("Change phone")
                            onClicked: root.viewModel.returnToExpandedIdentifier()
                        }
                    }

                    // Phone: the SMS and password modes share this row and its number.
                    Row {
                        visible: root.mode !== LoginViewModel.Email
                        width: parent.width
                        spacing: 8
                        CountryCodeButton {
                            objectName: "countryCodeButton"
                            dialCode: root.viewModel.dialCode
                            dimmed: root.wideCodeStep && root.mode === LoginViewModel.Sms
                            onClicked: root.viewModel.countryButtonPressed()
                        }
                        AuthTextField {
                            id: phoneField
                            objectName: "phoneField"
                            width: parent.width - 104
                            text: root.viewModel.phone
                            placeholder: qsTr("Please enter your phone number")
                            errorText: qsTr("Please enter a valid phone number")
                            showError: root.viewModel.showPhoneError
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            readOnly: root.wideCodeStep && root.mode === LoginViewModel.Sms
                            dimmed: readOnly
                            onEdited: text => root.viewModel.phone = text
                            onAccepted: {
                                if (root.mode === LoginViewModel.Password)
                                    passwordField.field.forceActiveFocus()
                                else if (root.wideCodeStep)
                                    codeField.field.forceActiveFocus()
                                else
                                    root.viewModel.requestCode.trigger()
                            }
                        }
                    }

                    AuthTextField {
                        id: emailField
                        objectName: "emailField"
                        visible: root.mode === LoginViewModel.Email
                        width: parent.width
                        text: root.viewModel.email
                        placeholder: qsTr("Enter your email")
                        errorText: qsTr("Enter a valid email address")
                        showError: root.viewModel.showEmailError
                        // Qt 6.4's QML compiler has no bit-or, so qmllint cannot type-check this binding.
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase // qmllint disable compiler
                        readOnly: root.wideCodeStep
                        dimmed: readOnly
                        onEdited: text => root.viewModel.email = text
                        onAccepted: root.wideCodeStep ? codeField.field.forceActiveFocus() : root.viewModel.requestCode.trigger()
                    }

                    Row {
                        objectName: "emailNotice"
                        visible: root.mode === LoginViewModel.Email && !root.wideCodeStep
                        width: parent.width
                        spacing: 8
                        AppIcon {
                            name: "info"
                            color: AppTheme.accent
                            width: 16
                            height: 16
                            y: 2
                        }
                        Text {
                            width: parent.width - 24
                            text: qsTr("If you registered with a phone number, sign in with your phone first and link your email in Account & security. Otherwise, a new account will be created.")
                            font: AppTheme.font(13)
                            lineHeight: 1.3
                            color: AppTheme.secondaryText
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    // Password mode.
                    Text {
                        visible: root.mode === LoginViewModel.Password
                        text: qsTr("Password")
                        font: AppTheme.font(14, 500)
                        color: AppTheme.secondaryText
                    }
                    AuthTextField {
                        id: passwordField
                        objectName: "passwordField"
                        visible: root.mode === LoginViewModel.Password
                        width: parent.width
                        reserveErrorLine: false
                        text: root.viewModel.password
                        placeholder: qsTr("Enter password")
                        secret: !root.viewModel.passwordVisible
                        // Qt 6.4's QML compiler has no bit-or, so qmllint cannot type-check this binding.
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase // qmllint disable compiler
                        onEdited: text => root.viewModel.password = text
                        onAccepted: root.viewModel.passwordLogin.trigger()
                        trailing: [
                            ToolButton {
                                objectName: "passwordVisibility"
                                implicitWidth: 40
                                implicitHeight: 40
                                focusPolicy: Qt.StrongFocus
                                Accessible.name: root.viewModel.passwordVisible ? qsTr("Hide password") : qsTr("Show password")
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
                                Accessible.onPressAction: if (enabled) root.viewModel.passwordVisible = !root.viewModel.passwordVisible
                            }
                        ]
                    }
                    Item {
                        visible: root.mode === LoginViewModel.Password
                        width: parent.width
                        height: forgot.height
                        LinkButton {
                            id: forgot
                            objectName: "forgotPassword"
                            anchors.right: parent.right
                            label: qsTr("Forgot password?")
                            onClicked: root.viewModel.forgotPassword()
                        }
                    }

                    // What follows the identifier: the agreement and the button, or the code step.
                    Item {
                        width: parent.width
                        height: root.wideCodeStep ? codeStep.height : requestActions.height
                        Behavior on height { NumberAnimation { duration: 200 } }

                        Column {
                            id: requestActions
                            width: parent.width
                            spacing: 16
                            opacity: root.wideCodeStep ? 0 : 1
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }

                            AgreementInline {
                                width: parent.width
                                checked: root.viewModel.agreementChecked
                                showError: root.viewModel.showAgreementError
                                onToggled: checked => root.viewModel.agreementChecked = checked
                                onTermsRequested: root.router.showWebPage(qsTr("Terms of Use"), root.viewModel.termsUrl)
                                onPrivacyRequested: root.router.showWebPage(qsTr("Privacy Policy"), root.viewModel.privacyUrl)
                            }
                            Item {
                                width: parent.width
                                height: submit.height
                                AppButton {
                                    id: submit
                                    objectName: "submitButton"
                                    readonly property bool passwordMode: root.mode === LoginViewModel.Password
                                    // Narrow forms and the password form take the whole width.
                                    readonly property bool wide: root.compact || passwordMode
                                    anchors.right: parent.right
                                    width: wide ? parent.width : 132
                                    height: wide ? 52 : 44
                                    label: passwordMode ? qsTr("Login") : qsTr("Get code")
                                    enabled: passwordMode ? root.viewModel.passwordLoginEnabled
                                                          : root.viewModel.codeRequestEnabled
                                    loading: passwordMode ? root.viewModel.passwordLogin.running
                                                          : root.viewModel.requestCode.running
                                    onClicked: {
                                        if (passwordMode)
                                            root.viewModel.passwordLogin.trigger()
                                        else
                                            root.viewModel.requestCode.trigger()
                                    }
                                }
                            }
                        }

                        Column {
                            id: codeStep
                            objectName: "codeStep"
                            width: parent.width
                            spacing: 8
                            opacity: root.wideCodeStep ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }

                            Item {
                                width: parent.width
                                height: 32
                                Text {
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Verification code")
                                    font: AppTheme.font(14, 500)
                                    color: AppTheme.secondaryText
                                }
                                LinkButton {
                                    id: expandedResend
                                    objectName: "resendButton"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    enabled: root.viewModel.resendEnabled
                                    label: root.viewModel.resendSeconds === 0
                                           ? qsTr("Resend")
                                           : qsTr("Resend code in %n second(s)", "", root.viewModel.resendSeconds)
                                    // The countdown changes the text each second; the name stays, the wait is described.
                                    accessibleName: qsTr("Resend")
                                    accessibleDescription: root.viewModel.resendSeconds === 0 ? "" : expandedResend.label
                                    onClicked: root.viewModel.resendCode.trigger()
                                }
                            }
                            Row {
                                width: parent.width
                                spacing: 8
                                AuthTextField {
                                    id: codeField
                                    objectName: "codeField"
                                    width: parent.width - 104
                                    fieldHeight: 44
                                    reserveErrorLine: false
                                    text: root.viewModel.code
                                    placeholder: qsTr("Please enter the verification code")
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    onEdited: text => root.viewModel.code = text
                                    onAccepted: if (root.viewModel.codeLoginEnabled) root.viewModel.codeLogin.trigger()
                                }
                                AppButton {
                                    objectName: "codeLoginButton"
                                    width: 96
                                    height: 44
                                    label: qsTr("Login")
                                    enabled: root.viewModel.codeLoginEnabled
                                    loading: root.viewModel.codeLogin.running
                                    onClicked: root.viewModel.codeLogin.trigger()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    CaptchaDialog {
        prompt: root.viewModel.captcha
        compactLayout: root.compact
    }

    CountryCodePicker {
        parent: Overlay.overlay
        picker: root.viewModel.countryPicker
        selectedIsoCode: root.viewModel.countryIsoCode
        compactLayout: root.compact
        onChosen: row => root.viewModel.chooseCountry(row)
        onDismissed: root.viewModel.closeCountrySelector()
    }
}
