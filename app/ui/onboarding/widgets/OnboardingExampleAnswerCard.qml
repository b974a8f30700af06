import QtQuick
import Kestrova

// The dark card with an interviewer's question and the start of an answer in the user's own
// words; the answer sits at the bottom left, scaled down to the space left, with a large
// opening quotation mark when showQuote is set.
OnboardingDarkCard {
    id: root
    property bool showQuote: true

    objectName: "onboardingExampleCard"
    insets: Math.max(24, Math.min(40, width / 14))
    readonly property real answerSize: Math.max(22, Math.min(40, width / 15))

    Column {
        id: header
        width: parent.width
        spacing: 10
        OnboardingCardLabel {
            text: qsTr("The interviewer asks")
        }
        Text {
            width: parent.width
            text: qsTr("Tell me about your most challenging project")
            font: AppTheme.serifFont(22, 600)
            color: OnboardingStyle.paper
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: space
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column {
            id: answer
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: space.width
            transformOrigin: Item.BottomLeft
            scale: height > 0 ? Math.min(1, space.height / height) : 1
            spacing: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("I led the order system rewrite, and peak orders went from 2k a second to 12k...")

            Text {
                visible: root.showQuote
                x: -root.answerSize * 1.1 // the serif glyph sits well right of its origin
                text: "\u201C"
                font: AppTheme.serifFont(root.answerSize * 2.6, 700)
                color: OnboardingStyle.accent
                height: root.answerSize * 1.9
                Accessible.ignored: true
            }
            OnboardingMarkedText {
                objectName: "onboardingExampleAnswer"
                width: parent.width
                texts: [qsTr("I led the "), qsTr("order system rewrite"), qsTr(",\npeak orders went from "),
                    qsTr("2k a second |to 12k"), qsTr("...")]
                marked: [false, true, false, true, false]
                font: AppTheme.font(root.answerSize, 500)
                color: OnboardingStyle.paper
                marker: OnboardingMarkedText.OnCard
                Accessible.ignored: true
            }
        }
    }
}
