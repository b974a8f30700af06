pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The workbench's scrolling column: headline, error strip, (plan-first) the create entry, the
// plans and "Load more".
Flickable {
    id: root
    required property MockInterviewWorkbenchViewModel workbench
    property bool showCreateEntry: true
    property real sideMargin: 20
    property real highlightedPlanId: 0
    signal openCreate()
    signal startPlan(real attemptId)

    objectName: "mock-interview-plan-list"
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    function scrollToTop(): void { root.contentY = 0 }

    Column {
        id: column
        x: root.sideMargin
        y: 24
        width: root.width - 2 * root.sideMargin
        spacing: 16

        Column {
            width: parent.width
            spacing: 6
            Text {
                width: parent.width
                text: qsTr("Practise with an AI interviewer for real")
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: AppTheme.font(22, 700)
                color: AppTheme.ink
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: qsTr("Start practising with a generated plan. The microphone is checked before you start; each minute costs 10 Kestrova points.")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: AppTheme.fonts.bodyMedium
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        MockInterviewNotice {
            objectName: "mock-interview-error"
            visible: root.workbench.errorMessage !== ""
            width: parent.width
            tone: AppTheme.BadgeDanger
            iconName: "error"
            text: root.workbench.errorMessage
            // A plan read that failed: the retry reads it again.
            actionLabel: root.workbench.errorOffersRetry ? qsTr("Retry") : ""
            actionName: "mock-interview-plans-retry"
            actionBusy: root.workbench.retry.running
            onActionClicked: root.workbench.retry.trigger(undefined)
        }

        AppCard {
            id: entry
            objectName: "mock-interview-create-card"
            visible: root.showCreateEntry
            width: parent.width
            insets: 20
            readonly property bool beside: width >= 520
            implicitHeight: (beside ? Math.max(entryTexts.implicitHeight, entryButton.implicitHeight)
                                    : entryTexts.implicitHeight + 16 + entryButton.implicitHeight) + 40
            Column {
                id: entryTexts
                width: entry.beside ? parent.width - entryButton.width - 16 : parent.width
                anchors.verticalCenter: entry.beside ? parent.verticalCenter : undefined
                spacing: 4
                Text {
                    width: parent.width
                    text: qsTr("Get ready for your next interview")
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font: AppTheme.fonts.titleMedium
                    color: AppTheme.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: qsTr("Choose a resume analysis and a job analysis to generate your own practice plan.")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: AppTheme.fonts.bodySmall
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            AppButton {
                id: entryButton
                objectName: "mock-interview-create-entry"
                anchors.right: entry.beside ? parent.right : undefined
                anchors.verticalCenter: entry.beside ? parent.verticalCenter : undefined
                y: entry.beside ? 0 : entryTexts.implicitHeight + 16
                fullWidth: !entry.beside
                iconName: "add"
                label: qsTr("Generate new plan")
                onClicked: root.openCreate()
            }
        }

        Row {
            spacing: 10
            Text {
                text: qsTr("Interview plans")
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: AppTheme.fonts.titleMedium
                color: AppTheme.ink
            }
            AppBusyIndicator {
                objectName: "mock-interview-plans-loading"
                visible: root.workbench.loading
                running: visible
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        AppCard {
            width: parent.width
            insets: 4
            implicitHeight: plansColumn.implicitHeight + 8
            Column {
                id: plansColumn
                width: parent.width
                Repeater {
                    model: root.workbench.plans
                    delegate: MockInterviewPlanRow {
                        required property int index
                        width: plansColumn.width
                        highlighted: root.highlightedPlanId !== 0 && attemptId === root.highlightedPlanId
                        last: index === root.workbench.plans.count - 1
                        onStart: (id) => root.startPlan(id)
                    }
                }
                // The read failed (the strip above says so): no claim that there are none.
                Text {
                    objectName: "mock-interview-plans-not-loaded"
                    visible: root.workbench.plans.count === 0 && root.workbench.plansFailed
                    x: 16
                    width: parent.width - 32
                    topPadding: 20
                    bottomPadding: 20
                    text: qsTr("Your interview plans show here once they load.")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: AppTheme.fonts.bodySmall
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
                Column {
                    objectName: "mock-interview-empty"
                    visible: root.workbench.plans.count === 0 && !root.workbench.plansFailed
                    x: 16
                    width: parent.width - 32
                    topPadding: 20
                    bottomPadding: 20
                    spacing: 4
                    Text {
                        width: parent.width
                        text: qsTr("No interview plans yet")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: AppTheme.fonts.titleSmall
                        color: AppTheme.ink
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: qsTr("Choose a resume analysis and a job analysis first; once the plan is generated you can start focused practice.")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: AppTheme.fonts.bodySmall
                        color: AppTheme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        AppButton {
            objectName: "mock-interview-load-more"
            visible: root.workbench.hasMorePlans
            anchors.horizontalCenter: parent.horizontalCenter
            variant: AppTheme.ButtonSecondary
            label: qsTr("Load more")
            enabled: !root.workbench.loading
            onClicked: root.workbench.loadMore.trigger(undefined)
        }
    }
}
