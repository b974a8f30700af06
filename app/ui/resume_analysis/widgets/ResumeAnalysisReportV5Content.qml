pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The current report: the interviewer's first impression with the questions most likely to
// come first, the topics they will dig into, the fundamentals that may come up and the
// closing disclaimer. Service text is plain text throughout.
// Embedded (a host page owns the navigation): no topics heading, no empty-topics note and no
// disclaimer; topics without cards with their evidence open; sectionItem() gives the host
// each part's section. A host may also put its own summary in place of the summary card
// (summarySource, a ResumeAnalysisSummarySlot file) and open topics itself (hostOpensTopics:
// a first question then asks through openTopicRequested instead of scrolling).
Column {
    id: root
    required property ResumeAnalysisReportContent content
    // The view that scrolls to a topic.
    property Flickable scroller: null
    property bool showDisclaimer: true
    // The summary card's footer: the report actions.
    property bool showActions: true
    property bool compact: false
    property string updateLabel: ""
    property bool embedded: false
    property bool hostOpensTopics: false
    // Qt.resolvedUrl of the host's ResumeAnalysisSummarySlot file; empty: the summary card.
    property string summarySource
    signal startInterviewRequested()
    signal updateRequested()
    signal openTopicRequested(int topicIndex)

    readonly property bool wide: root.width >= 640
    readonly property bool ownSummary: root.summarySource !== ""
    objectName: "resume-analysis-v5"

    // Brings the topic's card to the top of the scrolling view.
    // Flickable's contentY and contentHeight are not FINAL, so Qt 6.4 cannot compile this.
    // qmllint disable compiler
    function openTopic(index: int) {
        if (root.hostOpensTopics) {
            root.openTopicRequested(index)
            return
        }
        const card = index >= 0 ? topicCards.itemAt(index) : null
        if (!root.scroller || !card)
            return
        const target = card.mapToItem(root.scroller.contentItem, 0, 0).y
        const limit = Math.max(0, root.scroller.contentHeight - root.scroller.height)
        scroll.to = Math.min(Math.max(0, target), limit)
        scroll.restart()
    }
    // qmllint enable compiler

    // The section of a part ("summary", "topic", "checklist"), or null when it is not shown.
    function sectionItem(kind: string, index: int): Item {
        const found = root.partItem(kind, index)
        return found !== null && found.visible ? found : null
    }
    function partItem(kind: string, index: int): Item {
        if (kind === "summary" && index === 0 && root.ownSummary)
            return summaryLoader
        if (kind === "summary" && index === 0)
            return summary
        if (kind === "topic" && index >= 0)
            return topicCards.itemAt(index)
        if (kind === "checklist" && index === 0)
            return checklistSection
        return null
    }

    NumberAnimation {
        id: scroll
        target: root.scroller
        property: "contentY"
        duration: 320
        easing.type: Easing.OutCubic
    }

    // ---- summary card
    AppCard {
        id: summary
        objectName: "resume-analysis-v5-summary"
        readonly property real side: root.wide ? 32 : 16
        visible: !root.ownSummary
        width: root.width
        height: visible ? summaryColumn.implicitHeight + (root.wide ? 28 + 26 : 36) : 0
        insets: 0
        Column {
            id: summaryColumn
            x: summary.side
            y: root.wide ? 28 : 18
            width: summary.width - 2 * summary.side
            Text {
                width: parent.width
                text: qsTr("The interviewer's first impression of this resume")
                wrapMode: Text.Wrap
                font: AppTheme.fonts.labelMedium
                color: AppTheme.accent
            }
            Item { width: 1; height: 10; visible: impression.visible }
            Text {
                id: impression
                objectName: "resume-analysis-v5-impression"
                visible: root.content.impression !== ""
                width: parent.width
                text: root.content.impression
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppTheme.serifFamily
                font.pixelSize: Math.round((root.wide ? 26 : 19) * AppTheme.fontScale)
                lineHeight: 1.15
                color: AppTheme.ink
            }
            Item { width: 1; height: root.wide ? 26 : 16; visible: firstBlock.visible }
            Column {
                id: firstBlock
                visible: root.content.firstQuestions.count > 0
                width: parent.width
                Flow {
                    width: parent.width
                    spacing: 10
                    Text {
                        objectName: "resume-analysis-v5-first-questions-title"
                        width: Math.min(implicitWidth, parent.width)
                        text: root.content.firstQuestionsTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.fonts.titleSmall
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        topPadding: 2
                        text: qsTr("Tap to see how to answer")
                        font: AppTheme.fonts.bodySmall
                        color: AppTheme.mutedText
                    }
                }
                Item { width: 1; height: 6 }
                Repeater {
                    model: root.content.firstQuestions
                    delegate: AbstractButton {
                        id: firstRow
                        required property int position
                        required property int topicIndex
                        required property string questionText
                        objectName: "resume-analysis-v5-first-question-" + firstRow.position
                        width: summaryColumn.width
                        implicitHeight: implicitContentHeight
                        padding: 0
                        text: firstRow.questionText
                        Accessible.name: firstRow.questionText
                        onClicked: root.openTopic(firstRow.topicIndex)
                        background: Item {
                            Rectangle {
                                visible: firstRow.position > 0
                                width: parent.width
                                height: 1
                                color: AppTheme.border
                            }
                        }
                        contentItem: Row {
                            topPadding: 10
                            bottomPadding: 10
                            Text {
                                width: 28
                                text: String(firstRow.position + 1)
                                textFormat: Text.PlainText
                                font.family: AppTheme.serifFamily
                                font.pixelSize: Math.round(18 * AppTheme.fontScale)
                                color: AppTheme.accent
                            }
                            Text {
                                width: summaryColumn.width - 28
                                text: firstRow.questionText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: AppTheme.fonts.bodyLarge
                                color: firstRow.hovered ? AppTheme.accent : AppTheme.ink
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: firstBlock.visible ? 10 : 16 }
            ResumeAnalysisReportActions {
                visible: root.showActions
                width: parent.width
                compact: root.compact
                updateLabel: root.updateLabel
                onStartInterviewRequested: root.startInterviewRequested()
                onUpdateRequested: root.updateRequested()
            }
        }
    }

    // The host's own summary, from its file (a Bound file's component cannot go to a Loader).
    Loader {
        id: summaryLoader
        objectName: "resume-analysis-v5-own-summary"
        visible: root.ownSummary && status === Loader.Ready
        width: root.width
        function follow(): void {
            if (root.ownSummary)
                summaryLoader.setSource(root.summarySource, {
                    impression: root.content.impression,
                    questions: root.content.firstQuestionTexts
                })
            else
                summaryLoader.source = ""
        }
        Component.onCompleted: summaryLoader.follow()
    }
    Connections {
        target: root
        function onSummarySourceChanged() { summaryLoader.follow() }
    }
    Binding {
        target: summaryLoader.item as ResumeAnalysisSummarySlot
        property: "impression"
        value: root.content.impression
        when: summaryLoader.item !== null
    }
    Binding {
        target: summaryLoader.item as ResumeAnalysisSummarySlot
        property: "questions"
        value: root.content.firstQuestionTexts
        when: summaryLoader.item !== null
    }
    Connections {
        target: summaryLoader.item as ResumeAnalysisSummarySlot
        function onQuestionTapped(index: int) { root.openTopic(root.content.firstQuestionTopic(index)) }
    }

    // ---- topics
    Item { width: 1; height: 36; visible: !root.embedded }
    SectionHeading {
        visible: !root.embedded
        width: root.width
        title: qsTr("Topics they will dig into")
        subtitle: root.content.topicsSubtitle
        prominent: false
    }
    Item { width: 1; height: 14; visible: !root.embedded }
    AppCard {
        id: noTopics
        objectName: "resume-analysis-v5-no-topics"
        visible: root.content.topicCount === 0 && !root.embedded
        width: root.width
        height: visible ? noTopicsText.implicitHeight + 2 * insets : 0
        insets: root.wide ? 28 : 18
        Text {
            id: noTopicsText
            width: noTopics.width - 2 * noTopics.insets
            text: qsTr("The resume has little to follow up on, so there are no topics to dig into yet. Add project or work details and analyze again.")
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
    }
    Column {
        width: root.width
        topPadding: root.embedded && root.content.topicCount > 0 ? 56 : 0
        spacing: root.embedded ? 56 : 14
        Repeater {
            id: topicCards
            model: root.content.topics
            delegate: AppCard {
                id: topic
                required property int topicIndex
                required property string title
                required property string why
                required property string avoid
                required property int questionCount
                required property int pointCount
                required property int evidenceCount
                required property string evidenceLabel
                property bool evidenceOpen: false
                // Embedded topics have no card and keep their evidence open.
                readonly property bool flat: root.embedded
                readonly property real indent: root.wide && !topic.flat ? 32 : 0
                readonly property real side: topic.flat ? 0 : root.wide ? 28 : 18
                readonly property real pad: topic.flat ? 0 : root.wide ? 24 : 20
                readonly property real inner: topic.width - 2 * topic.side
                readonly property real numberWidth: topic.flat ? 38 : 32
                objectName: "resume-analysis-v5-topic-" + topic.topicIndex
                width: root.width
                height: topicColumn.implicitHeight + 2 * topic.pad
                insets: 0
                color: topic.flat ? "transparent" : "white"
                border.width: topic.flat ? 0 : 1
                Column {
                    id: topicColumn
                    x: topic.side
                    y: topic.pad
                    width: topic.inner
                    Row {
                        spacing: 0
                        Text {
                            id: topicNumber
                            width: topic.numberWidth
                            text: String(topic.topicIndex + 1)
                            textFormat: Text.PlainText
                            font.family: AppTheme.serifFamily
                            font.pixelSize: Math.round((topic.flat ? 30 : 24) * AppTheme.fontScale)
                            font.bold: topic.flat
                            color: AppTheme.accent
                        }
                        Text {
                            width: topic.inner - topic.numberWidth
                            anchors.baseline: topicNumber.baseline
                            text: topic.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: topic.flat ? AppTheme.font(24, 700) : AppTheme.font(18, 600)
                            color: AppTheme.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    Item { width: 1; height: topic.flat ? 10 : 6; visible: whyText.visible }
                    Text {
                        id: whyText
                        objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-why"
                        visible: topic.why !== ""
                        x: topic.indent
                        width: topic.inner - topic.indent
                        text: topic.why
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.font(topic.flat ? 15 : 14)
                        color: topic.flat ? AppTheme.ink : AppTheme.secondaryText
                    }
                    Item { width: 1; height: root.wide || topic.flat ? 18 : 16; visible: body.visible }
                    Grid {
                        id: body
                        readonly property bool asks: topic.questionCount > 0
                        readonly property bool answers: topic.pointCount > 0 || topic.avoid !== ""
                        readonly property int shown: (body.asks ? 1 : 0) + (body.answers ? 1 : 0)
                        readonly property real cell: (topic.inner - topic.indent - (body.columns - 1) * body.columnSpacing) / body.columns
                        visible: body.shown > 0
                        x: topic.indent
                        columns: root.wide && body.shown === 2 ? 2 : 1
                        columnSpacing: 24
                        rowSpacing: 16
                        Column {
                            objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-ask"
                            visible: body.asks
                            width: body.cell
                            spacing: 10
                            ColumnLabel { text: qsTr("How they will ask") }
                            Column {
                                width: parent.width
                                spacing: 12
                                Repeater {
                                    model: root.content.topicQuestions
                                    delegate: Row {
                                        id: question
                                        required property int owner
                                        required property string text
                                        required property string typeLabel
                                        required property string typeLook
                                        visible: question.owner === topic.topicIndex
                                        width: body.cell
                                        spacing: 10
                                        TypeTag {
                                            id: questionTag
                                            visible: question.typeLabel !== ""
                                            label: question.typeLabel
                                            look: question.typeLook
                                        }
                                        Text {
                                            width: body.cell - (questionTag.visible ? questionTag.width + 10 : 0)
                                            text: question.text
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            font: AppTheme.fonts.bodyMedium
                                            color: AppTheme.ink
                                        }
                                    }
                                }
                            }
                        }
                        Column {
                            objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-answer"
                            visible: body.answers
                            width: body.cell
                            spacing: 10
                            ColumnLabel { text: qsTr("How to answer") }
                            Rectangle {
                                visible: topic.pointCount > 0
                                width: parent.width
                                height: points.implicitHeight + 24
                                radius: 10
                                color: AppTheme.badgeColors(AppTheme.BadgeAccent).background
                                Column {
                                    id: points
                                    x: 12
                                    y: 12
                                    width: parent.width - 24
                                    spacing: 8
                                    Repeater {
                                        model: root.content.topicPoints
                                        delegate: Item {
                                            id: point
                                            required property int key
                                            required property int owner
                                            required property string text
                                            required property bool badge
                                            objectName: "resume-analysis-v5-point-" + point.key
                                            visible: point.owner === topic.topicIndex
                                            width: points.width
                                            height: visible ? pointFlow.implicitHeight : 0
                                            Rectangle {
                                                y: 8
                                                width: 5
                                                height: 5
                                                radius: 2.5
                                                color: AppTheme.accent
                                            }
                                            Row {
                                                id: pointFlow
                                                x: 13
                                                width: parent.width - 13
                                                spacing: 6
                                                Rectangle {
                                                    id: pointBadge
                                                    objectName: "resume-analysis-v5-point-badge"
                                                    visible: point.badge
                                                    width: badgeText.implicitWidth + 12
                                                    height: badgeText.implicitHeight + 4
                                                    radius: 4
                                                    color: "white"
                                                    border.width: 1
                                                    border.color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.35)
                                                    Text {
                                                        id: badgeText
                                                        anchors.centerIn: parent
                                                        text: qsTr("Decide beforehand")
                                                        font: AppTheme.fonts.labelSmall
                                                        color: AppTheme.accent
                                                    }
                                                }
                                                Text {
                                                    objectName: "resume-analysis-v5-point-text"
                                                    width: pointFlow.width - (pointBadge.visible ? pointBadge.width + 6 : 0)
                                                    text: point.text
                                                    textFormat: Text.PlainText
                                                    wrapMode: Text.Wrap
                                                    font: AppTheme.fonts.bodyMedium
                                                    color: AppTheme.ink
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-avoid"
                                visible: topic.avoid !== ""
                                width: parent.width
                                height: avoidRow.implicitHeight + 20
                                radius: 10
                                color: AppTheme.badgeColors(AppTheme.BadgeWarning).background
                                Row {
                                    id: avoidRow
                                    x: 12
                                    y: 10
                                    spacing: 10
                                    Text {
                                        id: avoidLabel
                                        text: qsTr("Avoid")
                                        font: AppTheme.font(13, 600)
                                        color: AppTheme.badgeColors(AppTheme.BadgeWarning).content
                                    }
                                    Text {
                                        width: body.cell - 24 - avoidLabel.width - 10
                                        text: topic.avoid
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: AppTheme.fonts.bodyMedium
                                        color: AppTheme.ink
                                    }
                                }
                            }
                        }
                    }
                    Item { width: 1; height: topic.flat ? 22 : 12; visible: evidence.visible }
                    Column {
                        id: evidence
                        visible: topic.evidenceCount > 0
                        x: topic.indent
                        width: topic.inner - topic.indent
                        clip: true
                        // Embedded: the evidence always listed, under a rule.
                        Rectangle { visible: topic.flat; width: parent.width; height: 1; color: AppTheme.border }
                        Item { visible: topic.flat; width: 1; height: 16 }
                        Text {
                            objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-evidence-label"
                            visible: topic.flat
                            bottomPadding: 8
                            text: topic.evidenceLabel
                            textFormat: Text.PlainText
                            font: AppTheme.font(13, 600)
                            color: AppTheme.secondaryText
                        }
                        AbstractButton {
                            id: evidenceToggle
                            visible: !topic.flat
                            objectName: "resume-analysis-v5-topic-" + topic.topicIndex + "-evidence-toggle"
                            text: topic.evidenceLabel
                            checked: topic.evidenceOpen
                            Accessible.name: text
                            Accessible.role: Accessible.Button
                            onClicked: topic.evidenceOpen = !topic.evidenceOpen
                            implicitHeight: 28
                            implicitWidth: implicitContentWidth
                            background: null
                            contentItem: Row {
                                spacing: 4
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron_right"
                                    width: 16
                                    height: 16
                                    color: AppTheme.mutedText
                                    rotation: topic.evidenceOpen ? 90 : 0
                                    Behavior on rotation {
                                        NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
                                    }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: evidenceToggle.text
                                    textFormat: Text.PlainText
                                    font: AppTheme.fonts.bodySmall
                                    color: AppTheme.mutedText
                                }
                            }
                        }
                        Item {
                            readonly property bool shown: topic.evidenceOpen || topic.flat
                            width: parent.width
                            height: shown ? quotes.implicitHeight + 2 : 0
                            clip: true
                            Behavior on height {
                                enabled: !topic.flat
                                NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] }
                            }
                            Column {
                                id: quotes
                                y: 2
                                width: parent.width
                                spacing: topic.flat ? 12 : 10
                                Repeater {
                                    model: topic.evidenceOpen || topic.flat ? root.content.topicEvidence : null
                                    delegate: Item {
                                        id: quote
                                        required property int owner
                                        required property string text
                                        required property string source
                                        visible: quote.owner === topic.topicIndex
                                        width: quotes.width
                                        height: visible ? quoteColumn.implicitHeight : 0
                                        Rectangle {
                                            width: 2
                                            height: parent.height
                                            color: AppTheme.border
                                        }
                                        Column {
                                            id: quoteColumn
                                            x: 12
                                            width: parent.width - 12
                                            spacing: 2
                                            Text {
                                                visible: quote.source !== ""
                                                width: parent.width
                                                text: quote.source
                                                textFormat: Text.PlainText
                                                wrapMode: Text.Wrap
                                                font: AppTheme.fonts.labelSmall
                                                color: AppTheme.mutedText
                                            }
                                            Text {
                                                objectName: "resume-analysis-v5-quote"
                                                width: parent.width
                                                text: "\u201c" + quote.text + "\u201d"
                                                textFormat: Text.PlainText
                                                wrapMode: Text.Wrap
                                                font: AppTheme.fonts.bodySmall
                                                color: AppTheme.secondaryText
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- fundamentals
    Item { width: 1; height: root.embedded ? 56 : 36; visible: checklistSection.visible }
    Column {
        id: checklistSection
        objectName: "resume-analysis-v5-checklist-section"
        visible: root.content.checklist.count > 0
        width: root.width
        SectionHeading {
            width: root.width
            title: qsTr("Fundamentals that may come up")
            subtitle: root.content.checklistSubtitle
            prominent: root.embedded
        }
        Item { width: 1; height: 14 }
        AppCard {
            id: checklistCard
            objectName: "resume-analysis-v5-checklist"
            readonly property real side: root.wide ? 28 : 18
            width: root.width
            height: visible ? checklistColumn.implicitHeight + 16 : 0
            insets: 0
            Column {
                id: checklistColumn
                x: checklistCard.side
                y: 8
                width: checklistCard.width - 2 * checklistCard.side
                Repeater {
                    model: root.content.checklist
                    delegate: Item {
                        id: checklistRow
                        required property int position
                        required property string number
                        required property string text
                        width: checklistColumn.width
                        height: checklistText.implicitHeight + 22
                        Rectangle {
                            visible: checklistRow.position > 0
                            width: parent.width
                            height: 1
                            color: AppTheme.border
                        }
                        TabularText {
                            y: 11
                            width: 28
                            text: checklistRow.number
                            font: AppTheme.font(13, 600)
                            color: AppTheme.mutedText
                        }
                        Text {
                            id: checklistText
                            x: 28
                            y: 11
                            width: parent.width - 28
                            text: checklistRow.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.fonts.bodyMedium
                            color: AppTheme.ink
                        }
                    }
                }
            }
        }
    }

    Item { width: 1; height: 24; visible: disclaimer.visible }
    Text {
        id: disclaimer
        objectName: "resume-analysis-v5-disclaimer"
        visible: root.showDisclaimer && !root.embedded
        width: root.width
        text: qsTr("These questions are inferred from your resume, and a real interview may not ask them all. The analysis reads only the resume text, not a specific role.")
        wrapMode: Text.Wrap
        font: AppTheme.fonts.bodySmall
        color: AppTheme.mutedText
    }

    component SectionHeading: Flow {
        id: sectionHeading
        property string title
        property string subtitle
        property bool prominent: false
        spacing: 12
        Text {
            text: sectionHeading.title
            textFormat: Text.PlainText
            font: sectionHeading.prominent ? AppTheme.font(24, 700) : AppTheme.font(19, 600)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            visible: sectionHeading.subtitle !== ""
            topPadding: 6
            text: sectionHeading.subtitle
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodySmall
            color: AppTheme.mutedText
        }
    }

    component ColumnLabel: Text {
        font: AppTheme.font(12, 600)
        color: AppTheme.mutedText
    }

    component TypeTag: Rectangle {
        id: tag
        property string label
        property string look: "neutral"
        readonly property appBadgeColors tone: AppTheme.badgeColors(tag.look === "knowledge" ? AppTheme.BadgeAccent
                                                                   : tag.look === "challenge" ? AppTheme.BadgeWarning
                                                                   : AppTheme.BadgeNeutral)
        width: tagText.implicitWidth + 12
        height: tagText.implicitHeight + 4
        radius: 4
        color: tag.look === "neutral" ? "white" : tag.tone.background
        border.width: tag.look === "neutral" ? 1 : 0
        border.color: AppTheme.border
        Text {
            id: tagText
            objectName: "resume-analysis-v5-type-tag"
            anchors.centerIn: parent
            text: tag.label
            textFormat: Text.PlainText
            font: AppTheme.fonts.labelSmall
            color: tag.look === "neutral" ? AppTheme.mutedText : tag.tone.content
        }
    }
}
