pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The knowledge base: the capacity and its usage, the two ways to add (import files, add by
// hand), the recent imports, then every item page by page. Items open in a dialog on wide
// windows and on the item page on narrow ones; both reload the list.
Rectangle {
    id: root
    objectName: "knowledgeBaseScreen"
    required property KnowledgeBasePageModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    readonly property KnowledgeBaseViewModel knowledgeBase: root.viewModel.knowledgeBase
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool expanded: AppLayout.usesExpandedContent(root.windowWidth)
    // From 700 px the page carries its back link and title; below it an app bar.
    readonly property bool wide: AppLayout.usesSidebarShell(root.windowWidth)
    readonly property bool titleRow: root.width - 2 * root.inset >= 640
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
        onTriggered: {
            // New rows are placed at the next polish: place them now to see where the line is.
            listColumn.forceLayout()
            content.forceLayout()
            if (scroll.nextPageInView)
                root.knowledgeBase.loadMoreQaPairs()
        }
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

    // The file picker, and the review: a dialog on expanded windows, a page below them.
    KnowledgeImportFlowHost {
        flow: root.viewModel.importFlow
        expanded: root.expanded
    }

    // The back action of both layouts: back, or the materials hub when nothing is below.
    function back(): void {
        if (root.router.canPop)
            root.router.pop()
        else
            root.router.go("/resumes")
    }

    GlobalAppBar {
        id: bar
        objectName: "knowledgeBaseAppBar"
        visible: !root.wide
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Knowledge base")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.back()
    }

    // One scroll view: the header, then the rows and the next-page line. They are not a
    // ListView's header and footer, which Qt 6.4 never makes in a Bound file.
    Flickable {
        id: scroll
        objectName: "knowledge-base-scroll"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The next page once the line below the rows comes into view.
        readonly property bool nextPageInView: more.shown && !root.knowledgeBase.hasLoadMoreError
                                               && more.y <= scroll.contentY + scroll.height
        onNextPageInViewChanged: if (nextPageInView) root.requestNextPage()

        Column {
            id: content
            width: scroll.width
            topPadding: root.wide ? 20 : 16
            bottomPadding: 8
            spacing: 16

            Column {
                id: header
                x: root.inset
                width: content.width - 2 * root.inset
                spacing: 16
                KnowledgeBaseBackLink {
                    objectName: "knowledge-base-back"
                    visible: root.wide
                    label: qsTr("Materials")
                    onClicked: root.back()
                }
                // Title and the add buttons share a row from 640 px of header.
                Item {
                    visible: root.wide
                    width: parent.width
                    height: root.titleRow ? Math.max(title.implicitHeight, wideButtons.implicitHeight)
                                          : title.implicitHeight + 12 + wideButtons.implicitHeight
                    KnowledgeBasePageTitle {
                        id: title
                        width: root.titleRow ? parent.width - wideButtons.width - 24 : parent.width
                        title: qsTr("Knowledge base")
                        subtitle: qsTr("In interviews the AI looks here first and answers with your own experience and words")
                    }
                    Row {
                        id: wideButtons
                        x: root.titleRow ? parent.width - width : 0
                        y: root.titleRow ? 0 : title.implicitHeight + 12
                        spacing: 8
                        AppButton {
                            objectName: root.wide ? "knowledge-base-manual-add" : ""
                            label: qsTr("Add item")
                            iconName: "add"
                            dense: true
                            variant: AppTheme.ButtonSecondary
                            enabled: root.viewModel.canAdd
                            onClicked: root.openItem(-1)
                        }
                        AppButton {
                            objectName: root.wide ? "knowledge-base-primary-import" : ""
                            label: root.viewModel.importFlow.importLabel
                            iconName: root.viewModel.importFlow.importIcon
                            dense: true
                            enabled: root.viewModel.importFlow.importEnabled
                            onClicked: root.viewModel.importFlow.triggerImport()
                        }
                    }
                }
                Text {
                    visible: !root.wide
                    width: parent.width
                    text: qsTr("In interviews the AI looks here first and answers with your own experience and words")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
                // The usage block, with the import hint beside it from 640 px of wide header
                // and below it otherwise.
                Item {
                    width: parent.width
                    height: root.wide && root.titleRow ? Math.max(usageBlock.height, wideHint.implicitHeight)
                                                       : usageBlock.height + (root.wide ? 8 + wideHint.implicitHeight : 0)
                Text {
                    id: wideHint
                    objectName: "knowledge-base-import-hint"
                    visible: root.wide
                    x: root.titleRow ? usageBlock.width + 24 : 0
                    y: root.titleRow ? parent.height - implicitHeight : usageBlock.height + 8
                    width: parent.width - x
                    horizontalAlignment: root.titleRow ? Text.AlignRight : Text.AlignLeft
                    text: qsTr("Import PDF or Markdown, it becomes Q&A automatically, you check it before saving")
                    font: AppTheme.font(13)
                    color: AppTheme.mutedText
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    id: usageBlock
                    objectName: "knowledge-base-usage-block"
                    y: root.wide && root.titleRow ? parent.height - height : 0
                    width: root.wide && root.titleRow ? Math.max(240, Math.min(360, header.width - 24 - 312)) : parent.width
                    height: usageColumn.implicitHeight + 28
                    radius: 12
                    color: "white"
                    border.width: 1
                    border.color: AppTheme.border
                    Item {
                        id: usageColumn
                        x: 16
                        y: 14
                        width: parent.width - 32
                        implicitHeight: root.knowledgeBase.hasCapacitySnapshot ? usageBar.implicitHeight : reading.height
                        KnowledgeBaseUsageBar {
                            id: usageBar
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
                        Item {
                            id: reading
                            visible: !root.knowledgeBase.hasCapacitySnapshot
                            width: parent.width
                            height: 32
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                AppBusyIndicator {
                                    visible: !root.viewModel.loadFailed
                                    running: visible
                                    width: 18
                                    height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    objectName: "knowledge-base-usage-reading"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.viewModel.loadFailed ? qsTr("Could not read the capacity")
                                                                    : qsTr("Reading capacity")
                                    font: AppTheme.font(13)
                                    color: AppTheme.secondaryText
                                }
                                KnowledgeBaseInlineLink {
                                    objectName: "knowledge-base-usage-retry"
                                    visible: root.viewModel.loadFailed
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: qsTr("Retry")
                                    fontSize: 13
                                    onClicked: root.knowledgeBase.load.trigger()
                                }
                            }
                            // The purchase page opens before the capacity has loaded as well.
                            KnowledgeBaseInlineLink {
                                objectName: "knowledge-base-expand"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                label: qsTr("Expand")
                                fontSize: 13
                                onClicked: root.viewModel.openPurchase()
                            }
                        }
                    }
                }
                }
                KnowledgeBaseCapacityNotice {
                    visible: root.viewModel.warn
                    width: root.wide ? Math.min(parent.width, 560) : parent.width
                    text: root.viewModel.capacityNoticeText
                    keyPrefix: "knowledge-base"
                }
                // Compact: import first, then add by hand, of equal width.
                Row {
                    visible: !root.wide
                    width: parent.width
                    spacing: 12
                    AppButton {
                        objectName: root.wide ? "" : "knowledge-base-primary-import"
                        width: (parent.width - 12) / 2
                        label: root.viewModel.importFlow.importLabel
                        iconName: root.viewModel.importFlow.importIcon
                        enabled: root.viewModel.importFlow.importEnabled
                        onClicked: root.viewModel.importFlow.triggerImport()
                    }
                    AppButton {
                        objectName: root.wide ? "" : "knowledge-base-manual-add"
                        width: (parent.width - 12) / 2
                        label: qsTr("Add item")
                        iconName: "add"
                        variant: AppTheme.ButtonSecondary
                        enabled: root.viewModel.canAdd
                        onClicked: root.openItem(-1)
                    }
                }
                Text {
                    visible: !root.wide
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Import PDF or Markdown, it becomes Q&A automatically, you check it before saving")
                    font: AppTheme.font(13)
                    color: AppTheme.mutedText
                    wrapMode: Text.Wrap
                }
                KnowledgeImportRecentSection {
                    width: parent.width
                    flow: root.viewModel.importFlow
                    onOpenBatch: (batchId) => root.viewModel.importFlow.openImportBatch(batchId)
                    onImportRequested: root.viewModel.importFlow.triggerImport()
                }
                KnowledgeBaseListHeading {
                    topPadding: 8
                    title: qsTr("All Q&A")
                    countText: root.knowledgeBase.hasCapacitySnapshot && root.knowledgeBase.total > 0
                               ? qsTr("%1 in total").arg(root.knowledgeBase.total) : ""
                }
            }

            // The list's own states in place of the rows.
            Item {
                width: content.width
                visible: root.viewModel.loading || root.viewModel.loadFailed || rows.count === 0
                height: visible ? Math.max(160, scroll.height - header.height - content.topPadding - 16) : 0
                AppBusyIndicator {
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
                AppText {
                    objectName: "knowledge-base-empty"
                    x: root.inset
                    width: parent.width - 2 * root.inset
                    y: 16
                    visible: !root.viewModel.loading && !root.viewModel.loadFailed
                    text: qsTr("No knowledge items yet")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            // The rows stay the model's; while the first page fails its error shows instead.
            Column {
                id: listColumn
                objectName: "knowledge-base-list"
                x: root.inset
                width: content.width - 2 * root.inset
                visible: !root.viewModel.loading && !root.viewModel.loadFailed
                Repeater {
                    id: rows
                    model: root.viewModel.items
                    delegate: KnowledgeBaseItemRow {
                        id: row
                        required property int index
                        width: content.width - 2 * root.inset
                        answerPreviewLines: root.wide ? 1 : 2
                        onClicked: root.openItem(row.index)
                        onDeleteRequested: {
                            root.pendingDeleteRow = row.index
                            deleteDialog.open()
                        }
                    }
                    // A short page leaves the line in view: ask again once the rows are in.
                    onCountChanged: if (scroll.nextPageInView) root.requestNextPage()
                }
            }

            Item {
                id: more
                readonly property bool shown: root.knowledgeBase.hasMorePages && rows.count > 0
                                              && !root.viewModel.loading && !root.viewModel.loadFailed
                width: content.width
                height: shown ? 60 : 16
                AppBusyIndicator {
                    objectName: "knowledge-base-more"
                    anchors.centerIn: parent
                    visible: more.shown && !root.knowledgeBase.hasLoadMoreError
                    running: visible
                    width: 28
                    height: 28
                }
                AppButton {
                    objectName: "knowledge-base-more-retry"
                    anchors.centerIn: parent
                    visible: more.shown && root.knowledgeBase.hasLoadMoreError
                    label: qsTr("Retry")
                    iconName: "refresh"
                    variant: AppTheme.ButtonText
                    dense: true
                    onClicked: root.knowledgeBase.retryLoadMoreQaPairs()
                }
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
