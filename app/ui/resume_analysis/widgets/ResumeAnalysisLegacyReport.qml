pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The older report: the hero, the numbered sections that have items (each item a row that
// opens to its details), the next step with the report actions, and the limits. From 800
// wide the next step and the limits sit in a rail at the right.
Column {
    id: root
    required property ResumeAnalysisReportContent content
    property bool showActions: true
    property bool compact: false
    property string updateLabel: ""
    signal startInterviewRequested()
    signal updateRequested()

    readonly property bool wide: root.width >= 800
    readonly property bool hasSections: root.content.sections.count > 0
    objectName: "resume-analysis-legacy"

    // ---- hero
    AppCard {
        id: hero
        objectName: "resume-analysis-hero-surface"
        width: root.width
        height: heroColumn.implicitHeight + 2 * insets
        insets: root.wide ? 28 : 18
        Column {
            id: heroColumn
            width: hero.width - 2 * hero.insets
            spacing: 10
            AppBadge {
                label: qsTr("Interviewer read")
                tone: AppTheme.BadgeAccent
            }
            Text {
                objectName: "resume-analysis-hero-title"
                visible: root.content.heroTitle !== ""
                width: parent.width
                text: root.content.heroTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppTheme.serifFamily
                font.pixelSize: Math.round((root.wide ? 28 : 22) * AppTheme.fontScale)
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                visible: root.content.heroSubtitle !== ""
                width: parent.width
                text: root.content.heroSubtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.secondaryText
            }
            Item { width: 1; height: 14; visible: strength.visible }
            Rectangle {
                id: strength
                objectName: "resume-analysis-hero-strength"
                visible: root.content.heroStrength !== ""
                width: parent.width
                height: strengthColumn.implicitHeight + 24
                radius: 10
                color: AppTheme.badgeColors(AppTheme.BadgeSuccess).background
                AppIcon {
                    x: 12
                    y: 13
                    width: 18
                    height: 18
                    name: "check_circle"
                    color: AppTheme.badgeColors(AppTheme.BadgeSuccess).content
                }
                Column {
                    id: strengthColumn
                    x: 40
                    y: 12
                    width: parent.width - 52
                    spacing: 4
                    Text {
                        text: qsTr("Strongest signal")
                        font: AppTheme.font(12, 600)
                        color: AppTheme.badgeColors(AppTheme.BadgeSuccess).content
                    }
                    Text {
                        width: parent.width
                        text: root.content.heroStrength
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.fonts.bodyMedium
                        color: AppTheme.ink
                    }
                }
            }
            Item { width: 1; height: 14; visible: judgment.visible }
            Column {
                id: judgment
                objectName: "resume-analysis-hero-judgment"
                visible: root.content.heroJudgment !== ""
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("Analysis conclusion")
                    font: AppTheme.font(12, 600)
                    color: AppTheme.mutedText
                }
                Text {
                    width: parent.width
                    text: root.content.heroJudgment
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: AppTheme.serifFamily
                    font.pixelSize: Math.round(20 * AppTheme.fontScale)
                    color: AppTheme.ink
                }
            }
        }
    }
    Item { width: 1; height: 24 }

    // ---- below 800: the next step first
    NextStep {
        visible: !root.wide
        width: root.width
        title: root.content.nextStepTitle
        description: root.content.nextStepDescription
        first: root.content.nextStepFirst
        later: root.content.nextStepThen
        showActions: root.showActions
        compact: root.compact
        updateLabel: root.updateLabel
        onStartInterviewRequested: root.startInterviewRequested()
        onUpdateRequested: root.updateRequested()
    }
    Item { width: 1; height: 40; visible: !root.wide && root.hasSections }

    Item {
        width: root.width
        height: Math.max(mainFlow.height, rail.visible ? rail.height : 0)
        // ---- the sections
        Column {
            id: mainFlow
            objectName: "resume-analysis-main-flow"
            width: root.wide ? root.width - 24 - 248 : root.width
            Repeater {
                model: root.content.sections
                delegate: Column {
                    id: reportSection
                    required property string kind
                    required property string number
                    required property int count
                    required property string title
                    width: mainFlow.width
                    Item { width: 1; height: 40; visible: reportSection.number !== "01" }
                    Item {
                        objectName: "resume-analysis-section-" + reportSection.kind
                        width: parent.width
                        height: sectionTitle.implicitHeight
                        Accessible.role: Accessible.Heading
                        Accessible.name: reportSection.number + " " + reportSection.title
                        Text {
                            id: sectionNumber
                            objectName: "resume-analysis-section-number"
                            text: reportSection.number
                            textFormat: Text.PlainText
                            font: AppTheme.font(15, 700)
                            color: AppTheme.accent
                            anchors.baseline: sectionTitle.baseline
                        }
                        Text {
                            id: sectionTitle
                            x: sectionNumber.width + 10
                            width: Math.min(implicitWidth, parent.width - x - countText.width - 40)
                            text: reportSection.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: AppTheme.font(18, 600)
                            color: AppTheme.ink
                        }
                        Rectangle {
                            x: sectionTitle.x + sectionTitle.width + 12
                            width: Math.max(0, countText.x - x - 12)
                            height: 1
                            anchors.verticalCenter: sectionTitle.verticalCenter
                            color: AppTheme.border
                        }
                        Text {
                            id: countText
                            anchors.right: parent.right
                            anchors.baseline: sectionTitle.baseline
                            text: String(reportSection.count)
                            textFormat: Text.PlainText
                            font: AppTheme.font(13)
                            color: AppTheme.mutedText
                        }
                    }
                    Item { width: 1; height: 16 }
                    Rectangle { width: parent.width; height: 1; color: AppTheme.border }
                    Repeater {
                        model: root.content.rows
                        delegate: ReportRow {
                            content: root.content
                            owner: reportSection.kind
                            width: mainFlow.width
                        }
                    }
                }
            }
        }
        // ---- from 800: the rail
        Column {
            id: rail
            objectName: "resume-analysis-preparation-rail"
            visible: root.wide
            x: root.width - 248
            width: 248
            NextStep {
                width: rail.width
                title: root.content.nextStepTitle
                description: root.content.nextStepDescription
                first: root.content.nextStepFirst
                later: root.content.nextStepThen
                showActions: root.showActions
                compact: root.compact
                updateLabel: root.updateLabel
                onStartInterviewRequested: root.startInterviewRequested()
                onUpdateRequested: root.updateRequested()
            }
            Item { width: 1; height: 24; visible: root.content.hasLimits }
            Limits {
                visible: root.content.limits.count > 0
                width: rail.width
                items: root.content.limits
            }
        }
    }

    // ---- below 800: the limits last
    Item { width: 1; height: 40; visible: !root.wide && root.content.hasLimits }
    Limits {
        visible: !root.wide && root.content.limits.count > 0
        width: root.width
        items: root.content.limits
    }

    // One item of a section; a tap opens its details.
    component ReportRow: Column {
        id: row
        property ResumeAnalysisReportContent content
        required property string owner
        required property string key
        required property string section
        required property string number
        required property string title
        required property string preview
        required property string badge
        required property string tone
        property bool expanded: false
        readonly property int badgeTone: row.tone === "positive" ? AppTheme.BadgeSuccess
                                       : row.tone === "warning" ? AppTheme.BadgeWarning : AppTheme.BadgeNeutral
        readonly property color numberColor: row.tone === "positive" ? AppTheme.badgeColors(AppTheme.BadgeSuccess).content
                                           : row.tone === "warning" ? AppTheme.badgeColors(AppTheme.BadgeWarning).content
                                           : AppTheme.accent
        objectName: row.key
        visible: row.section === row.owner
        AbstractButton {
            id: toggle
            objectName: row.key + "-toggle"
            width: row.width
            implicitHeight: implicitContentHeight
            padding: 0
            text: row.title
            checked: row.expanded
            Accessible.role: Accessible.Button
            Accessible.name: row.title
            onClicked: row.expanded = !row.expanded
            background: Rectangle { color: toggle.hovered ? Qt.rgba(0, 0, 0, 0.02) : "transparent" }
            contentItem: Row {
                topPadding: 14
                bottomPadding: 14
                Text {
                    width: 38
                    text: row.number
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 700)
                    color: row.numberColor
                }
                Column {
                    width: row.width - 38 - 32
                    spacing: 6
                    RowBadge {
                        visible: row.badge !== ""
                        label: row.badge
                        tone: row.badgeTone
                    }
                    Text {
                        objectName: "resume-analysis-row-title"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.font(15, 600)
                        color: AppTheme.ink
                    }
                    Text {
                        objectName: "resume-analysis-row-preview"
                        visible: !row.expanded && row.preview !== ""
                        width: parent.width
                        text: row.preview
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: AppTheme.fonts.bodyMedium
                        color: AppTheme.secondaryText
                    }
                }
                Item {
                    width: 32
                    height: 20
                    AppIcon {
                        x: 8
                        width: 20
                        height: 20
                        name: "expand_more"
                        color: AppTheme.mutedText
                        rotation: row.expanded ? 180 : 0
                        Behavior on rotation { NumberAnimation { duration: 200 } }
                    }
                }
            }
        }
        Item {
            width: row.width
            height: row.expanded ? details.height + 16 : 0
            clip: true
            Behavior on height {
                NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] }
            }
            Rectangle {
                id: details
                objectName: row.key + "-details"
                visible: row.expanded
                x: 38
                width: row.width - 38
                height: fieldsColumn.implicitHeight + 32
                radius: 10
                color: "#FBFAF7"
                border.width: 1
                border.color: AppTheme.border
                Column {
                    id: fieldsColumn
                    x: 16
                    y: 16
                    width: details.width - 32
                    spacing: 16
                    Repeater {
                        model: row.expanded && row.content ? row.content.fields : null
                        delegate: FieldBlock {
                            rowKey: row.key
                            width: fieldsColumn.width
                        }
                    }
                }
            }
        }
        Rectangle { width: row.width; height: 1; color: AppTheme.border }
    }

    component RowBadge: Rectangle {
        id: badge
        property string label
        property int tone: AppTheme.BadgeNeutral
        objectName: "resume-analysis-row-badge"
        width: Math.min(badgeLabel.implicitWidth + 16, 220)
        height: badgeLabel.implicitHeight + 6
        radius: height / 2
        color: AppTheme.badgeColors(badge.tone).background
        // The neutral pill is close to the page's colour: a rule keeps its shape.
        border.width: badge.tone === AppTheme.BadgeNeutral ? 1 : 0
        border.color: AppTheme.border
        Text {
            id: badgeLabel
            anchors.centerIn: parent
            width: parent.width - 16
            text: badge.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTheme.font(12, 500)
            color: AppTheme.badgeColors(badge.tone).content
        }
        AppToolTip { text: badge.label }
    }

    component FieldBlock: Column {
        id: field
        required property string rowKey
        required property string owner
        required property string kind
        required property string label
        required property string text
        required property string tone
        required property list<string> entries
        readonly property bool boxed: field.kind === "field" && field.tone !== "neutral"
        readonly property int badgeTone: field.tone === "success" ? AppTheme.BadgeSuccess
                                       : field.tone === "warning" ? AppTheme.BadgeWarning : AppTheme.BadgeAccent
        readonly property bool drawn: field.kind === "field" || field.kind === "quoted" || field.entries.length > 0
        visible: field.owner === field.rowKey
        spacing: 6
        Text {
            visible: field.drawn && !field.boxed
            text: field.label
            textFormat: Text.PlainText
            font: AppTheme.font(12, 600)
            color: AppTheme.mutedText
        }
        // A plain field, or a field in its tone's box.
        Rectangle {
            visible: field.kind === "field"
            width: field.width
            height: fieldText.implicitHeight + (field.boxed ? 24 + boxLabel.implicitHeight + 4 : 0)
            radius: 8
            color: field.boxed ? AppTheme.badgeColors(field.badgeTone).background : "transparent"
            Text {
                id: boxLabel
                visible: field.boxed
                x: 12
                y: 12
                text: field.label
                textFormat: Text.PlainText
                font: AppTheme.font(12, 600)
                color: AppTheme.badgeColors(field.badgeTone).content
            }
            Text {
                id: fieldText
                x: field.boxed ? 12 : 0
                y: field.boxed ? 16 + boxLabel.implicitHeight : 0
                width: parent.width - (field.boxed ? 24 : 0)
                text: field.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.ink
            }
        }
        QuoteBox {
            visible: field.kind === "quoted"
            width: field.width
            quote: field.text
        }
        Column {
            visible: field.kind === "questions"
            width: field.width
            spacing: 8
            Repeater {
                model: field.kind === "questions" ? field.entries : []
                delegate: QuoteBox {
                    required property string modelData
                    width: field.width
                    quote: modelData
                }
            }
        }
        Flow {
            visible: field.kind === "tags"
            width: field.width
            spacing: 8
            Repeater {
                model: field.kind === "tags" ? field.entries : []
                delegate: Rectangle {
                    id: tag
                    required property string modelData
                    width: Math.min(tagText.implicitWidth + 16, field.width)
                    height: tagText.implicitHeight + 8
                    radius: height / 2
                    color: "white"
                    border.width: 1
                    border.color: AppTheme.border
                    Text {
                        id: tagText
                        anchors.centerIn: parent
                        width: parent.width - 16
                        text: tag.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.fonts.bodySmall
                        color: AppTheme.ink
                    }
                }
            }
        }
    }

    component QuoteBox: Rectangle {
        id: box
        property string quote
        height: quoteText.implicitHeight + 20
        radius: 8
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        Text {
            x: 10
            y: 4
            text: "\u201c"
            font.family: AppTheme.serifFamily
            font.pixelSize: Math.round(26 * AppTheme.fontScale)
            color: AppTheme.accent
        }
        Text {
            id: quoteText
            x: 30
            y: 10
            width: box.width - 40
            text: box.quote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
    }

    component NextStep: AppCard {
        id: next
        property string title
        property string description
        property string first
        property string later
        property bool showActions: true
        property bool compact: false
        property string updateLabel: ""
        signal startInterviewRequested()
        signal updateRequested()
        objectName: "resume-analysis-next-step"
        height: nextColumn.implicitHeight + 2 * insets
        insets: 20
        Column {
            id: nextColumn
            width: next.width - 2 * next.insets
            spacing: 10
            AppBadge {
                label: qsTr("Prepare before the interview")
                tone: AppTheme.BadgeAccent
            }
            Text {
                visible: next.title !== ""
                width: parent.width
                text: next.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppTheme.serifFamily
                font.pixelSize: Math.round(19 * AppTheme.fontScale)
                color: AppTheme.ink
            }
            Text {
                visible: next.description !== ""
                width: parent.width
                text: next.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.secondaryText
            }
            Item { width: 1; height: 6; visible: next.first !== "" || next.later !== "" }
            ActionLine {
                visible: next.first !== ""
                width: parent.width
                number: "01"
                label: qsTr("First")
                text: next.first
            }
            Item { width: 1; height: 6; visible: next.first !== "" && next.later !== "" }
            ActionLine {
                visible: next.later !== ""
                width: parent.width
                number: "02"
                label: qsTr("Then")
                text: next.later
            }
            ResumeAnalysisReportActions {
                visible: next.showActions
                width: parent.width
                compact: next.compact
                updateLabel: next.updateLabel
                onStartInterviewRequested: next.startInterviewRequested()
                onUpdateRequested: next.updateRequested()
            }
        }
    }

    component ActionLine: Item {
        id: action
        property string number
        property string label
        property string text
        height: actionColumn.implicitHeight
        Text {
            width: 34
            text: action.number
            textFormat: Text.PlainText
            font: AppTheme.font(14, 700)
            color: AppTheme.accent
        }
        Column {
            id: actionColumn
            x: 34
            width: action.width - 34
            spacing: 2
            Text {
                text: action.label
                textFormat: Text.PlainText
                font: AppTheme.font(12, 600)
                color: AppTheme.accent
            }
            Text {
                width: parent.width
                text: action.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.ink
            }
        }
    }

    component Limits: Column {
        id: limits
        property RowListModel items
        objectName: "resume-analysis-limits"
        spacing: 8
        Text {
            width: limits.width
            text: qsTr("What this analysis can and cannot tell")
            wrapMode: Text.Wrap
            font: AppTheme.font(15, 600)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: limits.items
            delegate: Item {
                id: limit
                required property string line
                width: limits.width
                height: limitText.implicitHeight
                Text {
                    text: "\u2022"
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.mutedText
                }
                Text {
                    id: limitText
                    x: 14
                    width: parent.width - 14
                    // Escaped by the content: only its own bold is markup.
                    text: limit.line
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.secondaryText
                }
            }
        }
    }
}
