pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The whole transcript in a bottom sheet; follows new lines while it sits at the end. A
// tapped line offers to be sent as a question (while live) or copied.
AppPopup {
    id: root
    property CopilotTranscriptRows lines: null
    property string title: qsTr("Transcript")
    property bool live: false
    property string selectedLineId
    property bool atBottom: true
    signal sendAsQuestion(string text)
    signal copyRequested(string text)

    readonly property real windowHeight: parent ? parent.height : 0
    readonly property int lineCount: lines ? lines.count : 0

    modal: true
    dim: true
    padding: 0
    width: parent ? parent.width : 0
    height: windowHeight * 0.72
    y: windowHeight - height
    background: Item {}
    onOpened: {
        root.selectedLineId = ""
        root.atBottom = true
        toEnd.restart()
    }
    onLineCountChanged: if (root.opened && root.atBottom) toEnd.restart()

    // After the frame that laid out the new lines.
    Timer {
        id: toEnd
        interval: 0
        onTriggered: list.positionViewAtEnd()
    }

    CopilotSheetFrame {
        anchors.fill: parent
        title: root.title
        subtitle: qsTr("%n line(s)", "", root.lineCount)
        onCloseRequested: root.close()

        Text {
            x: 20
            visible: root.lineCount === 0
            text: qsTr("Nothing heard yet")
            font: AppTheme.font(15, 400)
            color: AppTheme.mutedText
        }
        Row {
            id: listening
            objectName: "transcriptListening"
            anchors.bottom: parent.bottom
            visible: root.live && root.lineCount > 0
            height: visible ? 44 : 0
            leftPadding: 72
            spacing: 6
            AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "graphic_eq"; color: AppTheme.accent }
            Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Listening"); font: AppTheme.font(13, 400); color: AppTheme.mutedText }
        }
        ListView {
            id: list
            objectName: "transcriptSheetList"
            anchors.top: parent.top
            anchors.bottom: listening.top
            width: parent.width
            visible: root.lineCount > 0
            clip: true
            model: root.lines
            onContentYChanged: root.atBottom = contentY >= originY + contentHeight - height - 24
            delegate: Rectangle {
                id: row
                required property int index
                required property string lineId
                required property string text
                required property string secondaryText
                required property int speaker
                required property string clockTime
                readonly property bool selected: root.selectedLineId === lineId
                objectName: "transcriptSheetLine" + index
                width: ListView.view.width
                height: rowColumn.implicitHeight + 20
                color: selected ? "#FAF8F5" : "white"
                border.width: selected ? 1 : 0
                border.color: "#ECE7E1"
                radius: 10
                TapHandler { onTapped: root.selectedLineId = row.selected ? "" : row.lineId }
                Text {
                    x: 20
                    y: 10
                    width: 52
                    text: row.clockTime
                    textFormat: Text.PlainText
                    font: AppTheme.font(12, 400)
                    color: AppTheme.mutedText
                }
                Column {
                    id: rowColumn
                    x: 72
                    y: 10
                    width: parent.width - 92
                    spacing: 3
                    CopilotSpeakerLabel { visible: row.speaker >= 0; speaker: row.speaker }
                    Text { width: parent.width; text: row.text; textFormat: Text.PlainText; wrapMode: Text.Wrap; font: AppTheme.font(16, 400); lineHeightMode: Text.FixedHeight; lineHeight: 24; color: AppTheme.ink }
                    Text { width: parent.width; visible: row.secondaryText !== ""; text: row.secondaryText; textFormat: Text.PlainText; wrapMode: Text.Wrap; font: AppTheme.font(14, 400); color: AppTheme.mutedText }
                    Flow {
                        visible: row.selected
                        width: parent.width
                        topPadding: 10
                        spacing: 8
                        AppButton {
                            visible: root.live
                            dense: true
                            iconName: "send"
                            label: qsTr("Answer this as a question")
                            onClicked: root.sendAsQuestion(row.text)
                        }
                        AppButton {
                            objectName: "transcriptSheetCopy"
                            dense: true
                            variant: AppTheme.ButtonSecondary
                            label: qsTr("Copy")
                            onClicked: root.copyRequested(row.text)
                        }
                    }
                }
            }
        }
    }
}
