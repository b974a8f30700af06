pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The knowledge base on the materials hub: how full it is, the first items (or an
// invitation with starter topics while it is empty), the two ways to add knowledge and,
// last, the recent imports the hub places in it. Wide: header and status on the left (5
// shares), the rest on the right (6).
AppCard {
    id: root
    objectName: "materials-knowledge-base-card"
    required property MaterialsKnowledgeBaseCardModel model
    required property bool wide
    // The hub's recent-imports section, shown last.
    default property alias recentImports: recentHolder.data
    // Taps the hub turns into the item editor, as a dialog or a page.
    signal addItem(string initialQuestion)
    signal openItem(int row)
    insets: 20

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    // The file picker and the review dialog; the hub keeps two layouts, the shown one answers.
    KnowledgeImportFlowHost {
        flow: root.model.importFlow
        expanded: AppLayout.usesExpandedContent(root.windowWidth)
        active: root.visible
        pickerName: "materialsKnowledgeImportFilePicker"
    }

    readonly property bool hasStatus: !root.model.empty
    readonly property bool hasBody: root.model.empty || (!root.model.loading && !root.model.failed)
    readonly property int shownRows: root.wide ? 3 : 2
    readonly property real gap: 32
    readonly property real leftWidth: root.wide ? (width - 2 * insets - gap) * 5 / 11 : width - 2 * insets
    readonly property real rightWidth: root.wide ? (width - 2 * insets - gap) * 6 / 11 : width - 2 * insets

    Grid {
        columns: root.wide ? 2 : 1
        columnSpacing: root.gap
        rowSpacing: 20

        Column {
            id: left
            width: root.leftWidth
            spacing: 20

            Row {
                width: parent.width
                spacing: 12
                Rectangle {
                    width: root.wide ? 44 : 40
                    height: width
                    radius: 10
                    color: AppTheme.lightFill
                    border.color: AppTheme.border
                    AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "book"; color: AppTheme.accent }
                }
                Column {
                    width: parent.width - (root.wide ? 56 : 52)
                    spacing: 4
                    AppText {
                        objectName: "materials-knowledge-base-title"
                        width: parent.width
                        text: qsTr("Knowledge base")
                        Accessible.role: Accessible.Heading
                        font: AppTheme.font(root.wide ? 18 : 17, 700)
                        color: AppTheme.ink
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "materials-knowledge-base-description"
                        width: parent.width
                        text: qsTr("In interviews the AI looks here first and answers with your own experience and words")
                        font: AppTheme.font(root.wide ? 14 : 13)
                        color: AppTheme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }

            // Status: loading, failed, or the usage (none while empty).
            Row {
                objectName: "materials-knowledge-base-loading"
                visible: root.model.loading
                spacing: 8
                AppBusyIndicator { width: 18; height: 18; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Loading the knowledge base")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                }
            }
            Row {
                objectName: "materials-knowledge-base-failed"
                visible: root.model.failed
                spacing: 8
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Couldn't load the knowledge base")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                }
                KnowledgeBaseInlineLink {
                    objectName: "materials-knowledge-base-retry"
                    anchors.verticalCenter: parent.verticalCenter
                    label: qsTr("Retry")
                    fontSize: 15
                    onClicked: root.model.retry()
                }
            }
            Column {
                visible: root.hasStatus && !root.model.loading && !root.model.failed
                width: parent.width
                spacing: 12
                KnowledgeBaseUsageBar {
                    width: parent.width
                    used: root.model.used
                    limit: root.model.limit
                    warn: root.model.warn
                    expandable: true
                    keyPrefix: "materials-knowledge-base"
                    fontSize: 15
                    onExpand: root.model.expandCapacity()
                }
                KnowledgeBaseCapacityNotice {
                    visible: root.model.warn
                    width: parent.width
                    text: root.model.capacityNoticeText
                    keyPrefix: "materials-knowledge-base"
                }
            }
        }

        Column {
            width: root.rightWidth
            spacing: 16

            // Empty: the invitation with the starter topics.
            Column {
                objectName: "materials-knowledge-base-invitation"
                visible: root.model.empty
                width: parent.width
                spacing: 12
                AppText {
                    width: parent.width
                    text: qsTr("Save how you want to answer: your introduction, project details, why you left. The AI answers with them in interviews and makes nothing up.")
                    font: AppTheme.font(14)
                    lineHeight: 1.3
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: ListModel {
                            ListElement { topic: qsTr("Self-introduction") }
                            ListElement { topic: qsTr("Project details") }
                            ListElement { topic: qsTr("Why I left") }
                            ListElement { topic: qsTr("Salary expectations") }
                        }
                        delegate: AbstractButton {
                            id: chip
                            required property string topic
                            objectName: "materials-knowledge-base-starter-" + chip.topic
                            text: chip.topic
                            enabled: root.model.startersActive
                            focusPolicy: Qt.StrongFocus
                            implicitWidth: chip.implicitContentWidth + 28
                            implicitHeight: 34
                            Accessible.name: chip.topic
                            background: Rectangle {
                                radius: height / 2
                                color: AppTheme.lightFill
                                border.color: AppTheme.border
                            }
                            contentItem: Text {
                                text: chip.topic
                                textFormat: Text.PlainText
                                font: AppTheme.font(14)
                                color: chip.enabled ? AppTheme.ink : AppTheme.mutedText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: root.addItem(chip.topic)
                        }
                    }
                }
            }

            // Loaded with items: the first rows and the link to all of them.
            Column {
                visible: root.hasBody && !root.model.empty
                width: parent.width
                spacing: 0
                Repeater {
                    model: root.model.items
                    delegate: AbstractButton {
                        id: row
                        required property int index
                        required property string qaPairId
                        required property string question
                        objectName: "materials-knowledge-base-item-" + row.qaPairId
                        visible: row.index < root.shownRows
                        width: parent.width
                        implicitHeight: 48
                        focusPolicy: Qt.StrongFocus
                        text: row.question
                        Accessible.name: row.question
                        background: Item {
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
                        }
                        // No ids inside: the control defers its content item.
                        contentItem: Item {
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "forum"; color: AppTheme.secondaryText }
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 28
                                anchors.right: parent.right
                                anchors.rightMargin: 26
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.question
                                textFormat: Text.PlainText
                                font: AppTheme.font(14)
                                color: AppTheme.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            AppIcon { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chevron_right"; color: AppTheme.mutedText }
                        }
                        onClicked: root.openItem(row.index)
                    }
                }
                Item { width: 1; height: 8 }
                KnowledgeBaseInlineLink {
                    objectName: "materials-knowledge-base-see-all"
                    label: root.model.seeAllText
                    iconName: "chevron_right"
                    fontSize: 15
                    onClicked: root.model.seeAll()
                }
            }

            // The two ways to add knowledge.
            Column {
                width: parent.width
                spacing: 10
                Row {
                    width: parent.width
                    spacing: 12
                    AppButton {
                        objectName: "materials-knowledge-base-import"
                        width: (parent.width - 12) / 2
                        label: root.model.importFlow.importLabel
                        iconName: root.model.importFlow.importIcon
                        enabled: root.model.importFlow.importEnabled
                        onClicked: root.model.importFlow.triggerImport()
                    }
                    AppButton {
                        objectName: "materials-knowledge-base-manual-add"
                        width: (parent.width - 12) / 2
                        variant: AppTheme.ButtonSecondary
                        label: qsTr("Add by hand")
                        iconName: "add"
                        enabled: root.model.canAdd
                        onClicked: root.addItem("")
                    }
                }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Import PDF or Markdown; it becomes Q&A pairs you check before saving")
                    font: AppTheme.font(12)
                    color: AppTheme.mutedText
                    wrapMode: Text.Wrap
                }
            }

            Column {
                id: recentHolder
                width: parent.width
            }
        }
    }
}
