import QtQuick
import Kestrova

// "Skip the onboarding?": Skip confirms; Continue (or a tap outside) keeps it open.
AdaptiveAppDialog {
    id: root
    signal confirmed()

    objectName: "onboardingSkipDialog"
    title: qsTr("Skip the onboarding?")
    showClose: false
    maxWidth: OnboardingStyle.dialogMaxWidth
    actions: [
        AppButton {
            objectName: "onboardingSkipContinue"
            label: qsTr("Continue onboarding")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "onboardingSkipConfirm"
            label: qsTr("Skip")
            dense: true
            onClicked: root.closeWith(true)
        }
    ]
    onFinished: (result) => {
        if (result === true)
            root.confirmed()
    }

    Text {
        width: parent.width
        text: qsTr("This guide won't show again. You can import a resume or start an interview from the home page at any time.")
        font: AppTheme.font(15)
        color: OnboardingStyle.body
        wrapMode: Text.Wrap
    }
}
