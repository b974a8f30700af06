pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The setup face: the tier with its cost and time, the balance and the start button, with
// the notices of what stands in the way (tiers not loaded, unsaved edits, the setup issue).
Column {
    id: root
    required property ResumeAnalysisWorkspaceModel model

    objectName: "resume-analysis-setup"
    spacing: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Interviewer view")

    Text {
        width: root.width
        text: qsTr("Interviewer view")
        font: AppTheme.fonts.displaySmall
        color: AppTheme.ink
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 8 }
    Text {
        width: root.width
        text: qsTr("See which experiences interviewers are most likely to probe, and how to answer.")
        font: AppTheme.font(15)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 12 }
    Row {
        spacing: 6
        AppIcon { width: 14; height: 14; name: "lock"; color: AppTheme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, root.width - 20)
            text: qsTr("Analysis only reads this resume and never changes its content")
            font: AppTheme.font(13)
            color: AppTheme.mutedText
            wrapMode: Text.Wrap
        }
    }
    Item { width: 1; height: 28 }
    Text {
        width: root.width
        text: qsTr("Analysis and cost")
        font: AppTheme.font(17, 600)
        color: AppTheme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item { width: 1; height: 12 }

    // ---- the tiers, or why there are none
    Rectangle {
        objectName: root.model.loadingOptions ? "resume-analysis-config-loading" : "resume-analysis-config-error"
        visible: root.model.loadingOptions || root.model.optionsFailed
        width: root.width
        height: visible ? Math.max(112, optionsState.implicitHeight + 32) : 0
        radius: 12
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        Column {
            id: optionsState
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 12
            Row {
                visible: root.model.loadingOptions
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                AppBusyIndicator { running: parent.visible; width: 20; height: 20; padding: 0; anchors.verticalCenter: parent.verticalCenter }
                Text { text: qsTr("Preparing analysis options…"); font: AppTheme.font(14); color: AppTheme.secondaryText }
            }
            Text {
                visible: !root.model.loadingOptions
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Analysis options could not be loaded")
                font: AppTheme.font(14)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "resume-analysis-config-retry"
                visible: !root.model.loadingOptions
                anchors.horizontalCenter: parent.horizontalCenter
                label: qsTr("Try again")
                variant: AppTheme.ButtonSecondary
                dense: true
                onClicked: root.model.retryOptions.trigger()
            }
        }
    }
    Rectangle {
        objectName: "resume-analysis-tiers"
        visible: !root.model.loadingOptions && !root.model.optionsFailed
        width: root.width
        height: visible ? tierColumn.height : 0
        radius: 12
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        clip: true
        Column {
            id: tierColumn
            width: parent.width
            Repeater {
                model: root.model.tiers
                TierRow { width: tierColumn.width }
            }
        }
    }

    // ---- notices
    Item { width: 1; height: saveNotice.visible ? 16 : 0 }
    IssueNotice {
        id: saveNotice
        objectName: "resume-analysis-save-failed"
        visible: root.model.saveFailed
        iconName: "cloud"
        title: qsTr("Your latest changes are not saved")
        body: qsTr("Retry saving before analysis so the report includes your latest edits.")
        actionLabel: qsTr("Retry save")
        onActionClicked: root.model.retrySave.trigger()
    }
    Item { width: 1; height: issueNotice.visible ? 16 : 0 }
    IssueNotice {
        id: issueNotice
        objectName: "resume-analysis-action-issue"
        visible: root.model.issueShown
        iconName: root.model.issueInsufficientPoints ? "payment" : "info"
        title: root.model.issueTitle
        body: root.model.issueDescription
        actionLabel: root.model.issueActionLabel
        onActionClicked: root.model.issueAction.trigger()
    }

    // ---- footer
    Item { width: 1; height: 24 }
    Rectangle { width: root.width; height: 1; color: AppTheme.border }
    Item { width: 1; height: 16 }
    Item {
        id: footer
        objectName: "resume-analysis-footer"
        readonly property bool stacked: width < 520
        width: root.width
        height: stacked ? stackedColumn.height : Math.max(summaryRow.height, startWide.height)

        Column {
            id: stackedColumn
            visible: footer.stacked
            width: parent.width
            spacing: 10
            SummaryText { width: parent.width; objectName: footer.stacked ? "resume-analysis-selected-summary" : "" }
            BalanceText { width: parent.width; objectName: footer.stacked ? "resume-analysis-balance" : "" }
            StartButton { objectName: footer.stacked ? "resume-analysis-start" : ""; fullWidth: true }
        }
        Row {
            id: summaryRow
            visible: !footer.stacked
            width: parent.width
            spacing: 16
            SummaryText {
                objectName: footer.stacked ? "" : "resume-analysis-selected-summary"
                width: summaryRow.width - startWide.width - summaryRow.spacing
                       - (balanceWide.visible ? balanceWide.implicitWidth + summaryRow.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
            }
            BalanceText {
                id: balanceWide
                objectName: footer.stacked ? "" : "resume-analysis-balance"
                anchors.verticalCenter: parent.verticalCenter
            }
            StartButton {
                id: startWide
                objectName: footer.stacked ? "" : "resume-analysis-start"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    component SummaryText: Text {
        visible: root.model.selectedSummary !== ""
        text: root.model.selectedSummary
        font: AppTheme.font(14, 500)
        color: AppTheme.ink
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    component BalanceText: Text {
        visible: root.model.balanceText !== ""
        text: root.model.balanceText
        font: AppTheme.font(13)
        color: AppTheme.mutedText
    }
    component StartButton: AppButton {
        label: root.model.startLabel
        enabled: root.model.startEnabled
        loading: root.model.creating
        onClicked: root.model.create.trigger()
    }

    // A radio button, so assistive technology reads it as one of a set with its checked state
    // (Qt's buttons report their own role whatever Accessible.role says).
    component TierRow: RadioButton {
        id: tierRow
        required property string displayTier
        required property string name
        required property string description
        required property string costLabel
        required property string durationLabel
        required property bool free
        required property bool selected
        required property int index
        readonly property bool narrow: width < 500

        objectName: "resume-analysis-tier-" + tierRow.displayTier
        implicitHeight: Math.max(80, texts.height + 32)
        focusPolicy: Qt.StrongFocus
        // The model decides the tier; not checkable, so a tap never flips it.
        checkable: false
        checked: tierRow.selected
        indicator: null
        text: tierRow.name + ", " + tierRow.description + ", " + tierRow.costLabel + ", " + tierRow.durationLabel
        Accessible.name: tierRow.text
        onClicked: root.model.selectTier(tierRow.displayTier)
        // Qt's own press or toggle on a radio button only flips it, which this one never is.
        Accessible.onPressAction: root.model.selectTier(tierRow.displayTier)
        Accessible.onToggleAction: root.model.selectTier(tierRow.displayTier)

        background: Rectangle {
            color: tierRow.selected ? AppTheme.badgeColors(AppTheme.BadgeAccent).background
                                    : tierRow.hovered ? AppTheme.lightFill : "white"
            Rectangle {
                visible: tierRow.index > 0
                width: parent.width
                height: 1
                color: AppTheme.border
            }
        }
        contentItem: Item {}
        Item {
            anchors.fill: parent
            RadioIndicator {
                id: radio
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                checked: tierRow.selected
            }
            Column {
                id: texts
                x: radio.x + radio.width + 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 16
                spacing: 4
                Item {
                    width: texts.width
                    height: Math.max(nameColumn.height, tierRow.narrow ? 0 : costWide.height)
                    Column {
                        id: nameColumn
                        width: tierRow.narrow ? parent.width : parent.width - costWide.width - 12
                        spacing: 2
                        Text { width: parent.width; text: tierRow.name; textFormat: Text.PlainText; font: AppTheme.font(15, 700); color: AppTheme.ink; wrapMode: Text.Wrap }
                        Text { width: parent.width; text: tierRow.description; textFormat: Text.PlainText; font: AppTheme.font(13); color: AppTheme.secondaryText; wrapMode: Text.Wrap }
                    }
                    CostAndEta {
                        id: costWide
                        visible: !tierRow.narrow
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        endAligned: true
                        cost: tierRow.costLabel
                        duration: tierRow.durationLabel
                        free: tierRow.free
                    }
                }
                CostAndEta {
                    visible: tierRow.narrow
                    cost: tierRow.costLabel
                    duration: tierRow.durationLabel
                    free: tierRow.free
                }
            }
        }
    }

    component RadioIndicator: Rectangle {
        property bool checked: false
        width: 18
        height: 18
        radius: 9
        color: "white"
        border.width: checked ? 5 : 1.5
        border.color: checked ? AppTheme.accent : AppTheme.strongBorder
    }

    component CostAndEta: Column {
        id: costAndEta
        property string cost
        property string duration
        property bool free: false
        property bool endAligned: false
        spacing: 2
        Text {
            anchors.right: costAndEta.endAligned ? parent.right : undefined
            text: costAndEta.cost
            textFormat: Text.PlainText
            font: AppTheme.font(14, 700)
            color: costAndEta.free ? AppTheme.badgeColors(AppTheme.BadgeSuccess).content : AppTheme.ink
        }
        Text {
            anchors.right: costAndEta.endAligned ? parent.right : undefined
            text: costAndEta.duration
            textFormat: Text.PlainText
            font: AppTheme.font(12)
            color: AppTheme.mutedText
        }
    }

    component IssueNotice: Rectangle {
        id: notice
        property string iconName
        property string title
        property string body
        property string actionLabel
        signal actionClicked()
        width: root.width
        height: visible ? noticeColumn.height + 28 : 0
        radius: 12
        color: AppTheme.badgeColors(AppTheme.BadgeWarning).background
        Accessible.role: Accessible.AlertMessage
        Accessible.name: notice.title + " " + notice.body
        AppIcon {
            x: 14
            y: 16
            width: 18
            height: 18
            name: notice.iconName
            color: AppTheme.badgeColors(AppTheme.BadgeWarning).content
        }
        Column {
            id: noticeColumn
            x: 42
            y: 14
            width: parent.width - 56
            spacing: 4
            Text {
                visible: notice.title.trim() !== ""
                width: parent.width
                text: notice.title
                textFormat: Text.PlainText
                font: AppTheme.font(14, 700)
                color: AppTheme.ink
                wrapMode: Text.Wrap
            }
            Text {
                visible: notice.body.trim() !== ""
                width: parent.width
                text: notice.body
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: notice.objectName + "-action"
                visible: notice.actionLabel.trim() !== ""
                label: notice.actionLabel
                variant: AppTheme.ButtonText
                dense: true
                onClicked: notice.actionClicked()
            }
        }
    }
}
