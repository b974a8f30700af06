pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The questions an interviewer will most likely ask in the coming interview, from the
// analysis of the chosen job description or resume; beside the next-interview card on wide
// homes, below it on narrow ones.
Column {
    id: root
    required property LikelyQuestionsViewModel viewModel
    property bool besideCard: false
    // Question texts that already have an answer in the knowledge base.
    property list<string> savedAnswers
    signal openQuestion(int topicIndex, string text)
    signal openFullAnalysis()
    signal importResume()
    signal analyzeResume()
    signal addJob()
    signal writeAnswer(int topicIndex, string text)

    readonly property int status: root.viewModel.status
    readonly property bool fromJob: root.viewModel.source === LikelyQuestionsViewModel.Job
    readonly property bool readyWithQuestions: root.status === LikelyQuestionsViewModel.Ready
                                               && root.viewModel.questions.count > 0

    spacing: 12

    Text {
        objectName: "likelyTitle"
        width: parent.width
        text: qsTr("Likely questions in this interview")
        font: AppTheme.font(root.besideCard ? 16 : 18, 700)
        color: AppTheme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        objectName: "likelySource"
        visible: root.status === LikelyQuestionsViewModel.Analyzing || root.readyWithQuestions
        width: parent.width
        wrapMode: Text.Wrap
        text: root.fromJob
              ? (root.besideCard ? qsTr("From the analysis of the job on the left; it follows when you change the job.")
                                 : qsTr("From the analysis of the job above; it follows when you change the job."))
              : (root.besideCard ? qsTr("From the analysis of the resume on the left; it follows when you change the resume.")
                                 : qsTr("From the analysis of the resume above; it follows when you change the resume."))
        textFormat: Text.PlainText
        font: AppTheme.font(13)
        color: AppTheme.secondaryText
    }

    Row {
        visible: root.status === LikelyQuestionsViewModel.Analyzing
        spacing: 8
        AppBusyIndicator {
            width: 18
            height: 18
            running: parent.visible
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "likelyAnalyzing"
            anchors.verticalCenter: parent.verticalCenter
            text: root.fromJob ? qsTr("Analyzing this job; the questions appear here when it is done.")
                               : qsTr("Analyzing this resume; the questions appear here when it is done.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
    }

    // Placeholder blocks while loading; nothing for assistive technology.
    Column {
        objectName: "likelySkeleton"
        visible: root.status === LikelyQuestionsViewModel.Loading || root.status === LikelyQuestionsViewModel.Analyzing
        width: parent.width
        spacing: 12
        Accessible.ignored: true
        Repeater {
            model: 3
            delegate: Column {
                width: root.width
                spacing: 8
                Repeater {
                    model: [0.2, 1.0, 0.5]
                    delegate: Rectangle {
                        required property real modelData
                        width: root.width * modelData
                        height: 10
                        radius: 5
                        color: AppTheme.border
                    }
                }
                Rectangle { width: root.width; height: 1; color: AppTheme.border; opacity: 0.6 }
            }
            }
    }

    // The states without questions: a line and what to do about it.
    Text {
        objectName: "likelyMessage"
        visible: text !== ""
        width: parent.width
        wrapMode: Text.Wrap
        text: {
            switch (root.status) {
            case LikelyQuestionsViewModel.NoMaterials:
                return qsTr("Import a resume and the questions an interviewer is most likely to ask you appear here.")
            case LikelyQuestionsViewModel.ResumeNotAnalyzed:
                return qsTr("Analyze this resume and the questions an interviewer is most likely to ask you appear here.")
            case LikelyQuestionsViewModel.AnalysisFailed:
                return root.fromJob
                        ? qsTr("The analysis of this job failed. Add it again; once it is analyzed, the likely questions appear here.")
                        : qsTr("The analysis of this resume failed. Analyze it again and the likely questions appear here.")
            case LikelyQuestionsViewModel.LoadFailed:
                return qsTr("Could not read the analysis. Check the network and try again.")
            case LikelyQuestionsViewModel.JobOldReport:
                return qsTr("This job's analysis is of an older version and has no predicted questions. Add the job again to see the likely questions.")
            case LikelyQuestionsViewModel.Ready:
                return root.readyWithQuestions ? "" : qsTr("This analysis lists no questions.")
            default:
                return ""
            }
        }
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
    }
    AppButton {
        id: action
        objectName: "likelyAction"
        // What the button does: "import", "analyze", "reanalyze", "job", "retry", "full", or
        // nothing (hidden).
        readonly property string kind: {
            switch (root.status) {
            case LikelyQuestionsViewModel.NoMaterials:
                return "import"
            case LikelyQuestionsViewModel.ResumeNotAnalyzed:
                return "analyze"
            case LikelyQuestionsViewModel.AnalysisFailed:
                return root.fromJob ? "job" : "reanalyze"
            case LikelyQuestionsViewModel.LoadFailed:
                return "retry"
            case LikelyQuestionsViewModel.JobOldReport:
                return "job"
            case LikelyQuestionsViewModel.Ready:
                return root.readyWithQuestions ? "" : "full"
            default:
                return ""
            }
        }
        visible: kind !== ""
        label: {
            switch (action.kind) {
            case "import": return qsTr("Import resume")
            case "analyze": return qsTr("Analyze resume")
            case "reanalyze": return qsTr("Analyze again")
            case "job": return qsTr("Add the job again")
            case "retry": return qsTr("Retry")
            case "full": return qsTr("See the full analysis")
            default: return ""
            }
        }
        iconName: {
            switch (action.kind) {
            case "import": return "upload"
            case "analyze": return "sparkle"
            case "reanalyze": return "refresh"
            case "job": return "add"
            case "retry": return "refresh"
            case "full": return "open_in_new"
            default: return ""
            }
        }
        variant: AppTheme.ButtonSecondary
        dense: true
        onClicked: {
            switch (action.kind) {
            case "import": root.importResume(); break
            case "analyze":
            case "reanalyze": root.analyzeResume(); break
            case "job": root.addJob(); break
            case "retry": root.viewModel.retry(); break
            case "full": root.openFullAnalysis(); break
            }
        }
    }

    // The questions.
    Text {
        visible: root.readyWithQuestions
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Write your answer and it goes into the knowledge base; in the interview the AI answers your way.")
        font: AppTheme.font(13)
        color: AppTheme.mutedText
    }
    Repeater {
        // Only a ready analysis has questions.
        model: root.viewModel.questions
        delegate: Column {
            id: tile
            required property int topicIndex
            required property string topicTitle
            required property string text
            required property int index
            readonly property bool saved: root.savedAnswers.indexOf(tile.text) >= 0
            objectName: "likelyQuestion" + index
            width: root.width
            spacing: 6
            AbstractButton {
                objectName: "likelyQuestionOpen"
                width: parent.width
                height: texts.implicitHeight + 8
                text: tile.text
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.openQuestion(tile.topicIndex, tile.text)
                onClicked: root.openQuestion(tile.topicIndex, tile.text)
                Column {
                    id: texts
                    width: parent.width - 28
                    spacing: 2
                    Text {
                        visible: tile.topicTitle.trim() !== ""
                        width: parent.width
                        text: tile.topicTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppTheme.font(12, 500)
                        color: AppTheme.mutedText
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: tile.text
                        textFormat: Text.PlainText
                        font: AppTheme.font(15, 500)
                        color: AppTheme.ink
                    }
                }
                AppIcon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "chevron_right"
                    color: AppTheme.mutedText
                }
            }
            Row {
                visible: tile.saved
                spacing: 4
                AppIcon { width: 14; height: 14; name: "check"; color: AppTheme.accent; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: qsTr("My answer is in the knowledge base")
                    font: AppTheme.font(12)
                    color: AppTheme.secondaryText
                }
            }
            AbstractButton {
                objectName: "likelyWriteAnswer"
                visible: !tile.saved
                width: writeRow.implicitWidth
                height: writeRow.implicitHeight
                text: qsTr("Write my answer")
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.writeAnswer(tile.topicIndex, tile.text)
                onClicked: root.writeAnswer(tile.topicIndex, tile.text)
                Row {
                    id: writeRow
                    spacing: 4
                    AppIcon { width: 14; height: 14; name: "edit"; color: AppTheme.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Write my answer")
                        font: AppTheme.font(12, 600)
                        color: AppTheme.accent
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
        }
    }
    AppLink {
        id: fullAnalysis
        objectName: "likelyFullAnalysis"
        visible: root.readyWithQuestions
        width: fullRow.implicitWidth
        height: fullRow.implicitHeight
        label: qsTr("See the full analysis · %n question(s) in all", "", root.viewModel.total)
        onClicked: root.openFullAnalysis()
        Rectangle {
            visible: fullAnalysis.visualFocus
            anchors.fill: parent
            anchors.margins: -2
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: AppTheme.accent
        }
        Row {
            id: fullRow
            spacing: 4
            Text {
                text: qsTr("See the full analysis · %n question(s) in all", "", root.viewModel.total)
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: AppTheme.accent
            }
            AppIcon { width: 14; height: 14; name: "arrow_forward"; color: AppTheme.accent; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
