pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The knowledge base: the capacity and its usage, then every item page by page. Items open
// in a dialog on wide windows and on the item page on narrow ones; both reload the list.
Rectangle {
    id: root
    objectName: "knowledgeBaseScreen"
    required property KnowledgeBasePageModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    readonly property KnowledgeBaseViewModel knowledgeBase: root.viewModel.knowledgeBase
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool expanded: AppLayout.usesExpandedContent(root.windowWidth)
    readonly property real inset: root.viewModel.pageInset(root.windowWidth)
    // Rows waiting to be deleted, for the confirmation.
    property int pendingDeleteRow: -1
    color: AppTheme.pageBackground

    Component.onCompleted: root.viewModel.setRouter(root.router)

    function openItem(row: int): void {
        if (root.expanded)
            (dialogHost.createObject(root, { editor: root.viewModel.newDialogEditor(row) }) as KnowledgeBaseItemDialog).open()
        else
            root.viewModel.openItemPage(row)
    }
    // A footer built several times in a frame asks once.
    function requestNextPage(): void {
        nextPage.start()
    }
    Timer {
        id: nextPage
        interval: 0
        onTriggered: root.knowledgeBase.loadMoreQaPairs()
    }

    Component {
        id: dialogHost
        KnowledgeBaseItemDialog {
            id: itemDialog
            parent: Overlay.overlay
            onFinished: (result) => {
                if (result === true)
                    root.viewModel.reload()
            }
            // The dialog goes before its editor, so no binding reads a deleted one.
            onClosed: {
                var editor = itemDialog.editor
                itemDialog.destroy()
                root.viewModel.releaseEditor(editor)
            }
        }
    }

    Connections {
        target: root.viewModel
        function onDeleteFinished(deleted: bool) {
            if (deleted)
                deleteDialog.close()
        }
    }

    ListView {
        id: list
        objectName: "knowledge-base-list"
        anchors.fill: parent
        clip: true
        // The rows stay the model's; while the first page fails its error shows in their place.
        model: root.viewModel.items
        ScrollBar.vertical: ScrollBar {}
        header: Column {
            width: list.width
            topPadding: 20
            bottomPadding: 8
            spacing: 16
            Column {
                x: root.inset
                width: list.width - 2 * root.inset
                spacing: 16
                KnowledgeBaseBackLink {
                    objectName: "knowledge-base-back"
                    label: qsTr("Materials")
                    onClicked: root.router.pop()
                }
                KnowledgeBasePageTitle {
                    width: parent.width
                    title: qsTr("Knowledge base")
                    subtitle: qsTr("In interviews the AI looks here first and answers with your own experience and words")
                }
                // The usage block: the bar while a snapshot is in, else a line while reading.
                Rectangle {
                    objectName: "knowledge-base-usage-block"
                    width: parent.width
                    height: usageColumn.implicitHeight + 32
                    radius: 12
                    color: "white"
                    border.width: 1
                    border.color: AppTheme.border
                    Column {
                        id: usageColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        KnowledgeBaseUsageBar {
                            visible: root.knowledgeBase.hasCapacitySnapshot
                            width: parent.width
                            used: root.knowledgeBase.total
                            limit: root.viewModel.limit
                            warn: root.viewModel.warn
                            expandable: true
                            keyPrefix: "knowledge-base"
                            fontSize: 13
                            onExpand: root.viewModel.openPurchase()
                        }
                        Row {
                            visible: !root.knowledgeBase.hasCapacitySnapshot
                            spacing: 8
                            BusyIndicator {
                                visible: root.knowledgeBase.isRefreshingCapacity
                                running: visible
                                width: 18
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "knowledge-base-usage-reading"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.knowledgeBase.isRefreshingCapacity ? qsTr("Reading capacity")
                                                                              : qsTr("Could not read the capacity")
                                font: AppTheme.font(13)
                                color: AppTheme.secondaryText
                            }
                            KnowledgeBaseInlineLink {
                                objectName: "knowledge-base-usage-retry"
                                visible: !root.knowledgeBase.isRefreshingCapacity
                                anchors.verticalCenter: parent.verticalCenter
                                label: qsTr("Retry")
                                fontSize: 13
                                onClicked: root.knowledgeBase.load.trigger()
                            }
                        }
                        KnowledgeBaseCapacityNotice {
                            visible: root.knowledgeBase.hasCapacitySnapshot
                            width: parent.width
                            text: root.viewModel.capacityNoticeText
                            keyPrefix: "knowledge-base"
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(heading.implicitHeight, addButton.implicitHeight)
                    KnowledgeBaseListHeading {
                        id: heading
                        anchors.verticalCenter: parent.verticalCenter
                        title: qsTr("All Q&A")
                        countText: root.knowledgeBase.hasCapacitySnapshot || root.knowledgeBase.total > 0
                                   ? qsTr("%n item(s)", "", root.knowledgeBase.total) : ""
                    }
                    AppButton {
                        id: addButton
                        objectName: "knowledge-base-add"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: qsTr("Add item")
                        iconName: "add"
                        dense: true
                        variant: AppTheme.ButtonSecondary
                        enabled: root.viewModel.canAdd
                        onClicked: root.openItem(-1)
                    }
                }
            }
            // The list's own states in place of the rows.
            Item {
                width: list.width
                visible: root.viewModel.loadFailed || list.count === 0
                height: visible ? Math.max(160, root.height * 0.3) : 0
                BusyIndicator {
                    objectName: "knowledge-base-loading"
                    anchors.centerIn: parent
                    visible: root.viewModel.loading
                    running: visible
                }
                ErrorIndicator {
                    objectName: "knowledge-base-load-error"
                    anchors.centerIn: parent
                    visible: root.viewModel.loadFailed
                    title: qsTr("Failed to load")
                    label: qsTr("Retry")
                    onClicked: root.knowledgeBase.load.trigger()
                }
                Text {
                    objectName: "knowledge-base-empty"
                    x: root.inset
                    width: parent.width - 2 * root.inset
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.viewModel.loading && !root.viewModel.loadFailed
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("No knowledge items yet")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }
        delegate: KnowledgeBaseItemRow {
            id: row
            required property int index
            x: root.inset
            width: list.width - 2 * root.inset
            visible: !root.viewModel.loadFailed
            height: visible ? implicitHeight : 0
            answerPreviewLines: root.expanded ? 2 : 1
            onClicked: root.openItem(row.index)
            onDeleteRequested: {
                root.pendingDeleteRow = row.index
                deleteDialog.open()
            }
        }
        footer: Item {
            width: list.width
            height: root.knowledgeBase.hasMorePages && list.count > 0 ? 56 : 24
            BusyIndicator {
                objectName: "knowledge-base-more"
                anchors.centerIn: parent
                visible: root.knowledgeBase.hasMorePages && list.count > 0 && !root.knowledgeBase.hasLoadMoreError
                running: visible
                width: 28
                height: 28
                onVisibleChanged: if (visible) root.requestNextPage()
                Component.onCompleted: if (visible) root.requestNextPage()
            }
            AppButton {
                objectName: "knowledge-base-more-retry"
                anchors.centerIn: parent
                visible: root.knowledgeBase.hasMorePages && list.count > 0 && root.knowledgeBase.hasLoadMoreError
                label: qsTr("Retry")
                iconName: "refresh"
                variant: AppTheme.ButtonText
                dense: true
                onClicked: root.knowledgeBase.retryLoadMoreQaPairs()
            }
        }
    }

    AdaptiveAppDialog {
        id: deleteDialog
        objectName: "knowledgeBaseDeleteDialog"
        parent: Overlay.overlay
        title: qsTr("Delete")
        showClose: false
        Text {
            objectName: "deleteMessage"
            width: parent.width
            text: qsTr("Are you sure you want to delete this item?")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        actions: [
            AppButton {
                objectName: "deleteCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                dense: true
                onClicked: deleteDialog.close()
            },
            AppButton {
                objectName: "deleteConfirm"
                label: qsTr("Delete")
                variant: AppTheme.ButtonDanger
                dense: true
                loading: root.knowledgeBase.deleteQaPair.running
                onClicked: root.viewModel.deleteItem(root.pendingDeleteRow)
            }
        ]
    }
}
