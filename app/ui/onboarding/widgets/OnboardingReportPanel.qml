pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The scroll panel of one analysis report in the two-column layout, kept in step with its
// contents list both ways: jumpTo() scrolls a part's section to 6 px below the top (and moves
// the highlight at once), and scrolling moves the highlight to the part being read.
//   OnboardingReportPanel {
//       id: jdPanel
//       contents: jdContents                   // the tab's OnboardingContentsModel
//       report: jdReport                       // the report view below
//       JdAnalysisReportView {                 // or ResumeAnalysisReportView
//           id: jdReport
//           width: jdPanel.width
//           embedded: true
//           hostOpensTopics: true
//           scroller: jdPanel
//           onOpenTopicRequested: topicIndex => jdPanel.jumpTo("topic", topicIndex)
//       }
//   }
// A hidden panel keeps its place and leaves its highlight alone.
Flickable {
    id: root
    property OnboardingContentsModel contents: null
    property Item report: null
    // Above 0 while the panel scrolls itself to a part: the highlight then stays put.
    property int jumpCount: 0

    objectName: "onboarding-report-panel"
    clip: true
    contentWidth: width
    contentHeight: root.report ? root.report.height + 24 : 0
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    // The part's section in the report, or null when it is not laid out.
    function sectionOf(kind: string, index: int): Item {
        const jd = root.report as JdAnalysisReportView
        if (jd)
            return jd.sectionItem(kind, index)
        const resume = root.report as ResumeAnalysisReportView
        return resume ? resume.sectionItem(kind, index) : null
    }

    // Flickable's contentY and contentHeight are not FINAL, so Qt 6.4 cannot compile these.
    // qmllint disable compiler
    // The offset that brings the section's top to 6 px below the panel's top; null when the
    // section is not laid out.
    function topOf(kind: string, index: int): var {
        const section = root.sectionOf(kind, index)
        return section ? section.mapToItem(root.contentItem, 0, 0).y - 6 : null
    }

    function jumpTo(kind: string, index: int): void {
        if (!root.contents)
            return
        root.contents.setCurrent(kind, index)
        const top = root.topOf(kind, index)
        if (top === null)
            return
        const limit = Math.max(0, root.contentHeight - root.height)
        root.jumpCount += 1
        jump.to = Math.min(Math.max(0, top), limit)
        jump.restart()
    }

    function follow(): void {
        if (root.jumpCount > 0 || !root.contents || !root.visible)
            return
        const contents = root.contents
        if (contents.count === 0)
            return
        // One offset per row of the contents, null for a group label.
        const tops = []
        for (var row = 0; row < contents.count; ++row) {
            const kind = contents.kindAt(row)
            tops.push(kind === "" ? null : root.topOf(kind, contents.partIndexAt(row)))
        }
        root.contents.follow(tops, root.contentY, root.height, Math.max(0, root.contentHeight - root.height))
    }
    // qmllint enable compiler

    // Checked when the scroll happens and again when the follow runs, so the last step of a
    // jump never moves the highlight.
    function scrolled(): void {
        if (root.jumpCount === 0)
            followLater.restart()
    }
    // Once the frame in hand is laid out, and once for many notices.
    Timer {
        id: followLater
        interval: 0
        onTriggered: root.follow()
    }
    onContentYChanged: root.scrolled()
    onContentHeightChanged: root.scrolled()
    onHeightChanged: root.scrolled()

    NumberAnimation {
        id: jump
        target: root
        property: "contentY"
        duration: 320
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
        onRunningChanged: if (!jump.running) root.jumpCount = Math.max(0, root.jumpCount - 1)
    }
}
