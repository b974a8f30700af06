import QtQuick
import QtQuick.Controls
import Kestrova

// One candidate of the review: a header with its tick box, title and hint that opens the
// editor below it (keywords and answer side by side from 680 wide), and the source evidence.
Column {
    id: root
    required property KnowledgeImportReviewModel review
    required property int rowIndex
    required property string title
    required property string evidence
    required property bool hasEvidence
    required property bool selected
    required property bool expanded
    readonly property bool editable: !root.review.save.running

    objectName: "knowledge-import-review-row-" + rowIndex
    spacing: 0

    // The field the review asks for, after a save stopped at this row.
    function focusField(question: bool): void {
        if (question)
            questionField.field.forceActiveFocus()
        else
            answerField.field.forceActiveFocus()
    }

    Rectangle {
        id: header
        objectName: "knowledge-import-review-row-header"
        width: root.width
        height: headerRow.implicitHeight + 24
        color: root.selected ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.05) : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: root.title
        Accessible.onPressAction: if (root.editable) root.review.toggleExpanded(root.rowIndex)
        TapHandler {
            enabled: root.editable
            onTapped: root.review.toggleExpanded(root.rowIndex)
        }
        Row {
            id: headerRow
            x: 8
            y: 12
            width: parent.width - 16
            spacing: 10
            CheckBox {
                id: tick
                objectName: "knowledge-import-review-row-select"
                // The review decides: a tap asks it, the box shows what it holds.
                checkable: false
                checked: root.selected
                enabled: root.editable
                padding: 0
                Accessible.name: root.title
                onClicked: root.review.setSelected(root.rowIndex, !root.selected)
            }
            Column {
                width: headerRow.width - tick.width - arrow.width - 2 * headerRow.spacing
                spacing: 4
                Text {
                    objectName: "knowledge-import-review-row-title"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, 600)
                    color: AppTheme.ink
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: qsTr("You can edit extracted results before saving")
                    font: AppTheme.font(12)
                    color: AppTheme.mutedText
                    wrapMode: Text.Wrap
                }
            }
            AppIcon {
                id: arrow
                width: 20
                height: 20
                name: root.expanded ? "expand_less" : "expand_more"
                color: AppTheme.mutedText
            }
        }
    }

    Item {
        id: editor
        width: root.width
        height: root.expanded ? fields.implicitHeight + 16 : 0
        clip: true
        visible: height > 0
        Behavior on height { NumberAnimation { duration: 200 } }
        Column {
            id: fields
            x: 8
            width: parent.width - 16
            spacing: 12
            Item {
                id: pair
                readonly property bool wide: pair.width >= 680
                width: parent.width
                height: pair.wide ? Math.max(questionField.height, answerField.height)
                                  : questionField.height + 12 + answerField.height
                KnowledgeBaseDialogTextField {
                    id: questionField
                    objectName: "knowledge-import-review-question"
                    width: pair.wide ? (pair.width - 16) / 3 : pair.width
                    label: qsTr("Matching keywords")
                    helpText: questionField.text.length + " / " + 200
                    helpLines: 1
                    minLines: 2
                    enabled: root.editable
                    Component.onCompleted: questionField.text = root.review.questionText(root.rowIndex)
                    onTextChanged: {
                        if (questionField.text.length > 200)
                            questionField.text = questionField.text.substring(0, 200)
                        root.review.setQuestion(root.rowIndex, questionField.text)
                    }
                }
                KnowledgeBaseDialogTextField {
                    id: answerField
                    objectName: "knowledge-import-review-answer"
                    x: pair.wide ? questionField.width + 16 : 0
                    y: pair.wide ? 0 : questionField.height + 12
                    width: pair.wide ? (pair.width - 16) * 2 / 3 : pair.width
                    label: qsTr("Reference answer")
                    helpText: answerField.text.length + " / " + 1000
                    helpLines: 1
                    minLines: 5
                    enabled: root.editable
                    Component.onCompleted: answerField.text = root.review.answerText(root.rowIndex)
                    onTextChanged: {
                        if (answerField.text.length > 1000)
                            answerField.text = answerField.text.substring(0, 1000)
                        root.review.setAnswer(root.rowIndex, answerField.text)
                    }
                }
            }
            Column {
                visible: root.hasEvidence
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("Source evidence")
                    font: AppTheme.font(13, 700)
                    color: AppTheme.secondaryText
                }
                Text {
                    objectName: "knowledge-import-review-evidence"
                    width: parent.width
                    text: root.evidence
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    Rectangle { width: root.width; height: 1; color: AppTheme.border }
}
