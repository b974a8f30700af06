pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The review of an import batch's candidates: the batch's header, one row per candidate and
// the save and cancel buttons. Its host closes when the review asks.
Item {
    id: root
    required property KnowledgeImportReviewModel review

    Connections {
        target: root.review
        function onFocusRequested(index: int, question: bool): void {
            list.positionViewAtIndex(index, ListView.Beginning)
            const row = list.itemAtIndex(index) as KnowledgeImportReviewRow
            if (row)
                row.focusField(question)
        }
    }

    Column {
        id: head
        x: 24
        y: 16
        width: root.width - 48
        spacing: 10
        Row {
            width: parent.width
            spacing: 8
            AppIcon { id: fileIcon; width: 18; height: 18; name: "description"; color: AppTheme.secondaryText }
            Text {
                objectName: "knowledge-import-review-source"
                width: parent.width - fileIcon.width - extracted.width - 16
                text: root.review.sourceFileName
                textFormat: Text.PlainText
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppBadge {
                id: extracted
                objectName: "knowledge-import-review-extracted"
                label: qsTr("%n candidate(s) extracted", "", root.review.extractedCount)
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            AppBadge {
                objectName: "knowledge-import-review-quality"
                label: qsTr("Document quality") + " · " + root.review.qualityLabel
                tone: root.review.qualityIsClear ? AppTheme.BadgeSuccess : AppTheme.BadgeWarning
            }
            AppBadge {
                visible: root.review.warningCount > 0
                label: qsTr("Extraction notes") + " · " + root.review.warningCount
                tone: AppTheme.BadgeWarning
            }
        }
        Text {
            visible: root.review.warningCount > 0
            width: parent.width
            text: root.review.warningsPreview
            textFormat: Text.PlainText
            font: AppTheme.font(12)
            color: AppTheme.mutedText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: qsTr("Confirm matching keywords and reference answers before saving them.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: Math.max(selectedBadge.height, toggleAll.height)
            AppBadge {
                id: selectedBadge
                objectName: "knowledge-import-review-selected"
                anchors.verticalCenter: parent.verticalCenter
                label: qsTr("Selected") + " " + root.review.selectedCount + " / " + root.review.remainingCapacity
                tone: root.review.overCapacity ? AppTheme.BadgeWarning : AppTheme.BadgeNeutral
            }
            AppButton {
                id: toggleAll
                objectName: "knowledge-import-review-toggle-all"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - selectedBadge.width - 12)
                variant: AppTheme.ButtonText
                dense: true
                label: root.review.toggleAllLabel
                enabled: root.review.canToggleAll
                onClicked: root.review.toggleAll()
            }
        }
        Rectangle {
            objectName: "knowledge-import-review-capacity-notice"
            visible: root.review.showsCapacityNotice
            width: parent.width
            height: visible ? noticeRow.implicitHeight + 20 : 0
            radius: 8
            color: AppTheme.lightFill
            border.width: 1
            border.color: AppTheme.border
            Row {
                id: noticeRow
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 8
                AppIcon { id: infoIcon; width: 18; height: 18; name: "info"; color: AppTheme.accent }
                Text {
                    width: parent.width - infoIcon.width - purchase.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Not enough remaining capacity. Select fewer items or expand capacity.")
                    font: AppTheme.font(13)
                    color: AppTheme.ink
                    wrapMode: Text.Wrap
                }
                AppButton {
                    id: purchase
                    objectName: "knowledge-import-review-purchase"
                    anchors.verticalCenter: parent.verticalCenter
                    label: qsTr("Purchase")
                    dense: true
                    enabled: !root.review.save.running
                    onClicked: root.review.purchase()
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "knowledge-import-review-list"
        x: 16
        y: head.y + head.height + 12
        width: root.width - 32
        height: footer.y - y - 8
        clip: true
        model: root.review.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: KnowledgeImportReviewRow {
            width: list.width
            review: root.review
        }
    }
    Text {
        objectName: "knowledge-import-review-empty"
        visible: list.count === 0
        anchors.centerIn: list
        text: qsTr("No knowledge candidates to save")
        font: AppTheme.font(14)
        color: AppTheme.mutedText
    }

    Item {
        id: footer
        width: root.width
        height: saveButton.height + 24
        y: root.height - height
        Rectangle { width: parent.width; height: 1; color: AppTheme.border }
        AppButton {
            id: cancelButton
            objectName: "knowledge-import-review-cancel"
            x: 24
            y: 12
            width: (parent.width - 48 - 12) / 3
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            enabled: !root.review.save.running
            onClicked: root.review.requestClose()
        }
        AppButton {
            id: saveButton
            objectName: "knowledge-import-review-save"
            x: cancelButton.x + cancelButton.width + 12
            y: 12
            width: cancelButton.width * 2
            label: root.review.save.running ? qsTr("Saving")
                                        : qsTr("Save selected items (%1)").arg(root.review.selectedCount)
            loading: root.review.save.running
            enabled: root.review.canSave
            onClicked: root.review.save.trigger()
        }
    }
}
