pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Kestrova

// The materials tab: the knowledge base, the first resumes with their analysis status,
// the job-description analyses and, on narrow windows, the question bank; resume imports
// start here and show in the strip above the page.
Rectangle {
    id: root
    objectName: "resumeListScreen"
    required property MaterialsHubViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool wide: AppLayout.usesExpandedContent(windowWidth)
    readonly property bool bottomBar: !AppLayout.usesSidebarShell(windowWidth)
    property string pendingResumeId
    color: AppTheme.pageBackground

    // A tab that comes back builds its page again over the same view model.
    Component.onCompleted: {
        viewModel.setRouter(router)
        viewModel.pageShown()
        viewModel.jdAttempts.startRefresh()
    }
    onVisibleChanged: if (visible) viewModel.pageShown()

    Connections {
        target: root.viewModel
        function onFilePickRequested() { filePicker.open() }
        function onPaymentRequested(balance: real, price: real) {
            paymentDialog.balance = balance
            paymentDialog.price = price
            paymentDialog.open()
        }
        function onRenameFinished(ok: bool) {
            if (ok)
                renameDialog.close()
        }
        function onDeleteFinished(ok: bool) {
            if (ok)
                deleteDialog.close()
        }
    }

    // The desktop's own chooser where the platform theme has one, else Qt's dialog.
    FileDialog {
        id: filePicker
        objectName: "resumeFilePicker"
        currentFolder: root.viewModel.pickerFolder
        title: qsTr("Choose a resume file")
        nameFilters: [qsTr("Resume files (*.pdf *.docx)")]
        onAccepted: root.viewModel.chooseFile(selectedFile)
    }

    ResumeImportStatusStrip {
        id: strip
        objectName: "resumeImportStrip"
        visible: root.viewModel.hasImports
        model: root.viewModel.imports
        x: (parent.width - width) / 2
        y: visible ? 12 : 0
        width: Math.min(parent.width - 32, root.wide ? 1216 : 688)
        height: visible ? implicitHeight : 0
        onOpened: function(requestId) { root.viewModel.openImport(requestId) }
        onDismissed: function(requestId) { root.viewModel.dismissImport(requestId) }
    }

    // Wide windows: one scrolling page, the two sections side by side.
    Flickable {
        id: expandedScroll
        objectName: "materials-expanded-scroll"
        visible: root.wide
        anchors.top: strip.bottom
        anchors.topMargin: strip.visible ? 4 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: expandedColumn.height + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: expandedColumn
            width: Math.min(1280, expandedScroll.width) - 64
            x: (expandedScroll.width - width) / 2
            y: 28
            spacing: 28
            MaterialsPageTitle { wide: true }
            MaterialsKnowledgeBaseCard {
                width: parent.width
                model: root.viewModel.knowledgeCard
                wide: true
                onAddItem: (initialQuestion) => root.openKnowledgeItem(-1, initialQuestion)
                onOpenItem: (row) => root.openKnowledgeItem(row, "")
                KnowledgeImportRecentSection {
                    width: parent.width
                    flow: root.viewModel.knowledgeCard.importFlow
                    onOpenBatch: (batchId) => root.viewModel.knowledgeCard.importFlow.openImportBatch(batchId)
                    onImportRequested: root.viewModel.knowledgeCard.importFlow.triggerImport()
                }
            }
            Row {
                width: parent.width
                spacing: 48
                ResumeSection {
                    width: (parent.width - 48) / 2
                    hub: root.viewModel
                    onSeeAllRequested: root.viewModel.openAllResumes()
                    onRenameRequested: function(resumeId, title) { root.openRename(resumeId, title) }
                    onDeleteRequested: function(resumeId) { root.openDelete(resumeId) }
                }
                MaterialsJdSection {
                    width: (parent.width - 48) / 2
                    section: root.viewModel.jdAttempts
                    onCreateRequested: root.viewModel.jdAttempts.openCreate(root.router)
                    onSeeAllRequested: root.viewModel.jdAttempts.openAll(root.router)
                    onAttemptRequested: function(attemptId) { root.viewModel.jdAttempts.openAttempt(root.router, attemptId) }
                }
            }
        }
    }

    // Narrow windows: a list that can always be pulled down to refresh.
    Flickable {
        id: compactScroll
        objectName: "materials-compact-scroll"
        readonly property bool refreshing: root.viewModel.refresh.running
        visible: !root.wide
        anchors.top: strip.bottom
        anchors.topMargin: strip.visible ? 4 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(compactColumn.height + 48, height + 1)
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (contentY < -64)
                root.viewModel.refresh.trigger()
        }

        AppBusyIndicator {

            padding: 0
            objectName: "materialsRefreshIndicator"
            visible: compactScroll.refreshing || compactScroll.contentY < -24
            running: visible
            width: 28
            height: 28
            x: (compactScroll.width - width) / 2
            y: -40
        }

        Column {
            id: compactColumn
            // No limit (0) in the compact width class.
            readonly property real limit: AppLayout.compactContentMaxWidth(root.windowWidth)
            width: (limit > 0 ? Math.min(limit, compactScroll.width) : compactScroll.width) - 32
            x: (compactScroll.width - width) / 2
            y: 16
            spacing: 24
            MaterialsPageTitle { wide: false }
            MaterialsKnowledgeBaseCard {
                width: parent.width
                model: root.viewModel.knowledgeCard
                wide: false
                onAddItem: (initialQuestion) => root.openKnowledgeItem(-1, initialQuestion)
                onOpenItem: (row) => root.openKnowledgeItem(row, "")
                KnowledgeImportRecentSection {
                    width: parent.width
                    flow: root.viewModel.knowledgeCard.importFlow
                    onOpenBatch: (batchId) => root.viewModel.knowledgeCard.importFlow.openImportBatch(batchId)
                    onImportRequested: root.viewModel.knowledgeCard.importFlow.triggerImport()
                }
            }
            ResumeSection {
                width: parent.width
                hub: root.viewModel
                onSeeAllRequested: root.viewModel.openAllResumes()
                onRenameRequested: function(resumeId, title) { root.openRename(resumeId, title) }
                onDeleteRequested: function(resumeId) { root.openDelete(resumeId) }
            }
            MaterialsJdSection {
                width: parent.width
                section: root.viewModel.jdAttempts
                onCreateRequested: root.viewModel.jdAttempts.openCreate(root.router)
                onSeeAllRequested: root.viewModel.jdAttempts.openAll(root.router)
                onAttemptRequested: function(attemptId) { root.viewModel.jdAttempts.openAttempt(root.router, attemptId) }
            }
            MaterialsStudySection {
                visible: root.bottomBar
                width: parent.width
                onQuestionBankClicked: root.router.showWebPage(qsTr("Interview question bank"),
                                                               root.viewModel.questionBankUrl)
            }
        }
    }

    // The resume section: header, then loading, failure, rows or the empty message.
    component ResumeSection: Column {
        id: section
        required property MaterialsHubViewModel hub
        signal seeAllRequested()
        signal renameRequested(string resumeId, string title)
        signal deleteRequested(string resumeId)
        objectName: "materials-resume-section"
        spacing: 12
        readonly property ResumeViewModel resumes: hub.resumes

        MaterialsSectionHeader {
            width: section.width
            title: qsTr("Resumes")
            countLabel: section.hub.countLabel
            description: qsTr("The AI learns your background from these during interviews")
            actionLabel: qsTr("Import resume")
            actionName: "materials-resume-import"
            onActionClicked: section.hub.uploadResume()
        }
        MaterialsSectionMessage {
            objectName: "materialsResumeMessage"
            width: section.width
            visible: !section.resumes.threadsLoaded || section.resumes.threadsLoadFailed
                     || section.hub.shownResumeCount === 0
            busy: !section.resumes.threadsLoaded
            message: !section.resumes.threadsLoaded ? qsTr("Loading")
                   : section.resumes.threadsLoadFailed ? qsTr("Failed to load resumes")
                   : qsTr("No resumes yet. PDF and Word files can be imported")
            hasAction: section.resumes.threadsLoaded && section.resumes.threadsLoadFailed
            actionLabel: qsTr("Retry")
            actionName: "materialsResumeRetry"
            onActionClicked: section.resumes.load.trigger()
        }
        Column {
            width: section.width
            visible: section.resumes.threadsLoaded && !section.resumes.threadsLoadFailed
            Repeater {
                model: section.resumes.threads
                delegate: ResumeRow {
                    id: rowDelegate
                    required property int index
                    width: section.width
                    hub: section.hub
                    visible: index < section.hub.shownResumeCount
                    divider: index < section.hub.shownResumeCount - 1
                    onRenameRequested: section.renameRequested(rowDelegate.resumeId, rowDelegate.title)
                    onDeleteRequested: section.deleteRequested(rowDelegate.resumeId)
                }
            }
        }
        MaterialsSeeAllLink {
            objectName: "materials-resume-see-all"
            visible: section.hub.showsSeeAll
            label: section.hub.seeAllLabel
            onClicked: section.seeAllRequested()
        }
    }

    // One resume: wide rows keep everything on one line; rows under 520 put the analysis
    // status on a second line.
    component ResumeRow: Item {
        id: resumeRow
        required property string resumeId
        required property string title
        required property date updatedAt
        required property MaterialsHubViewModel hub
        property bool divider: false
        signal renameRequested()
        signal deleteRequested()
        readonly property bool narrow: width < 520
        objectName: "materialsResumeRow"
        height: visible ? rowView.height + (narrow ? statusNarrow.height + 8 : 0) : 0

        MaterialsListRow {
            id: rowView
            width: parent.width
            iconName: "description"
            title: resumeRow.title
            subtitle: resumeRow.hub.updatedLabel(resumeRow.updatedAt)
            divider: resumeRow.divider && !resumeRow.narrow
            onClicked: resumeRow.hub.openResume(resumeRow.resumeId, false)
            AnalysisStatus {
                visible: !resumeRow.narrow
                anchors.verticalCenter: parent.verticalCenter
                hub: resumeRow.hub
                resumeId: resumeRow.resumeId
            }
            ResumeMenuButton {
                anchors.verticalCenter: parent.verticalCenter
                onRenameRequested: resumeRow.renameRequested()
                onDeleteRequested: resumeRow.deleteRequested()
            }
        }
        AnalysisStatus {
            id: statusNarrow
            visible: resumeRow.narrow
            anchors.top: rowView.bottom
            anchors.right: parent.right
            hub: resumeRow.hub
            resumeId: resumeRow.resumeId
        }
        Rectangle {
            visible: resumeRow.divider && resumeRow.narrow
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: 56
            anchors.right: parent.right
            height: 1
            color: AppTheme.border
        }
    }

    component AnalysisStatus: ResumeAnalysisStatusAction {
        id: status
        required property MaterialsHubViewModel hub
        property string resumeId
        copy: statusSource.copy
        onClicked: status.hub.openResume(status.resumeId, true)
        ResumeAnalysisStatusSource {
            id: statusSource
            summaries: status.hub.summaries
            resumeId: status.resumeId
        }
    }

    component ResumeMenuButton: ToolButton {
        id: menuButton
        signal renameRequested()
        signal deleteRequested()
        objectName: "materialsResumeMenu"
        implicitWidth: 32
        implicitHeight: 32
        Accessible.name: qsTr("More")
        onClicked: menu.open()
        contentItem: AppIcon {
            name: "more_horiz"
            color: AppTheme.secondaryText
        }
        Menu {
            id: menu
            y: menuButton.height
            MenuItem {
                objectName: "materialsResumeRename"
                text: qsTr("Rename")
                onTriggered: menuButton.renameRequested()
            }
            MenuItem {
                id: deleteItem
                objectName: "materialsResumeDelete"
                text: qsTr("Delete")
                contentItem: Text {
                    text: deleteItem.text
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.danger
                    leftPadding: 4
                }
                onTriggered: menuButton.deleteRequested()
            }
        }
    }

    // A knowledge item: a dialog on expanded windows, else its page; either way the card
    // reads the capacity again unless nothing changed.
    function openKnowledgeItem(row: int, initialQuestion: string): void {
        const card = root.viewModel.knowledgeCard
        if (AppLayout.usesExpandedContent(root.windowWidth))
            (knowledgeItemDialog.createObject(root, { editor: card.newDialogEditor(row, initialQuestion) }) as KnowledgeBaseItemDialog).open()
        else
            card.openItemPage(row, initialQuestion)
    }
    Component {
        id: knowledgeItemDialog
        KnowledgeBaseItemDialog {
            id: itemDialog
            property bool changed: false
            parent: Overlay.overlay
            onFinished: (result) => { itemDialog.changed = result !== false }
            // The dialog goes before its editor, so no binding reads a deleted one.
            onClosed: {
                var editor = itemDialog.editor
                var changed = itemDialog.changed
                itemDialog.destroy()
                root.viewModel.knowledgeCard.releaseEditor(editor, changed)
            }
        }
    }

    function openRename(resumeId: string, title: string) {
        renameDialog.resumeId = resumeId
        renameField.text = title
        renameDialog.open()
    }

    function openDelete(resumeId: string) {
        deleteDialog.resumeId = resumeId
        deleteDialog.open()
    }

    ResumeImportPaymentDialog {
        id: paymentDialog
        parent: Overlay.overlay
        onChosen: function(choice) { root.viewModel.answerPayment(choice) }
        onCancelled: root.viewModel.cancelPayment()
    }

    AdaptiveAppDialog {
        id: renameDialog
        objectName: "resumeRenameDialog"
        property string resumeId
        parent: Overlay.overlay
        title: qsTr("Rename")
        icon: "edit"
        maxWidth: 460
        onOpened: renameField.forceActiveFocus()
        TextField {
            id: renameField
            objectName: "resumeRenameField"
            width: parent.width
            selectByMouse: true
            Accessible.name: qsTr("Resume title")
        }
        actions: [
            AppButton {
                objectName: "resumeRenameCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: renameDialog.close()
            },
            AppButton {
                objectName: "resumeRenameUpdate"
                label: qsTr("Update")
                loading: root.viewModel.rename.running
                onClicked: root.viewModel.rename.trigger({ resumeId: renameDialog.resumeId, title: renameField.text })
            }
        ]
    }

    AdaptiveAppDialog {
        id: deleteDialog
        objectName: "resumeDeleteDialog"
        property string resumeId
        parent: Overlay.overlay
        title: qsTr("Delete resume")
        icon: "delete"
        accentColor: AppTheme.danger
        maxWidth: 460
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to delete this resume?")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        actions: [
            AppButton {
                objectName: "resumeDeleteCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: deleteDialog.close()
            },
            AppButton {
                objectName: "resumeDeleteConfirm"
                label: qsTr("Delete")
                variant: AppTheme.ButtonDanger
                loading: root.viewModel.deleteResume.running
                onClicked: root.viewModel.deleteResume.trigger(deleteDialog.resumeId)
            }
        ]
    }
}
