pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The analysis tab of one resume: one face at a time (loading, setup, progress, failure or
// the report), each scrolling on its own so that it keeps its own position.
Item {
    id: root
    required property ResumeAnalysisWorkspaceModel model
    // The resume screen's compact layout: the report then carries the interview button.
    property bool compact: false
    property bool starting: false
    signal startInterviewRequested()

    objectName: "resumeAnalysisWorkspace"

    AppBusyIndicator {
        objectName: "resume-analysis-loading"
        visible: root.model.face === ResumeAnalysisWorkspaceModel.LoadingFace
        running: visible
        anchors.centerIn: parent
        width: 32
        height: 32
    }

    FaceScroll {
        anchors.fill: parent
        visible: root.model.face === ResumeAnalysisWorkspaceModel.SetupFace
        objectName: "resume-analysis-setup-scroll"
        maxWidth: 760
        ResumeAnalysisSetupView { width: parent.width; model: root.model }
    }
    FaceScroll {
        anchors.fill: parent
        visible: root.model.face === ResumeAnalysisWorkspaceModel.ProgressFace
        objectName: "resume-analysis-progress-scroll"
        maxWidth: 760
        ResumeAnalysisProgressView { width: parent.width; model: root.model }
    }
    FaceScroll {
        anchors.fill: parent
        visible: root.model.face === ResumeAnalysisWorkspaceModel.FailureFace
        objectName: "resume-analysis-failure-scroll"
        maxWidth: 760
        ResumeAnalysisFailureView {
            width: parent.width
            title: root.model.failureTitle
            description: root.model.failureDescription
            retryLabel: root.model.failureRetryLabel
            hasPreviousReport: root.model.hasFailureSecondary
            onRetryClicked: root.model.failureRetry.trigger()
            onPreviousReportClicked: root.model.viewPreviousReport.trigger()
        }
    }
    FaceScroll {
        id: reportScroll
        anchors.fill: parent
        visible: root.model.face === ResumeAnalysisWorkspaceModel.ReportFace
        objectName: "resume-analysis-report-scroll"
        maxWidth: 960
        Column {
            width: parent.width
            spacing: 12
            Notice {
                objectName: "resume-analysis-update-failed-notice"
                visible: root.model.updateFailedNotice
                live: false
                text: qsTr("The latest update did not finish. The previous successful report is shown below.")
            }
            Notice {
                objectName: "resume-analysis-previous-report-notice"
                visible: root.model.previousReportNotice
                live: true
                text: qsTr("A new report is still being generated. The previous report is shown below.")
            }
            ResumeAnalysisReportView {
                id: reportView
                width: parent.width
                content: root.model.report
                compact: root.compact
                updateLabel: root.model.updateActionLabel
                scroller: reportScroll
                onStartInterviewRequested: root.startInterviewRequested()
                onUpdateRequested: root.model.updateReport.trigger()
            }
        }
    }

    // The topic the tab was opened at, once its report shows; two frames later, so the
    // cards have their places.
    readonly property bool showsCurrentReport: root.model.face === ResumeAnalysisWorkspaceModel.ReportFace
                                               && root.model.report.page === "v5"
    onShowsCurrentReportChanged: if (root.showsCurrentReport) firstFrame.restart()
    Component.onCompleted: if (root.showsCurrentReport) firstFrame.restart()
    Timer {
        id: firstFrame
        interval: 16
        onTriggered: secondFrame.start()
    }
    Timer {
        id: secondFrame
        interval: 16
        onTriggered: reportView.openTopic(root.model.takeInitialTopic())
    }

    // A face's own scroll area with its content at most maxWidth wide, centred at the top.
    component FaceScroll: Flickable {
        id: scroll
        property real maxWidth: 760
        default property alias content: box.data
        contentWidth: width
        contentHeight: box.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Item {
            id: box
            x: (scroll.width - width) / 2
            y: 24
            width: Math.min(scroll.width - 32, scroll.maxWidth)
            height: childrenRect.height
        }
    }

    component Notice: Rectangle {
        id: notice
        property string text
        property bool live: false
        readonly property int tone: notice.live ? AppTheme.BadgeSuccess : AppTheme.BadgeWarning
        width: parent ? parent.width : 0
        height: visible ? noticeText.height + 24 : 0
        radius: 10
        color: AppTheme.badgeColors(notice.tone).background
        Accessible.role: Accessible.AlertMessage
        Accessible.name: notice.text
        AppIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: notice.live ? "refresh" : "info"
            color: AppTheme.badgeColors(notice.tone).content
        }
        Text {
            id: noticeText
            x: 40
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 54
            text: notice.text
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: AppTheme.badgeColors(notice.tone).content
            wrapMode: Text.Wrap
        }
    }
}
