pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// One attempt as a report page: a progress header while it waits or runs, a header with the
// reason when it failed or was cancelled, else the second layout (when the attempt has one),
// the first layout, or "Report unavailable". Service text is plain text throughout.
// A host page that owns the navigation sets embedded (the second layout's embedded form) and
// hostOpensTopics, finds each part's section with sectionItem() and opens topics itself on
// openTopicRequested.
Column {
    id: root
    required property JdAnalysisReportContent content
    // Hands out the route's initial topic once, for the attempt the route opened.
    property JdAnalysisViewModel analysis: null
    property bool canUseForInterview: false
    property bool showDisclaimer: false
    // The view the second layout scrolls to open a topic.
    property Flickable scroller: null
    // Whether the window shows this layout: only that one makes the second layout's content.
    property bool inShownLayout: true
    property bool embedded: false
    property bool hostOpensTopics: false
    signal useForInterview(int attemptId, string title)
    signal openTopicRequested(int topicIndex)

    // The section of a report part ("summary", "topic", "checklist", "askEmployer" with its
    // index) in the second layout, or null when it is not shown.
    function sectionItem(kind: string, index: int): Item {
        const v2 = secondLayout.itemAt(0) as JdAnalysisReportV2Content
        return v2 ? v2.sectionItem(kind, index) : null
    }

    readonly property string shownPage: root.content.page
    readonly property int tone: root.content.statusTone
    spacing: 16

    // Header of every page but the second layout.
    AppCard {
        id: header
        objectName: "jd-analysis-report-header"
        visible: root.shownPage !== "v2" && root.shownPage !== ""
        width: root.width
        height: visible ? headerColumn.implicitHeight + 2 * insets : 0
        Column {
            id: headerColumn
            width: header.width - 2 * header.insets
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(titleFlow.implicitHeight, useButton.visible ? useButton.height : 0)
                Flow {
                    id: titleFlow
                    width: parent.width - (useButton.visible ? useButton.width + 12 : 0)
                    spacing: 8
                    Text {
                        objectName: "jd-analysis-report-title"
                        width: Math.min(implicitWidth, titleFlow.width)
                        text: root.content.headerTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.fonts.titleLarge
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    AppBadge {
                        label: root.content.statusLabel
                        tone: root.tone
                    }
                }
                AppButton {
                    id: useButton
                    objectName: "jd-analysis-use-for-interview"
                    visible: root.shownPage === "v1" && root.canUseForInterview
                    anchors.right: parent.right
                    dense: true
                    label: qsTr("Use for interview")
                    iconName: "play"
                    onClicked: root.useForInterview(root.content.attemptId, root.content.attachmentTitle)
                }
            }
            Text {
                objectName: "jd-analysis-report-body"
                visible: text !== ""
                width: parent.width
                text: root.content.headerBody
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.secondaryText
            }
            ProgressBar {
                objectName: "jd-analysis-progress"
                visible: root.shownPage === "progress"
                width: parent.width
                indeterminate: true
                Accessible.name: root.content.statusLabel
            }
        }
    }

    // The first layout's sections that have items.
    Repeater {
        model: root.shownPage === "v1" ? root.content.sections : null
        delegate: Column {
            id: sectionColumn
            required property int section
            required property string heading
            width: root.width
            spacing: 10
            Row {
                spacing: 8
                Rectangle {
                    width: 3
                    height: 16
                    radius: 1.5
                    color: AppTheme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: sectionColumn.heading
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.titleMedium
                    color: AppTheme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Repeater {
                model: root.content.blocks
                delegate: AppCard {
                    id: block
                    required property int key
                    required property int section
                    required property string title
                    required property string text
                    required property string goodSignal
                    required property string riskSignal
                    visible: block.section === sectionColumn.section
                    width: root.width
                    height: visible ? blockColumn.implicitHeight + 2 * insets : 0
                    Column {
                        id: blockColumn
                        width: block.width - 2 * block.insets
                        spacing: 6
                        Text {
                            width: parent.width
                            text: block.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.fonts.titleSmall
                            color: AppTheme.ink
                        }
                        Text {
                            visible: block.text !== ""
                            width: parent.width
                            text: block.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.fonts.bodyMedium
                            color: AppTheme.secondaryText
                        }
                        Repeater {
                            model: root.content.bullets
                            delegate: Row {
                                id: bullet
                                required property int owner
                                required property string text
                                visible: bullet.owner === block.key
                                spacing: 8
                                Rectangle {
                                    y: Math.round(bulletText.implicitHeight / Math.max(1, bulletText.lineCount) / 2 - 2.5) // centred on the first line
                                    width: 5
                                    height: 5
                                    radius: 2.5
                                    color: AppTheme.mutedText
                                }
                                Text {
                                    id: bulletText
                                    width: blockColumn.width - 13
                                    text: bullet.text
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: AppTheme.fonts.bodyMedium
                                    color: AppTheme.ink
                                }
                            }
                        }
                        SignalRow {
                            visible: block.goodSignal !== ""
                            width: parent.width
                            label: qsTr("Good signal")
                            tone: AppTheme.BadgeSuccess
                            signalText: block.goodSignal
                        }
                        SignalRow {
                            visible: block.riskSignal !== ""
                            width: parent.width
                            label: qsTr("Risk signal")
                            tone: AppTheme.BadgeWarning
                            signalText: block.riskSignal
                        }
                    }
                }
            }
        }
    }

    // The second layout, made when it first shows so its initial topic opens once (and only
    // in the layout the window shows: the other one must not take the topic).
    Repeater {
        id: secondLayout
        model: root.shownPage === "v2" && root.inShownLayout ? 1 : 0
        delegate: JdAnalysisReportV2Content {
            width: root.width
            content: root.content
            scroller: root.scroller
            showDisclaimer: root.showDisclaimer
            showAction: root.canUseForInterview
            analysis: root.analysis
            embedded: root.embedded
            hostOpensTopics: root.hostOpensTopics
            onUseForInterview: root.useForInterview(root.content.attemptId, root.content.attachmentTitle)
            onOpenTopicRequested: topicIndex => root.openTopicRequested(topicIndex)
        }
    }

    component SignalRow: Row {
        id: signalRow
        property string label
        property int tone
        property string signalText
        spacing: 8
        AppBadge {
            id: badge
            label: signalRow.label
            tone: signalRow.tone
        }
        Text {
            width: signalRow.width - 8 - badge.width
            text: signalRow.signalText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
    }
}
