import QtQuick
import Kestrova

// One plan: its job, resume, status and progress, and the button that starts it. A plan that
// has just become ready shows a badge and the success tone with an accent bar.
Rectangle {
    id: root
    required property real attemptId
    required property string title
    required property string line
    required property string actionLabel
    required property bool actionEnabled
    required property bool preparing
    property bool highlighted: false
    property bool last: false
    signal start(real attemptId)

    objectName: highlighted ? "mock-interview-ready-plan-highlight-" + attemptId : "mock-interview-plan-" + attemptId
    readonly property appBadgeColors successColors: AppTheme.badgeColors(AppTheme.BadgeSuccess)
    readonly property bool stacked: width < 460
    color: highlighted ? successColors.background : "transparent"
    radius: 8
    implicitHeight: content.implicitHeight + 24
    Behavior on color { ColorAnimation { duration: 180 } }

    Rectangle {
        visible: root.highlighted
        width: 4
        height: parent.height
        radius: 2
        color: AppTheme.accent
    }

    Column {
        id: content
        x: 16
        y: 12
        width: root.width - 32
        spacing: 8
        AppBadge {
            visible: root.highlighted
            tone: AppTheme.BadgeSuccess
            icon: "check_circle"
            label: qsTr("New plan is ready")
        }
        Item {
            width: parent.width
            implicitHeight: root.stacked ? texts.implicitHeight + 8 + action.implicitHeight
                                         : Math.max(texts.implicitHeight, action.implicitHeight)
            Column {
                id: texts
                width: root.stacked ? parent.width : parent.width - action.width - 16
                spacing: 4
                Text {
                    objectName: "planTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.titleSmall
                    color: AppTheme.ink
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "planLine"
                    width: parent.width
                    text: root.line
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.bodySmall
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            AppButton {
                id: action
                objectName: "planAction"
                anchors.right: root.stacked ? undefined : parent.right
                anchors.verticalCenter: root.stacked ? undefined : parent.verticalCenter
                y: root.stacked ? texts.implicitHeight + 8 : 0
                variant: AppTheme.ButtonSecondary
                dense: true
                label: root.actionLabel
                loading: root.preparing
                enabled: root.actionEnabled
                onClicked: root.start(root.attemptId)
            }
        }
    }
    Rectangle {
        visible: !root.last
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 32
        height: 1
        color: AppTheme.border
    }
    // Said to screen readers as the plan becomes ready; an Item, so nothing is drawn.
    Item {
        objectName: "mock-interview-ready-announcement"
        visible: root.highlighted
        Accessible.role: Accessible.AlertMessage
        Accessible.name: qsTr("New interview plan is ready")
    }
}
