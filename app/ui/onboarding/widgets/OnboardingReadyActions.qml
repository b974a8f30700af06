import QtQuick
import QtQuick.Controls
import Kestrova

// The ready page's action block: the problem of the last start (with the way to the
// microphone settings when it was refused), the start button and its caption.
Column {
    id: root
    required property OnboardingReadyModel model
    spacing: 14

    Text {
        objectName: "onboardingReadyProblem"
        visible: root.model.problem !== ""
        width: parent.width
        text: root.model.problem
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: OnboardingStyle.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    AbstractButton {
        id: settings
        objectName: "onboardingReadySettings"
        visible: root.model.offersSettings
        anchors.horizontalCenter: parent.horizontalCenter
        leftPadding: 12
        rightPadding: 12
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 36
        text: qsTr("Open settings")
        Accessible.name: text
        focusPolicy: Qt.StrongFocus
        onClicked: root.model.openSettings()
        contentItem: Text {
            text: settings.text
            textFormat: Text.PlainText
            font: AppTheme.font(15, 600)
            color: OnboardingStyle.brand
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: OnboardingStyle.brand
            opacity: settings.pressed ? 0.14 : (settings.hovered ? 0.07 : 0)
            border.width: settings.visualFocus ? 2 : 0
            border.color: OnboardingStyle.accent
        }
    }
    OnboardingPrimaryButton {
        objectName: "onboardingReadyStart"
        width: parent.width
        label: root.model.startLabel
        iconName: "mic"
        loading: root.model.loading
        onTriggered: root.model.start.trigger()
    }
    OnboardingCaption {
        width: parent.width
        text: qsTr("Microphone access is asked for once you press start · headphones work best")
    }
}
