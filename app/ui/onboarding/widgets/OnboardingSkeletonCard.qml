pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// A running analysis: its message over three placeholder groups standing for the report's
// sections, each a taller bar over two lower ones.
OnboardingPaperCard {
    id: root
    property string message
    spacing: 18

    Text {
        objectName: "onboarding-skeleton-message"
        width: parent.width
        text: root.message
        textFormat: Text.PlainText
        font: AppTheme.font(15)
        color: OnboardingStyle.body
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: ListModel {
            ListElement { first: 0.45; second: 0.97; third: 0.84 }
            ListElement { first: 0.58; second: 0.94; third: 0.71 }
            ListElement { first: 0.39; second: 0.9; third: 0.62 }
        }
        delegate: Column {
            id: group
            required property real first
            required property real second
            required property real third
            width: root.width - 2 * root.insets
            spacing: 8
            Accessible.ignored: true
            Rectangle { width: group.width * group.first; height: 16; radius: 5; color: OnboardingStyle.hairline }
            Rectangle { width: group.width * group.second; height: 10; radius: 4; color: OnboardingStyle.hairline }
            Rectangle { width: group.width * group.third; height: 10; radius: 4; color: OnboardingStyle.hairline }
        }
    }
}
