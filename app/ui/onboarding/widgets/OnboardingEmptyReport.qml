import QtQuick
import Kestrova

// A finished analysis whose report did not come with it.
OnboardingPaperCard {
    Text {
        objectName: "onboarding-empty-report"
        width: parent.width
        text: qsTr("The analysis is done, but the report can't be opened right now")
        font: AppTheme.font(15)
        color: OnboardingStyle.body
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
