pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The materials hub's jobs: header with the count and the add action, then a loading or
// error message, the three most recent analyses with a link to all, or the empty message.
// A later failed read keeps the rows on screen.
Column {
    id: root
    required property MaterialsJdAttemptsViewModel section
    signal createRequested()
    signal seeAllRequested()
    signal attemptRequested(int attemptId)
    objectName: "materials-jd-section"
    spacing: 12

    MaterialsSectionHeader {
        width: root.width
        title: qsTr("Jobs")
        countLabel: root.section.countText
        description: qsTr("Paste a job description to see what the interview will test")
        actionLabel: qsTr("Add job")
        actionName: "materials-jd-create"
        onActionClicked: root.createRequested()
    }
    MaterialsSectionMessage {
        width: root.width
        visible: !root.section.hasLoaded && !root.section.hasError
        busy: true
        message: qsTr("Loading")
    }
    MaterialsSectionMessage {
        objectName: "materials-jd-error"
        width: root.width
        visible: !root.section.hasLoaded && root.section.hasError
        message: qsTr("Jobs could not be loaded")
        actionLabel: qsTr("Retry")
        hasAction: true
        onActionClicked: root.section.startRefresh()
    }
    MaterialsSectionMessage {
        width: root.width
        visible: root.section.hasLoaded && root.section.recent.count === 0
        message: qsTr("No job analyses yet")
    }
    Column {
        width: root.width
        visible: root.section.hasLoaded && root.section.recent.count > 0
        Repeater {
            model: root.section.recent
            delegate: MaterialsJdAttemptRow {
                required property int attemptId
                required property string rowTitle
                required property string rowSubtitle
                required property string rowCue
                objectName: "materials-jd-" + attemptId
                width: root.width
                title: rowTitle
                subtitle: rowSubtitle
                cue: rowCue
                onClicked: root.attemptRequested(attemptId)
            }
        }
    }
    MaterialsSeeAllLink {
        objectName: "materials-jd-see-all"
        visible: root.section.hasLoaded && root.section.recent.count > 0 && root.section.hasMore
        label: root.section.seeAllText
        onClicked: root.seeAllRequested()
    }
}
