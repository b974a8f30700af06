pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The session's transcript in a bottom sheet; a line's copy button puts its text on the
// clipboard.
Popup {
    id: root
    property RowListModel lines: null
    signal copyRequested(string text)

    readonly property real windowHeight: parent ? parent.height : 0
    modal: true
    dim: true
    padding: 0
    width: parent ? parent.width : 0
    height: windowHeight * 0.72
    y: windowHeight - height
    background: Item {}

    CopilotSheetFrame {
        anchors.fill: parent
        title: qsTr("Transcript")
        subtitle: list.count === 0 ? qsTr("Nothing heard yet") : qsTr("%1 lines").arg(list.count)
        onCloseRequested: root.close()
        ListView {
            id: list
            objectName: "mock-transcript-list"
            anchors.fill: parent
            anchors.margins: 16
            clip: true
            spacing: 10
            model: root.lines
            delegate: Rectangle {
                id: line
                required property int index
                required property string lineText
                required property bool interviewer
                objectName: "mock-transcript-line" + index
                width: ListView.view.width
                height: lineText.implicitHeight + 24
                radius: 10
                color: line.interviewer ? "#F5F1EC" : "#FBEDE6"
                Text {
                    id: lineText
                    x: 12
                    y: 12
                    width: parent.width - 60
                    wrapMode: Text.Wrap
                    text: (line.interviewer ? qsTr("Interviewer") : qsTr("You")) + ": " + line.lineText
                    font: AppTheme.font(14, 400)
                    color: AppTheme.ink
                }
                ToolButton {
                    objectName: "mock-transcript-copy" + line.index
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 36
                    implicitHeight: 36
                    Accessible.name: qsTr("Copy")
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "content_copy"; color: AppTheme.mutedText }
                    }
                    onClicked: root.copyRequested(line.lineText)
                }
            }
        }
    }
}
