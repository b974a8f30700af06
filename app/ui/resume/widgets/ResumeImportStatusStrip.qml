pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The newest imports above the materials page: one row each with its state; a finished
// import gets its close button once it has been acknowledged.
Rectangle {
    id: root
    required property ResumeImportStripModel model
    signal opened(string requestId)
    signal dismissed(string requestId)

    readonly property color successColour: "#2E7D32"
    implicitHeight: rows.implicitHeight + 16
    color: AppTheme.lightFill
    border.width: 1
    border.color: AppTheme.border
    radius: 12

    Column {
        id: rows
        x: 8
        y: 8
        width: parent.width - 16
        Repeater {
            model: root.model
            delegate: Item {
                id: row
                required property string requestId
                required property string displayStatus
                required property string label
                required property bool closable
                required property bool tappable
                objectName: "resume-import-" + requestId
                width: rows.width
                height: 40

                AbstractButton {
                    id: tap
                    objectName: "resumeImportOpen"
                    anchors.fill: parent
                    enabled: row.tappable
                    hoverEnabled: true
                    text: row.label
                    Accessible.name: qsTr("Resume import: %1").arg(row.label)
                    onClicked: root.opened(row.requestId)
                    background: Rectangle {
                        radius: 8
                        color: tap.hovered && tap.enabled ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
                    }
                }
                AppIcon {
                    id: statusIcon
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: row.displayStatus === "queued" ? "schedule"
                        : row.displayStatus === "running" ? "refresh"
                        : row.displayStatus === "succeeded" ? "check_circle" : "error"
                    color: row.displayStatus === "failed" ? AppTheme.danger
                         : row.displayStatus === "succeeded" ? root.successColour
                                                                                 : AppTheme.secondaryText
                    // Only while it shows: a running animation anywhere keeps the window drawing,
                    // behind another tab too.
                    RotationAnimation on rotation {
                        running: row.displayStatus === "running" && statusIcon.visible
                        from: 0
                        to: 360
                        duration: 1200
                        loops: Animation.Infinite
                        onStopped: statusIcon.rotation = 0
                    }
                }
                Text {
                    anchors.left: statusIcon.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Resume import") + "  \u00b7  " + row.label
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.bodyMedium
                    color: row.displayStatus === "failed" ? AppTheme.danger : AppTheme.ink
                }
                ToolButton {
                    objectName: "resumeImportClose"
                    visible: row.closable
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    onClicked: root.dismissed(row.requestId)
                    contentItem: AppIcon {
                        name: "close"
                        color: AppTheme.secondaryText
                    }
                }
            }
        }
    }
}
