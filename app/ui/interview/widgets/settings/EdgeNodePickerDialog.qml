pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The processing region: the main server and the service's nodes with their price and
// latency. Opening reloads the nodes and measures; closing drops a pass still running.
// A ready node or the main server can be chosen; the choice closes the picker.
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers

    title: qsTr("Select region")
    icon: "public"
    maxWidth: 620
    maxHeight: 700
    scrollable: false
    contentInsets: AppLayout.insets(20, 16, 20, 16)
    onOpened: root.pickers.refreshEdgeNodes.trigger()
    onClosed: root.pickers.stopEdgeMeasurement()

    function choose(tile: EdgeNodeTile) {
        if (root.pickers.selectEdgeNode(tile.nodeId, tile.region))
            root.closeWith(tile.key)
    }

    ColumnLayout {
        width: parent.width
        height: 480
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: qsTr("Choose where audio and answers are processed for this interview")
                font: AppTheme.font(14)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "edgeTestAgain"
                dense: true
                variant: AppTheme.ButtonSecondary
                iconName: root.pickers.edgeBusy ? "" : "speed"
                loading: root.pickers.edgeBusy
                label: qsTr("Test again")
                onClicked: root.pickers.refreshEdgeNodes.trigger()
            }
        }

        Repeater {
            model: root.pickers.mainEdgeRows
            delegate: EdgeNodeTile {
                id: mainTile
                Layout.fillWidth: true
                onClicked: root.choose(mainTile)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            AppBusyIndicator {
                objectName: "edgeNodesLoading"
                anchors.centerIn: parent
                visible: root.pickers.edgeNodesFirstLoad
                running: visible
            }
            ListView {
                anchors.fill: parent
                visible: !root.pickers.edgeNodesFirstLoad
                clip: true
                spacing: 10
                model: root.pickers.edgeNodeRows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: EdgeNodeTile {
                    id: nodeTile
                    width: ListView.view ? ListView.view.width : 0
                    onClicked: root.choose(nodeTile)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppIcon { width: 16; height: 16; name: "payment"; color: AppTheme.mutedText }
            Text {
                Layout.fillWidth: true
                text: qsTr("Billed every 30 seconds; translation adds 20 points per minute")
                font: AppTheme.font(12)
                color: AppTheme.mutedText
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            objectName: "edgeNodesFailed"
            visible: root.pickers.edgeNodesFailed
            Layout.fillWidth: true
            implicitHeight: failedRow.implicitHeight + 16
            radius: 10
            color: "#FEF1D6"
            RowLayout {
                id: failedRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                AppIcon { width: 18; height: 18; name: "info"; color: "#A0470A" }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Failed to load processing regions. Beijing is still available.")
                    font: AppTheme.font(13)
                    color: "#A0470A"
                    wrapMode: Text.Wrap
                }
                AppButton {
                    dense: true
                    variant: AppTheme.ButtonSecondary
                    enabled: !root.pickers.edgeBusy
                    label: qsTr("Retry")
                    onClicked: root.pickers.refreshEdgeNodes.trigger()
                }
            }
        }
    }
}
