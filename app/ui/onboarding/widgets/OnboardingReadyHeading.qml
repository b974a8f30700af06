import QtQuick
import Kestrova

// The ready page's title and the job line below it.
Column {
    id: root
    required property string jobLine
    spacing: 16
    OnboardingTitle {
        width: parent.width
        lead: qsTr("Your interviewer is ")
        texts: [qsTr("ready")]
        marked: [true]
        size: 54
    }
    Text {
        objectName: "onboardingReadyJob"
        width: parent.width
        text: root.jobLine
        textFormat: Text.PlainText
        font: AppTheme.font(16)
        color: OnboardingStyle.body
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
