pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The JD tab's content: the report, the empty notice, the failure or the waiting card.
Column {
    id: root
    required property OnboardingAnalysisModel model
    // The view the report scrolls to open a topic.
    property Flickable scroller: null
    // In a report panel: the report laid out by part, its topics opened by the page.
    property bool embedded: false
    signal openTopicRequested(int topicIndex)
    readonly property string face: root.model.jdFace
    readonly property Item reportView: report.count > 0 ? report.itemAt(0) : null

    // The report is made only while it shows.
    Repeater {
        id: report
        model: root.face === "report" ? 1 : 0
        delegate: JdAnalysisReportView {
            width: root.width
            content: root.model.jdReport
            canUseForInterview: false
            showDisclaimer: false
            scroller: root.scroller
            embedded: root.embedded
            hostOpensTopics: root.embedded
            onOpenTopicRequested: topicIndex => root.openTopicRequested(topicIndex)
        }
    }
    OnboardingEmptyReport {
        visible: root.face === "empty"
        width: root.width
    }
    OnboardingFailedNotice {
        objectName: "onboarding-jd-failed"
        visible: root.face === "failed"
        width: root.width
        title: qsTr("Job analysis failed")
        detail: root.model.jdFailedDetail
    }
    OnboardingSkeletonCard {
        objectName: "onboarding-jd-waiting"
        visible: root.face === "running"
        width: root.width
        message: qsTr("Working out what this job tests most, about 1 more min")
    }
}
