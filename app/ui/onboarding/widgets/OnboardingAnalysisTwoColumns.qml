import QtQuick
import QtQuick.Controls
import Kestrova

// The analysis page in two columns: on the left the title, the switcher, the contents of
// the current tab's report and the bar; on the right the current tab's report, each tab in
// its own panel so that the other keeps its scroll position.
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
        // Slot for the contents list (OnboardingContents.qml).
        Item {
            id: contentsArea
            objectName: "onboarding-analysis-contents-area"
            width: parent.width
            height: Math.max(0, left.height - title.height - switcher.height - bar.height - 3 * left.spacing)
        }
        OnboardingAnalysisBarArea {
            id: bar
            width: parent.width
            height: implicitHeight
            model: root.model
        }
    }

    // The report area: one panel per tab, only the current one shown. Slot for the report
    // panels (OnboardingReportPanel.qml) holding the reports laid out by part.
    Item {
        id: reports
        anchors.left: left.right
        anchors.leftMargin: 48
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Flickable {
            id: resumePanel
            objectName: "onboarding-analysis-resume-panel"
            anchors.fill: parent
            visible: root.resumeShown
            contentWidth: width
            contentHeight: resumeTab.implicitHeight + 36
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            OnboardingAnalysisResumeTab {
                id: resumeTab
                y: 12
                width: resumePanel.width - 12
                model: root.model
                scroller: resumePanel
            }
        }
        Flickable {
            id: jdPanel
            objectName: "onboarding-analysis-jd-panel"
            anchors.fill: parent
            visible: !root.resumeShown
            contentWidth: width
            contentHeight: jdTab.implicitHeight + 36
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            OnboardingAnalysisJdTab {
                id: jdTab
                y: 12
                width: jdPanel.width - 12
                model: root.model
                scroller: jdPanel
            }
        }
    }
}
