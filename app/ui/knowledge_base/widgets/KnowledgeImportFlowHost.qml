pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Kestrova

// What a screen with a knowledge import shows for it: the file picker and the review dialog
// (expanded windows; narrower ones get the review's page from the flow). A host that is not
// active (a layout kept hidden) leaves both to the one shown.
Item {
    id: host
    required property KnowledgeImportFlow flow
    required property bool expanded
    property bool active: true
    property string pickerName: "knowledgeImportFilePicker"
    width: 0
    height: 0

    Binding {
        target: host.flow
        property: "expanded"
        value: host.expanded
        when: host.active
    }

    Connections {
        target: host.flow
        function onFilePickRequested(): void {
            if (host.active)
                picker.open()
        }
        function onReviewRequested(review: KnowledgeImportReviewModel): void {
            if (host.active)
                (reviewHost.createObject(host, { review: review }) as KnowledgeImportReviewDialog).open()
        }
    }

    // The desktop's own chooser where the platform theme has one, else Qt's dialog.
    FileDialog {
        id: picker
        objectName: host.pickerName
        fileMode: FileDialog.OpenFiles
        currentFolder: host.flow.pickerFolder
        title: qsTr("Choose files to import")
        nameFilters: [qsTr("PDF or Markdown (*.pdf *.md *.markdown)")]
        onAccepted: host.flow.chooseImportFiles(picker.selectedFiles)
    }

    Component {
        id: reviewHost
        KnowledgeImportReviewDialog {
            id: reviewDialog
            parent: Overlay.overlay
            onFinished: (result) => host.flow.reviewClosed(reviewDialog.review, result)
            onClosed: reviewDialog.destroy()
        }
    }
}
