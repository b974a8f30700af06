import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The imported resume: a capsule with the file name and what is happening to it. After a
// failed import it offers "Import again", which takes the flow back to the import page.
AbstractButton {
    id: root
    objectName: "onboardingResumePill"
    required property OnboardingTargetJobModel model
    readonly property int status: root.model.resumeStatus
    readonly property bool failed: status === OnboardingTargetJobModel.ResumeImportFailed
    readonly property string statusLabel: {
        switch (root.status) {
        case OnboardingTargetJobModel.ResumeImportFailed: return qsTr("Import failed")
        case OnboardingTargetJobModel.ResumeImporting: return qsTr("Importing")
        case OnboardingTargetJobModel.ResumeAnalysing: return qsTr("Free analysis running")
        case OnboardingTargetJobModel.ResumeAnalysed: return qsTr("Analysis ready")
        case OnboardingTargetJobModel.ResumeAnalysisFailed: return qsTr("Analysis failed")
        }
        return ""
    }
    readonly property string retryLabel: qsTr("Import again")
    // Everything but the name, which gives way (elided) when the pill is narrower.
    readonly property real fixedWidth: 14 + 16 + row.spacing + (statusRow.visible ? row.spacing + statusRow.implicitWidth : 0) + 14

    enabled: root.failed
    implicitWidth: fixedWidth + fileName.implicitWidth
    implicitHeight: 36
    focusPolicy: root.failed ? Qt.StrongFocus : Qt.NoFocus
    text: root.model.resumeFileName + " " + root.statusLabel + (root.failed ? " " + root.retryLabel : "")
    Accessible.role: root.failed ? Accessible.Button : Accessible.StaticText
    Accessible.name: text
    onClicked: root.model.restartImport()
    contentItem: Item {}
    background: Item {}

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "white"
        border.width: 1
        border.color: OnboardingStyle.hairline
    }
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 14
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "document"
            color: OnboardingStyle.body
        }
        Text {
            id: fileName
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(40, root.width - root.fixedWidth))
            text: root.model.resumeFileName
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: OnboardingStyle.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Row {
            id: statusRow
            visible: root.statusLabel !== ""
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            AppBusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.status === OnboardingTargetJobModel.ResumeImporting
                         || root.status === OnboardingTargetJobModel.ResumeAnalysing
                running: visible
                width: 16
                height: 16
                padding: 0
                Material.accent: OnboardingStyle.accent
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.status === OnboardingTargetJobModel.ResumeAnalysed
                width: 16
                height: 16
                name: "check_circle"
                color: "#15803D"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.statusLabel
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                color: root.failed ? OnboardingStyle.error
                     : root.status === OnboardingTargetJobModel.ResumeAnalysed ? "#15803D"
                     : OnboardingStyle.muted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.failed
                text: root.retryLabel
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: OnboardingStyle.brand
            }
        }
    }
}
