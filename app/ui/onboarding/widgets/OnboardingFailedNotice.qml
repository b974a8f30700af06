import QtQuick
import Kestrova

// A failure inside a tab: the title in bold and, when there is one, the reason below it.
OnboardingPaperCard {
    id: root
    property string title
    property string detail

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.detail === "" ? root.title : root.title + " " + root.detail

    Text {
        objectName: "onboarding-failed-title"
        width: parent.width
        text: root.title
        textFormat: Text.PlainText
        font: AppTheme.font(16, 700)
        color: OnboardingStyle.ink
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
    Text {
        objectName: "onboarding-failed-detail"
        visible: root.detail !== ""
        width: parent.width
        text: root.detail
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: OnboardingStyle.body
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
