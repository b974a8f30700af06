import QtQuick
import Kestrova

// The analysis page in two columns: on the left the title, the switcher, the contents of
// the current tab's report and the bar; on the right the current tab's report in its panel.
// Each tab has its own contents list and panel, so the other keeps its place and highlight.
Item {
    id: root
    required property OnboardingAnalysisModel model
    readonly property bool resumeShown: root.model.currentTab === OnboardingAnalysisModel.ResumeTab
    readonly property bool low: root.height < 600

    Column {
        id: left
        objectName: "onboarding-analysis-left"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: root.low ? 4 : 12
        anchors.bottomMargin: 24
        width: root.width >= 1000 ? 380 : 320
        spacing: root.low ? 14 : 22

        OnboardingAnalysisTitle {
            id: title
            width: parent.width
            maxSize: root.low ? 42 : 50
        }
        OnboardingAnalysisTabs {
            id: switcher
            width: parent.width
            model: root.model
        }
        // The contents of the current tab's report fill the room between switcher and bar.
        Item {
            id: contentsArea
            width: parent.width
            height: Math.max(0, left.height - title.height - switcher.height - bar.height - 3 * left.spacing)
            OnboardingContents {
                anchors.fill: parent
                visible: root.resumeShown
                contents: root.model.resumeContents
                entryHeight: root.low ? 38 : 44
                onPartTapped: (kind, index) => resumePanel.jumpTo(kind, index)
            }
            OnboardingContents {
                anchors.fill: parent
                visible: !root.resumeShown
                contents: root.model.jdContents
                entryHeight: root.low ? 38 : 44
                onPartTapped: (kind, index) => jdPanel.jumpTo(kind, index)
            }
        }
        OnboardingAnalysisBarArea {
            id: bar
            width: parent.width
            height: implicitHeight
            model: root.model
        }
    }

    // The report area: the current tab's panel. A panel measures the report itself while
    // there is one, else the tab's other content.
    Item {
        id: reports
        anchors.left: left.right
        anchors.leftMargin: 48
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        OnboardingReportPanel {
            id: resumePanel
            objectName: "onboarding-analysis-resume-panel"
            anchors.fill: parent
            visible: root.resumeShown
            contents: root.model.resumeContents
            report: resumeTab.reportView ? resumeTab.reportView : resumeTab
            OnboardingAnalysisResumeTab {
                id: resumeTab
                y: 12
                width: resumePanel.width - 12
                model: root.model
                scroller: resumePanel
                embedded: true
                onOpenTopicRequested: topicIndex => resumePanel.jumpTo("topic", topicIndex)
            }
        }
        OnboardingScrollKeeper { view: resumePanel; panel: resumePanel }
        OnboardingScrollKeeper { view: jdPanel; panel: jdPanel }
        OnboardingReportPanel {
            id: jdPanel
            objectName: "onboarding-analysis-jd-panel"
            anchors.fill: parent
            visible: !root.resumeShown
            contents: root.model.jdContents
            report: jdTab.reportView ? jdTab.reportView : jdTab
            OnboardingAnalysisJdTab {
                id: jdTab
                y: 12
                width: jdPanel.width - 12
                model: root.model
                scroller: jdPanel
                embedded: true
                onOpenTopicRequested: topicIndex => jdPanel.jumpTo("topic", topicIndex)
            }
        }
    }
}
