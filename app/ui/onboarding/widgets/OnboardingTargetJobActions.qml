import QtQuick
import Kestrova

// The target job page's action block: the free line, the JD problem, "Start preparing".
Column {
    id: root
    objectName: "onboardingTargetJobActions"
    required property OnboardingTargetJobModel model
    property bool showFreeLine: true
    signal submitRequested()

    spacing: 14
    OnboardingFreeLine {
        visible: root.showFreeLine
        width: parent.width
        lead: qsTr("Paste the JD and get ")
        highlight: qsTr("a free analysis")
        tail: qsTr(" of what this job tests")
    }
    Text {
        objectName: "onboardingJdError"
        visible: root.model.jdError !== ""
        width: parent.width
        text: root.model.jdError
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: OnboardingStyle.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    OnboardingPrimaryButton {
        objectName: "onboardingJdSubmit"
        width: parent.width
        label: qsTr("Start preparing")
        enabled: root.model.canSubmit
        loading: root.model.submit.running
        onTriggered: root.submitRequested()
    }
}
