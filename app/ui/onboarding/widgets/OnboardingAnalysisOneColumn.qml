import QtQuick
import Kestrova

// The analysis page in one column: the two tabs stacked, only the current one shown and each
// keeping its own scroll position; the switcher pinned to the top once the title has
// scrolled away; the bar below.
Item {
    id: root
    required property OnboardingAnalysisModel model
    readonly property bool resumeShown: root.model.currentTab === OnboardingAnalysisModel.ResumeTab
    // Where the shown tab has scrolled its switcher's place to, and whether it has passed the top.
    readonly property real switcherOffset: root.resumeShown ? resumeScroll.switcherY - resumeScroll.contentY
                                                            : jdScroll.switcherY - jdScroll.contentY

    Item {
        id: tabs
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: 12

        OnboardingAnalysisTabScroll {
            id: resumeScroll
            objectName: "onboarding-analysis-resume-scroll"
            anchors.fill: parent
            visible: root.resumeShown
            switcherHeight: switcher.height
            OnboardingAnalysisResumeTab {
                width: parent.width
                model: root.model
                scroller: resumeScroll
            }
        }
        OnboardingAnalysisTabScroll {
            id: jdScroll
            objectName: "onboarding-analysis-jd-scroll"
            anchors.fill: parent
            visible: !root.resumeShown
            switcherHeight: switcher.height
            OnboardingAnalysisJdTab {
                width: parent.width
                model: root.model
                scroller: jdScroll
            }
        }
        OnboardingScrollKeeper { view: resumeScroll }
        OnboardingScrollKeeper { view: jdScroll }
        OnboardingAnalysisTabs {
            id: switcher
            objectName: "onboarding-analysis-switcher"
            width: parent.width
            inset: 16
            y: Math.max(0, root.switcherOffset)
            pinned: root.switcherOffset < 0
            model: root.model
        }
    }
    OnboardingAnalysisBarArea {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        height: implicitHeight
        model: root.model
    }
}
