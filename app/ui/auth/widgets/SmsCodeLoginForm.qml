import QtQuick
import Kestrova

// The code entry form: the six boxes, resend with its countdown, the way back to the
// phone number or address, and the Login button.
Column {
    id: root
    required property LoginCodeViewModel viewModel
    property bool fillWidth: false
    signal returnRequested()
    readonly property alias boxes: codeBoxes

    spacing: 12

    Text {
        text: qsTr("Verification code")
        font: AppTheme.font(14, 500)
        color: AppTheme.secondaryText
    }
    SmsCodeInputBoxes {
        id: codeBoxes
        objectName: "codeBoxes"
        width: root.fillWidth ? root.width : implicitWidth
        fillWidth: root.fillWidth
        code: root.viewModel.code
        onEdited: text => root.viewModel.code = text
    }
    Item {
        width: root.width
        height: Math.max(resend.height, change.height)
        LinkButton {
            id: resend
            objectName: "resendButton"
            anchors.left: parent.left
            width: Math.min(implicitWidth, parent.width - change.width - 8)
            enabled: root.viewModel.resendEnabled
            label: root.viewModel.resendSeconds === 0
                   ? qsTr("Resend")
                   : qsTr("Resend code in %n second(s)", "", root.viewModel.resendSeconds)
            // The countdown changes the text each second; the name stays, the wait is described.
            accessibleName: qsTr("Resend")
            accessibleDescription: root.viewModel.resendSeconds === 0 ? "" : resend.label
            onClicked: root.viewModel.resend.trigger()
        }
        LinkButton {
            id: change
            objectName: "changeIdentifier"
            anchors.right: parent.right
            label: root.viewModel.emailMode ? qsTr("Change email") : qsTr("Change phone")
            onClicked: root.returnRequested()
        }
    }
    AppButton {
        objectName: "loginButton"
        width: root.width
        height: 52
        label: qsTr("Login")
        enabled: root.viewModel.loginEnabled
        loading: root.viewModel.login.running
        onClicked: root.viewModel.login.trigger()
    }
}
