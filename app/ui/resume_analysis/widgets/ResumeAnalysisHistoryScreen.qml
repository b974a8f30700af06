pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// Every analysis of one resume, newest first; choosing one shows it in the analysis tab
// behind this page and leaves. A list that could not be read says so and offers to read it
// again.
Rectangle {
    id: root
    objectName: "resumeAnalysisHistoryScreen"
    required property ResumeAnalysisHistoryModel viewModel
    required property AppRouter router
    property RouteEntry routeEntry: null
    color: AppTheme.pageBackground

    Connections {
        target: root.viewModel
        // After this frame, so that the page no longer holds on to the pop.
        function onCloseRequested() { popLater.start() }
    }
    Timer {
        id: popLater
        interval: 0
        onTriggered: root.router.pop()
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Analysis history")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    AppBusyIndicator {
        objectName: "resume-analysis-history-loading"
        visible: root.viewModel.loading
        running: visible
        anchors.centerIn: list
        width: 28
        height: 28
    }
    Text {
        objectName: "resume-analysis-history-empty"
        visible: !root.viewModel.loading && !root.viewModel.failed && root.viewModel.empty
        anchors.centerIn: list
        text: qsTr("No analysis history yet")
        font: AppTheme.font(15)
        color: AppTheme.secondaryText
    }
    // A read that failed is not an empty history: said so, with the way to read it again.
    Column {
        objectName: "resume-analysis-history-failed"
        visible: root.viewModel.failed
        anchors.centerIn: list
        width: Math.min(list.width - 48, 420)
        spacing: 14
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Analysis history could not be loaded")
            wrapMode: Text.Wrap
            font: AppTheme.font(15)
            color: AppTheme.secondaryText
        }
        AppButton {
            objectName: "resume-analysis-history-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: AppTheme.ButtonSecondary
            label: qsTr("Try again")
            iconName: "refresh"
            loading: root.viewModel.retry.running
            onClicked: root.viewModel.retry.trigger()
        }
    }

    ListView {
        id: list
        objectName: "resume-analysis-history-list"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 760)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.attempts
        ScrollBar.vertical: ScrollBar {}
        delegate: AbstractButton {
            id: row
            required property int index
            required property int attemptId
            required property string title
            required property string statusLabel
            required property int statusTone
            required property string timeText
            required property bool selected
            required property string accessibleLabel
            objectName: "resume-analysis-history-row-" + row.attemptId
            width: ListView.view.width
            implicitHeight: Math.max(68, implicitContentHeight)
            padding: 0
            focusPolicy: Qt.StrongFocus
            text: row.accessibleLabel
            Accessible.role: Accessible.Button
            Accessible.name: row.accessibleLabel
            Accessible.selected: row.selected
            onClicked: root.viewModel.select.trigger(row.attemptId)
            background: Rectangle {
                color: row.selected ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.07)
                                    : row.hovered || row.visualFocus ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
                Rectangle {
                    visible: row.index > 0
                    x: 20
                    width: parent.width - 40
                    height: 1
                    color: AppTheme.border
                }
            }
            contentItem: Row {
                topPadding: 12
                bottomPadding: 12
                leftPadding: 20
                spacing: 14
                Rectangle {
                    objectName: "resume-analysis-history-dot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: AppTheme.badgeColors(row.statusTone).content
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 44 - 52
                    spacing: 4
                    Text {
                        objectName: "resume-analysis-history-title"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppTheme.font(15, 600)
                        color: AppTheme.ink
                    }
                    Text {
                        objectName: "resume-analysis-history-subtitle"
                        width: parent.width
                        text: row.statusLabel + " \u00b7 " + row.timeText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppTheme.font(13)
                        color: AppTheme.secondaryText
                    }
                }
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 38
                    height: 20
                    AppIcon {
                        objectName: row.selected ? "resume-analysis-history-check" : "resume-analysis-history-chevron"
                        x: 8
                        width: 20
                        height: 20
                        name: row.selected ? "check" : "chevron_right"
                        color: row.selected ? AppTheme.accent : AppTheme.mutedText
                    }
                }
            }
        }
    }
}
