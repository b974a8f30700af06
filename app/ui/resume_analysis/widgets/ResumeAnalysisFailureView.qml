import QtQuick
import Kestrova

// A centred message with the retry button and, when there is one, the way back to the
// previous report. Narrower than 420 the buttons stack at full width.
Column {
    id: root
    property string title
    property string description
    // Empty: "Analyze again".
    property string retryLabel
    property bool hasPreviousReport: false
    signal retryClicked()
    signal previousReportClicked()

    readonly property bool stacked: width < 420

    objectName: "resume-analysis-failure"
    spacing: 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.title

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56
        height: 56
        radius: 28
        color: AppTheme.badgeColors(AppTheme.BadgeWarning).background
        AppIcon {
            anchors.centerIn: parent
            width: 26
            height: 26
            name: "error"
            color: AppTheme.badgeColors(AppTheme.BadgeWarning).content
        }
    }
    Item { width: 1; height: 16 }
    Text {
        objectName: "resume-analysis-failure-title"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        font: AppTheme.font(18, 700)
        color: AppTheme.ink
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 8 }
    Text {
        objectName: "resume-analysis-failure-description"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, 520)
        horizontalAlignment: Text.AlignHCenter
        text: root.description
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 20 }
    Grid {
        anchors.horizontalCenter: parent.horizontalCenter
        columns: root.stacked ? 1 : 2
        spacing: 10
        AppButton {
            objectName: "resume-analysis-retry"
            width: root.stacked ? root.width : implicitWidth
            label: root.retryLabel !== "" ? root.retryLabel : qsTr("Analyze again")
            iconName: "refresh"
            onClicked: root.retryClicked()
        }
        AppButton {
            objectName: "resume-analysis-previous-report"
            visible: root.hasPreviousReport
            width: root.stacked ? root.width : implicitWidth
            label: qsTr("View previous report")
            variant: AppTheme.ButtonSecondary
            onClicked: root.previousReportClicked()
        }
    }
}
