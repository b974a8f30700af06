import QtQuick
import QtQuick.Controls
import Kestrova

// The analysis status at the end of a resume row: a cue and the status on the first line,
// what a tap does on the second. A tap opens the resume, also while the status is loading.
AbstractButton {
    id: root
    required property resumeAnalysisStatusCopy copy

    readonly property int tone: root.copy.visual === "live" || root.copy.visual === "success" ? AppTheme.BadgeSuccess
                              : root.copy.visual === "warning" ? AppTheme.BadgeWarning : AppTheme.BadgeNeutral
    readonly property color toneColor: root.tone === AppTheme.BadgeNeutral ? AppTheme.mutedText
                                                                         : AppTheme.badgeColors(root.tone).content
    // Too narrow inside the margins: the chevron goes, both texts stay.
    readonly property bool showsChevron: root.availableWidth >= 104

    objectName: "resumeAnalysisStatusActionTapTarget"
    implicitWidth: Math.max(140, Math.min(180, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    focusPolicy: Qt.StrongFocus
    text: root.copy.statusText + ", " + root.copy.actionText
    Accessible.role: Accessible.Button
    Accessible.name: root.text

    background: Rectangle {
        radius: 8
        color: root.hovered || root.visualFocus ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
    }
    contentItem: Column {
        spacing: 2
        Row {
            anchors.right: parent.right
            spacing: 6
            Item {
                width: 10
                height: 10
                anchors.verticalCenter: parent.verticalCenter
                AppBusyIndicator {
                    objectName: "resumeAnalysisStatusActionBusy"
                    visible: root.copy.busy
                    running: visible
                    padding: 0
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                }
                Rectangle {
                    objectName: "resumeAnalysisStatusActionDot"
                    visible: !root.copy.busy
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: root.toneColor
                }
            }
            Text {
                objectName: "resumeAnalysisStatusActionStatus"
                width: Math.min(implicitWidth, root.availableWidth - 16)
                text: root.copy.statusText
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: root.toneColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 2
            Text {
                objectName: "resumeAnalysisStatusActionLabel"
                width: Math.min(implicitWidth, root.availableWidth - (root.showsChevron ? 16 : 0))
                text: root.copy.actionText
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: AppTheme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppIcon {
                objectName: "resumeAnalysisStatusActionChevron"
                visible: root.showsChevron
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: "chevron_right"
                color: AppTheme.secondaryText
            }
        }
    }
}
