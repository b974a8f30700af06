pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The second report layout, standalone: the role brief (conclusion, the questions most
// likely to come first, the stated requirements, the action), the focus topics, the
// fundamentals, what to ask the employer, the original JD, the disclaimer and the AI notice.
// Embedded (a host page owns the navigation): the role brief, flat topics with their JD lines
// open, the fundamentals and what to ask the employer under large headings, and the AI notice;
// sectionItem() gives the host each part's section. With hostOpensTopics a first question asks
// through openTopicRequested instead of scrolling.
Column {
    id: root
    required property JdAnalysisReportContent content
    // Hands out the route's initial topic once, when this content is first made.
    property JdAnalysisViewModel analysis: null
    property Flickable scroller: null
    property bool showDisclaimer: false
    property bool showAction: false
    property bool embedded: false
    property bool hostOpensTopics: false
    signal useForInterview()
    signal openTopicRequested(int topicIndex)

    readonly property bool wide: root.width >= 640
    readonly property real gap: root.wide ? 20 : 16
    // Flat topics need more air between them than cards do.
    spacing: root.embedded ? 40 : root.gap

    // Scrolls the enclosing view until the topic's card meets its top.
    // Flickable's contentY and contentHeight are not FINAL, so Qt 6.4 cannot compile this.
    // qmllint disable compiler
    function openTopic(index: int) {
        if (root.hostOpensTopics) {
            root.openTopicRequested(index)
            return
        }
        const card = topicCards.itemAt(index)
        if (!root.scroller || !card)
            return
        const target = card.mapToItem(root.scroller, 0, 0).y + root.scroller.contentY
        const limit = Math.max(0, root.scroller.contentHeight - root.scroller.height)
        scroll.to = Math.min(Math.max(0, target), limit)
        scroll.restart()
    }
    // qmllint enable compiler

    // The section of a part ("summary", "topic", "checklist", "askEmployer"), or null when it
    // is not shown.
    function sectionItem(kind: string, index: int): Item {
        const found = root.partItem(kind, index)
        return found !== null && found.visible ? found : null
    }
    function partItem(kind: string, index: int): Item {
        if (kind === "summary" && index === 0)
            return summary
        if (kind === "topic" && index >= 0)
            return topicCards.itemAt(index)
        if (kind === "checklist" && index === 0)
            return checklistSection
        if (kind === "askEmployer" && index === 0)
            return askEmployerSection
        return null
    }

    NumberAnimation {
        id: scroll
        target: root.scroller
        property: "contentY"
        duration: 320
        easing.type: Easing.OutCubic
    }

    Component.onCompleted: {
        if (root.analysis)
            root.openFirst(root.analysis.takeInitialTopic(root.content.attemptId))
    }
    function openFirst(topic: int) {
        if (topic >= 0 && topic < root.content.topicCount)
            firstFrame.pending = topic
    }
    // Two frames after creation, so the cards have their places.
    Timer {
        id: firstFrame
        property int pending: -1
        interval: 16
        running: pending >= 0
        onTriggered: secondFrame.start()
    }
    Timer {
        id: secondFrame
        interval: 16
        onTriggered: {
            root.openTopic(firstFrame.pending)
            firstFrame.pending = -1
        }
    }

    // Role brief.
    AppCard {
        id: summary
        objectName: "jd-analysis-v2-summary"
        width: root.width
        height: summaryColumn.implicitHeight + 2 * insets
        insets: root.wide ? 24 : 16
        Column {
            id: summaryColumn
            width: summary.width - 2 * summary.insets
            spacing: 12
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Role brief")
                    font: AppTheme.fonts.labelMedium
                    color: AppTheme.accent
                }
                Rectangle {
                    objectName: "jd-analysis-v2-role"
                    visible: root.content.roleName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(roleText.implicitWidth + 16, summaryColumn.width - 80)
                    height: roleText.implicitHeight + 6
                    radius: height / 2
                    color: AppTheme.lightFill
                    Text {
                        id: roleText
                        anchors.centerIn: parent
                        width: parent.width - 16
                        text: root.content.roleName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.fonts.labelMedium
                        color: AppTheme.ink
                    }
                }
            }
            Text {
                objectName: "jd-analysis-v2-conclusion"
                visible: root.content.conclusion !== ""
                width: parent.width
                text: root.content.conclusion
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppTheme.serifFamily
                font.pixelSize: Math.round((root.wide ? 24 : 20) * AppTheme.fontScale)
                color: AppTheme.ink
            }
            Column {
                visible: root.content.firstQuestions.count > 0
                width: parent.width
                spacing: 4
                SummaryHeading {
                    title: root.content.firstQuestionsTitle
                    subtitle: qsTr("Tap to see how to prepare")
                }
                Repeater {
                    model: root.content.firstQuestions
                    delegate: AbstractButton {
                        id: firstRow
                        required property int position
                        required property int topicIndex
                        required property string questionText
                        required property string typeLabel
                        required property string typeLook
                        objectName: "jd-analysis-v2-first-question-" + firstRow.position
                        width: summaryColumn.width
                        implicitHeight: implicitContentHeight + 8 // the row pads its top by 8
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
                            topPadding: 8
                            spacing: 10
                            Text {
                                text: String(firstRow.position + 1)
                                textFormat: Text.PlainText
                                font.family: AppTheme.serifFamily
                                font.pixelSize: Math.round(18 * AppTheme.fontScale)
                                color: AppTheme.accent
                            }
                            QuestionLine {
                                width: summaryColumn.width - 30
                                label: firstRow.typeLabel
                                look: firstRow.typeLook
                                question: firstRow.questionText
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "jd-analysis-v2-requirements"
                visible: root.content.requiredItems.count > 0 || root.content.bonusItems.count > 0
                width: parent.width
                spacing: 8
                SummaryHeading {
                    title: qsTr("Requirements stated in the JD")
                }
                RequirementRow {
                    objectName: "jd-analysis-v2-requirements-required"
                    width: parent.width
                    visible: root.content.requiredItems.count > 0
                    label: qsTr("Required")
                    items: root.content.requiredItems
                    bonus: false
                }
                RequirementRow {
                    objectName: "jd-analysis-v2-requirements-bonus"
                    width: parent.width
                    visible: root.content.bonusItems.count > 0
                    label: qsTr("Bonus")
                    items: root.content.bonusItems
                    bonus: true
                }
            }
            AppButton {
                objectName: "jd-analysis-v2-use-for-interview"
                visible: root.showAction
                label: qsTr("Interview with this JD")
                iconName: "play"
                onClicked: root.useForInterview()
            }
        }
    }

    AppCard {
        objectName: "jd-analysis-v2-no-topics"
        visible: root.content.topicCount === 0 && !root.embedded
        width: root.width
        height: visible ? noTopics.implicitHeight + 2 * insets : 0
        Text {
            id: noTopics
            width: root.width - 32
            text: qsTr("This JD has too little detail to show what the interview will focus on. Add the full responsibilities and requirements, then analyze again.")
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
    }

    SectionHeading {
        width: root.width
        visible: root.content.topicCount > 0 && !root.embedded
        title: qsTr("Interview focus")
        subtitle: qsTr("By interviewer time spent \u00b7 %1").arg(root.content.topicCount)
    }
    Repeater {
        id: topicCards
        model: root.content.topics
        delegate: AppCard {
            id: topic
            required property int topicIndex
            required property string title
            required property string why
            required property int questionCount
            required property int pointCount
            required property int evidenceCount
            required property string evidenceLabel
            property bool evidenceOpen: false
            // Embedded topics have no card and keep their JD lines open.
            readonly property bool flat: root.embedded
            readonly property bool evidenceShown: topic.evidenceOpen || topic.flat
            readonly property real indent: root.wide && !topic.flat ? 34 : 0
            objectName: "jd-analysis-v2-topic-" + topic.topicIndex
            width: root.width
            height: topicColumn.implicitHeight + 2 * insets
            insets: topic.flat ? 0 : root.wide ? 24 : 16
            color: topic.flat ? "transparent" : "white"
            border.width: topic.flat ? 0 : 1
            Column {
                id: topicColumn
                width: topic.width - 2 * topic.insets
                spacing: 12
                Row {
                    spacing: 12
                    // A cell as wide as the body's indent less the gap, so the title lines up with it.
                    Text {
                        id: topicNumber
                        width: topic.flat ? 26 : 22
                        text: String(topic.topicIndex + 1)
                        textFormat: Text.PlainText
                        font.family: AppTheme.serifFamily
                        font.pixelSize: Math.round((topic.flat ? 30 : 22) * AppTheme.fontScale)
                        font.bold: topic.flat
                        color: AppTheme.accent
                    }
                    Text {
                        width: topicColumn.width - topicNumber.width - 12
                        anchors.baseline: topic.flat ? topicNumber.baseline : undefined
                        text: topic.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: topic.flat ? AppTheme.font(24, 700) : AppTheme.fonts.titleMedium
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                Text {
                    objectName: "jd-analysis-v2-topic-" + topic.topicIndex + "-why"
                    visible: topic.why !== ""
                    x: topic.indent
                    width: topicColumn.width - topic.indent
                    text: topic.why
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.secondaryText
                }
                Grid {
                    id: topicGrid
                    readonly property int shown: (topic.questionCount > 0 ? 1 : 0) + (topic.pointCount > 0 ? 1 : 0)
                    visible: shown > 0
                    x: topic.indent
                    columns: root.wide && topicGrid.shown === 2 ? 2 : 1
                    columnSpacing: 20
                    rowSpacing: 14
                    readonly property real cellWidth: (topicColumn.width - topic.indent - (topicGrid.columns - 1) * topicGrid.columnSpacing) / topicGrid.columns
                    Column {
                        visible: topic.questionCount > 0
                        width: topicGrid.cellWidth
                        spacing: 6
                        Text {
                            text: qsTr("How they will ask")
                            font: AppTheme.fonts.labelMedium
                            color: AppTheme.mutedText
                        }
                        Repeater {
                            model: root.content.topicQuestions
                            delegate: QuestionLine {
                                id: question
                                required property int owner
                                required property string text
                                required property string typeLabel
                                required property string typeLook
                                visible: question.owner === topic.topicIndex
                                width: topicGrid.cellWidth
                                label: question.typeLabel
                                look: question.typeLook
                                question: question.text
                            }
                        }
                    }
                    Rectangle {
                        visible: topic.pointCount > 0
                        width: topicGrid.cellWidth
                        height: points.implicitHeight + 24
                        radius: 10
                        color: Qt.rgba(0.2, 0.4, 1, 0.05)
                        Column {
                            id: points
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 6
                            Text {
                                text: qsTr("Prepare beforehand")
                                font: AppTheme.fonts.labelMedium
                                color: AppTheme.mutedText
                            }
                            Repeater {
                                model: root.content.topicPoints
                                delegate: Row {
                                    id: point
                                    required property int owner
                                    required property string text
                                    visible: point.owner === topic.topicIndex
                                    spacing: 8
                                    Rectangle {
                                        y: Math.round(pointText.implicitHeight / Math.max(1, pointText.lineCount) / 2 - 2.5) // centred on the first line
                                        width: 5
                                        height: 5
                                        radius: 2.5
                                        color: AppTheme.accent
                                    }
                                    Text {
                                        id: pointText
                                        width: points.width - 13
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
                Column {
                    visible: topic.evidenceCount > 0
                    x: topic.indent
                    width: topicColumn.width - topic.indent
                    spacing: 6
                    // Embedded: the lines always listed, under a rule.
                    Rectangle { visible: topic.flat; width: parent.width; height: 1; color: AppTheme.border }
                    Text {
                        objectName: "jd-analysis-v2-topic-" + topic.topicIndex + "-evidence-label"
                        visible: topic.flat
                        topPadding: 10
                        text: topic.evidenceLabel
                        textFormat: Text.PlainText
                        font: AppTheme.font(13, 600)
                        color: AppTheme.secondaryText
                    }
                    AbstractButton {
                        id: evidenceToggle
                        objectName: "jd-analysis-v2-topic-" + topic.topicIndex + "-evidence"
                        visible: !topic.flat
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
                                font: AppTheme.fonts.labelMedium
                                color: AppTheme.mutedText
                            }
                        }
                    }
                    // Opens and closes from its top edge; the quotes stay while it closes.
                    Item {
                        id: evidenceBody
                        objectName: "jd-analysis-v2-topic-" + topic.topicIndex + "-evidence-quotes"
                        visible: topic.evidenceShown || height > 0
                        width: topicColumn.width - topic.indent
                        height: topic.evidenceShown ? quotes.implicitHeight : 0
                        clip: true
                        Behavior on height {
                            enabled: !topic.flat
                            NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] }
                        }
                        Column {
                            id: quotes
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: topic.evidenceShown || evidenceBody.height > 0 ? root.content.topicEvidence : null
                                delegate: Item {
                                    id: quote
                                    required property int owner
                                    required property string text
                                    readonly property bool mine: quote.owner === topic.topicIndex
                                    visible: quote.mine
                                    width: topicColumn.width - topic.indent
                                    height: quote.mine ? quoteText.implicitHeight + 4 : 0
                                    Rectangle {
                                        width: 2
                                        height: parent.height
                                        color: AppTheme.border
                                    }
                                    Text {
                                        id: quoteText
                                        x: 10
                                        width: parent.width - 10
                                        text: "\u201c" + quote.text + "\u201d"
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: AppTheme.fonts.bodySmall
                                        color: AppTheme.mutedText
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Heading and card together, so a host finds the section as one item.
    Column {
        id: checklistSection
        objectName: "jd-analysis-v2-checklist-section"
        visible: root.content.checklist.count > 0
        width: root.width
        spacing: root.gap
        SectionHeading {
            width: root.width
            large: root.embedded
            title: qsTr("Fundamentals that may come up")
            subtitle: qsTr("From the tools and terms in the JD \u00b7 %1").arg(root.content.checklist.count)
        }
        NumberedCard {
            objectName: "jd-analysis-v2-checklist"
            width: root.width
            items: root.content.checklist
            serif: false
        }
    }
    Column {
        id: askEmployerSection
        objectName: "jd-analysis-v2-ask-employer-section"
        visible: root.content.askEmployer.count > 0
        width: root.width
        spacing: root.gap
        SectionHeading {
            width: root.width
            large: root.embedded
            title: qsTr("Worth asking before the interview")
            subtitle: qsTr("Not in the JD; ask HR or the interviewer")
        }
        NumberedCard {
            objectName: "jd-analysis-v2-ask-employer"
            width: root.width
            items: root.content.askEmployer
            serif: true
        }
    }

    AppCard {
        id: original
        objectName: "jd-analysis-v2-original-jd"
        property bool open: false
        visible: root.content.jdText !== "" && !root.embedded
        width: root.width
        height: visible ? originalColumn.implicitHeight + 2 * insets : 0
        Behavior on height {
            NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] }
        }
        clip: true
        Column {
            id: originalColumn
            width: original.width - 2 * original.insets
            spacing: 10
            AbstractButton {
                id: originalToggle
                objectName: "jd-analysis-v2-original-jd-toggle"
                width: parent.width
                implicitHeight: 28
                text: qsTr("Original JD")
                checked: original.open
                Accessible.name: text
                Accessible.role: Accessible.Button
                onClicked: original.open = !original.open
                background: null
                contentItem: Item {
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: originalToggle.text
                            textFormat: Text.PlainText
                            font: AppTheme.fonts.titleSmall
                            color: AppTheme.ink
                        }
                        Text {
                            visible: root.content.jdFromScreenshots
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 2
                            bottomPadding: 2
                            text: qsTr("Read from screenshots")
                            font: AppTheme.fonts.labelSmall
                            color: AppTheme.mutedText
                            Rectangle {
                                anchors.fill: parent
                                radius: 4
                                color: "transparent"
                                border.width: 1
                                border.color: AppTheme.border
                            }
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: original.open ? qsTr("Hide") : qsTr("Show")
                        font: AppTheme.fonts.labelMedium
                        color: AppTheme.accent
                    }
                }
            }
            Text {
                objectName: "jd-analysis-v2-original-jd-text"
                visible: original.open
                width: parent.width
                text: root.content.jdText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.secondaryText
            }
        }
    }

    Text {
        objectName: "jd-analysis-v2-disclaimer"
        visible: root.showDisclaimer && !root.embedded
        width: root.width
        text: qsTr("This is inferred from the JD and common industry practice, and a real interview may not cover all of it. The analysis reads only the JD, not your resume.")
        wrapMode: Text.Wrap
        font: AppTheme.fonts.bodySmall
        color: AppTheme.mutedText
    }
    AiGeneratedNotice {
        width: root.width
    }

    component SummaryHeading: Column {
        id: summaryHeading
        property string title
        property string subtitle: ""
        spacing: 2
        Text {
            text: summaryHeading.title
            textFormat: Text.PlainText
            font: AppTheme.fonts.titleSmall
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            visible: summaryHeading.subtitle !== ""
            text: summaryHeading.subtitle
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodySmall
            color: AppTheme.mutedText
        }
    }

    component SectionHeading: Flow {
        id: sectionHeading
        property string title
        property string subtitle
        property bool large: false
        spacing: 10
        Text {
            text: sectionHeading.title
            textFormat: Text.PlainText
            font: sectionHeading.large ? AppTheme.font(24, 700) : AppTheme.fonts.titleLarge
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            text: sectionHeading.subtitle
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodySmall
            color: AppTheme.mutedText
            topPadding: 6
        }
    }

    component TypeTag: Rectangle {
        id: tag
        property string label
        property string look: "neutral"
        width: tagText.implicitWidth + 12
        height: tagText.implicitHeight + 4
        radius: 4
        color: tag.look === "knowledge" ? Qt.rgba(0.2, 0.4, 1, 0.1)
             : tag.look === "scenario" ? "#FFF4E0" : "#FAFAF8"
        border.width: tag.look === "neutral" ? 1 : 0
        border.color: AppTheme.border
        Text {
            id: tagText
            anchors.centerIn: parent
            text: tag.label
            textFormat: Text.PlainText
            font: AppTheme.fonts.labelSmall
            color: tag.look === "knowledge" ? AppTheme.accent : tag.look === "scenario" ? "#B26A00" : AppTheme.mutedText
        }
    }

    // A question after its type tag; the text wraps beside the tag, not below it.
    component QuestionLine: Item {
        id: line
        property string label
        property string look
        property string question
        implicitHeight: Math.max(lineTag.visible ? lineTag.y + lineTag.height : 0, lineText.implicitHeight)
        TypeTag {
            id: lineTag
            visible: line.label !== ""
            y: Math.max(0, (lineMetrics.height - height) / 2)
            label: line.label
            look: line.look
        }
        Text {
            id: lineText
            x: lineTag.visible ? lineTag.width + 6 : 0
            width: line.width - x
            text: line.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
        FontMetrics {
            id: lineMetrics
            font: lineText.font
        }
    }

    component RequirementRow: Row {
        id: requirementRow
        property string label
        property RowListModel items
        property bool bonus: false
        spacing: 10
        Text {
            id: requirementLabel
            width: Math.max(36, implicitWidth)
            text: requirementRow.label
            textFormat: Text.PlainText
            font: AppTheme.fonts.labelMedium
            color: requirementRow.bonus ? AppTheme.mutedText : AppTheme.ink
            topPadding: 4
        }
        Flow {
            id: chips
            width: requirementRow.width - requirementLabel.width - requirementRow.spacing
            spacing: 6
            Repeater {
                model: requirementRow.items
                delegate: Rectangle {
                    id: chip
                    required property string text
                    width: Math.min(chipText.implicitWidth + 16, chips.width)
                    height: chipText.implicitHeight + 8
                    radius: 6
                    color: requirementRow.bonus ? "white" : AppTheme.lightFill
                    border.width: requirementRow.bonus ? 1 : 0
                    border.color: AppTheme.border
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        width: parent.width - 16
                        text: chip.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.fonts.bodySmall
                        color: requirementRow.bonus ? AppTheme.mutedText : AppTheme.ink
                    }
                }
            }
        }
    }

    component NumberedCard: AppCard {
        id: numberedCard
        property RowListModel items
        property bool serif: false
        height: visible ? numberedColumn.implicitHeight + 2 * insets : 0
        Column {
            id: numberedColumn
            width: numberedCard.width - 2 * numberedCard.insets
            Repeater {
                model: numberedCard.items
                delegate: Item {
                    id: numberedRow
                    required property int position
                    required property string number
                    required property string text
                    width: numberedColumn.width
                    height: numberedText.implicitHeight + 20
                    Rectangle {
                        visible: numberedRow.position > 0
                        width: parent.width
                        height: 1
                        color: AppTheme.border
                    }
                    Text {
                        anchors.baseline: numberedText.baseline
                        width: 32
                        text: numberedRow.number
                        textFormat: Text.PlainText
                        font.family: numberedCard.serif ? AppTheme.serifFamily : AppTheme.sansFamily
                        font.pixelSize: Math.round((numberedCard.serif ? 17 : 12) * AppTheme.fontScale)
                        color: numberedCard.serif ? AppTheme.accent : AppTheme.mutedText
                    }
                    Text {
                        id: numberedText
                        x: 36
                        y: 10
                        width: parent.width - 36
                        text: numberedRow.text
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
