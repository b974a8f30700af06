pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The recent import batches, newest three: progress, failures and the finished ones to
// review. While shown it keeps its view model following the batches; it shows nothing when
// there is no batch, no refresh and no failure.
Column {
    id: root
    objectName: "knowledgeImportRecentSection"
    // The batches' rows and the import view model come from the flow, which follows the
    // batches while a section is shown.
    required property KnowledgeImportFlow flow
    readonly property KnowledgeImportViewModel viewModel: root.flow.importViewModel
    readonly property RowListModel rows: root.flow.recentImports
    signal openBatch(int batchId)
    signal importRequested()

    readonly property bool shown: root.rows.count > 0 || root.viewModel.isRefreshingBatches
                                  || root.viewModel.hasErrorMessage
    readonly property bool canUploadAgain: root.viewModel.isUploadIdle
    visible: root.shown
    height: root.shown ? implicitHeight : 0
    spacing: 0

    Component.onCompleted: root.flow.sectionShown()
    Component.onDestruction: root.flow.sectionGone()

    Item {
        width: root.width
        height: 36
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Recent imports")
            font: AppTheme.font(15, 700)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppBusyIndicator {
            objectName: "knowledgeImportRecentRefreshing"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.viewModel.isRefreshingBatches
            running: visible
            width: 18
            height: 18
        }
    }

    Item {
        objectName: "knowledgeImportRecentError"
        visible: root.viewModel.hasErrorMessage
        width: root.width
        height: visible ? 40 : 0
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AppIcon { width: 18; height: 18; name: "cloud"; color: AppTheme.mutedText; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Failed to load")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
        }
        AppButton {
            objectName: "knowledgeImportRecentRetry"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Retry")
            variant: AppTheme.ButtonText
            dense: true
            enabled: !root.viewModel.isRefreshingBatches
            onClicked: root.viewModel.retryBatches()
        }
    }

    Repeater {
        model: root.rows
        delegate: Column {
            id: row
            required property int index
            required property int batchId
            required property string status
            required property string sourceLabel
            required property string statusText
            required property string timeText
            required property string subtitle
            required property bool failedNote
            readonly property bool succeeded: row.status === "succeeded"
            readonly property bool failed: row.status === "failed"
            objectName: "knowledge-import-batch-" + row.batchId
            width: root.width

            Rectangle {
                visible: row.index > 0
                width: parent.width
                height: 1
                color: AppTheme.border
            }
            AppListRow {
                visible: row.succeeded
                width: parent.width
                iconName: "description"
                title: row.sourceLabel
                subtitle: row.subtitle
                tappable: true
                onClicked: root.openBatch(row.batchId)
            }
            Item {
                visible: !row.succeeded
                width: parent.width
                height: visible ? Math.max(40, texts.implicitHeight) + 24 : 0
                Rectangle {
                    id: tile
                    // Lined up with the list row of a finished batch.
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 10
                    color: row.failed ? Qt.rgba(0.86, 0.15, 0.15, 0.08) : "white"
                    border.width: row.failed ? 0 : 1
                    border.color: AppTheme.border
                    AppBusyIndicator {
                        anchors.centerIn: parent
                        visible: !row.failed
                        running: visible
                        width: 26
                        height: 26
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        visible: row.failed
                        width: 20
                        height: 20
                        name: "error"
                        color: AppTheme.danger
                    }
                }
                Column {
                    id: texts
                    x: tile.x + tile.width + 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - (uploadAgain.visible ? uploadAgain.width + 12 : 0)
                    spacing: 4
                    // One line on the bus: the file, its status and when.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: row.timeText !== "" ? row.sourceLabel + " · " + row.statusText + " · " + row.timeText
                                                         : row.sourceLabel + " · " + row.statusText
                    Text {
                        width: parent.width
                        text: row.sourceLabel
                        textFormat: Text.PlainText
                        font: AppTheme.font(14, 600)
                        color: AppTheme.ink
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        spacing: 8
                        AppBadge {
                            objectName: "knowledge-import-badge"
                            label: row.statusText
                            tone: row.status === "queued" ? AppTheme.BadgeAccent
                                : row.status === "running" ? AppTheme.BadgeWarning : AppTheme.BadgeDanger
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.timeText !== ""
                            text: row.timeText
                            textFormat: Text.PlainText
                            font: AppTheme.font(12)
                            color: AppTheme.mutedText
                        }
                    }
                    Text {
                        visible: row.failedNote
                        width: parent.width
                        text: qsTr("File import failed. Try again.")
                        font: AppTheme.font(12)
                        color: AppTheme.danger
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                AppButton {
                    id: uploadAgain
                    objectName: "knowledge-import-upload-again"
                    visible: row.failed
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: qsTr("Upload again")
                    variant: AppTheme.ButtonSecondary
                    dense: true
                    enabled: root.canUploadAgain
                    onClicked: root.importRequested()
                }
            }
        }
    }

    Rectangle {
        width: root.width
        height: 1
        color: AppTheme.border
    }
}
