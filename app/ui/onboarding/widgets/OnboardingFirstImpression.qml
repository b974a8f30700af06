pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The analysis page's own top of the resume report, in place of the report's summary card:
// the interviewer's first impression on a dark card, then the questions most likely to come
// first; a tapped question says its position (questionTapped) and the report opens its topic.
// The report loads it from this file:
//   ResumeAnalysisReportView { summarySource: Qt.resolvedUrl("OnboardingFirstImpression.qml") }
// With neither an impression nor questions it takes no room.
ResumeAnalysisSummarySlot {
    id: root
    objectName: "onboarding-resume-impression"
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 0

        OnboardingDarkCard {
            id: card
            visible: root.impression !== ""
            width: parent.width
            insets: 28
            height: visible ? cardText.implicitHeight + 2 * insets : 0
            Column {
                id: cardText
                width: parent.width
                spacing: 12
                OnboardingCardLabel {
                    text: qsTr("The interviewer's first impression of your resume")
                }
                Text {
                    objectName: "onboarding-resume-impression-text"
                    width: parent.width
                    text: root.impression
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.serifFont(22, 500)
                    lineHeight: 1.2
                    color: OnboardingStyle.paper
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item { width: 1; height: 32; visible: card.visible && questionsBlock.visible }
        Column {
            id: questionsBlock
            visible: questionRows.count > 0
            width: parent.width
            Text {
                objectName: "onboarding-first-questions-title"
                width: parent.width
                bottomPadding: 8
                text: questionRows.count === 1 ? qsTr("The question most likely asked first")
                                            : qsTr("The %1 questions most likely asked first").arg(questionRows.count)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(20, 700)
                color: OnboardingStyle.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                id: questionRows
                model: root.questions
                delegate: AbstractButton {
                    id: row
                    required property int index
                    required property string modelData
                    objectName: "onboarding-first-question-" + row.index
                    width: questionsBlock.width
                    implicitHeight: implicitContentHeight
                    padding: 0
                    text: row.modelData
                    Accessible.role: Accessible.Button
                    Accessible.name: row.modelData
                    onClicked: root.questionTapped(row.index)
                    background: Item {
                        Rectangle {
                            visible: row.index > 0
                            width: parent.width
                            height: 1
                            color: OnboardingStyle.hairline
                        }
                    }
                    contentItem: Row {
                        topPadding: 14
                        bottomPadding: 14
                        Text {
                            width: 32
                            text: String(row.index + 1)
                            textFormat: Text.PlainText
                            font: AppTheme.serifFont(20, 700)
                            color: OnboardingStyle.accent
                        }
                        Text {
                            width: questionsBlock.width - 32
                            text: row.modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.font(16, 500)
                            color: row.hovered ? OnboardingStyle.brand : OnboardingStyle.ink
                        }
                    }
                }
            }
        }
    }
}
