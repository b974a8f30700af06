import QtQuick
import Kestrova

// The review in a dialog: closes with a KnowledgeImportReviewResult once the review reaches
// an outcome, with nothing when it is left; asks before unsaved changes are lost.
AdaptiveAppDialog {
    id: root
    required property KnowledgeImportReviewModel review
    objectName: "knowledgeImportReviewDialog"
    title: qsTr("Review knowledge candidates")
    icon: "list"
    maxWidth: 900
    maxHeight: 820
    barrierDismissible: false
    guardsClose: true
    scrollable: false
    showActions: false
    showClose: !root.review.save.running
    contentInsets: AppLayout.insets(0, 0, 0, 0)
    onCloseRequested: root.review.requestClose()

    Connections {
        target: root.review
        function onCloseRequested(): void { root.closeWith(undefined) }
        function onCompleted(result: var): void { root.closeWith(result) }
        function onConfirmCloseRequested(): void { prompt.open() }
    }

    KnowledgeImportReviewWorkspace {
        width: parent.width
        // The header takes about 80 of the dialog's height.
        height: Math.min(680, root.limits.maxHeight - 80)
        review: root.review
    }

    KnowledgeImportReviewClosePrompt {
        id: prompt
        review: root.review
    }
}
