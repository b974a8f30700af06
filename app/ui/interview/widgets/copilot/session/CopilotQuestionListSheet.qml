pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The session's questions in a bottom sheet; opens with the current one in view.
AppPopup {
    id: root
    property RowListModel questions: null
    property string title: qsTr("Questions")
    property int selectedIndex: -1
    signal chosen(int row)

    readonly property real windowHeight: parent ? parent.height : 0
    readonly property int rowCount: questions ? questions.count : 0

    modal: true
    dim: true
    padding: 0
    width: parent ? parent.width : 0
    height: Math.min(windowHeight * 0.72, Math.max(160, list.contentHeight + 80))
    y: windowHeight - height
    background: Item {}
    onOpened: if (root.selectedIndex >= 0 && root.selectedIndex < root.rowCount) toCurrent.restart()

    // The row at 0.4 of the visible height, as far as the list can scroll.
    function centreRow(item: Item) {
        if (!item)
            return
        list.contentY = Math.max(list.originY, Math.min(item.y - 0.4 * (list.height - item.height),
                                                         list.originY + list.contentHeight - list.height))
    }

    // After the first frame: the current row in view.
    Timer {
        id: toCurrent
        interval: 0
        onTriggered: {
            list.positionViewAtIndex(root.selectedIndex, ListView.Beginning)
            root.centreRow(list.itemAtIndex(root.selectedIndex))
        }
    }

    CopilotSheetFrame {
        anchors.fill: parent
        title: root.title
        subtitle: qsTr("%n question(s)", "", root.rowCount)
        onCloseRequested: root.close()

        Text {
            x: 20
            visible: root.rowCount === 0
            text: qsTr("No content")
            font: AppTheme.font(15, 400)
            color: AppTheme.mutedText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: list
            objectName: "questionSheetList"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            visible: root.rowCount > 0
            clip: true
            spacing: 4
            model: root.questions
            delegate: Rectangle {
                id: row
                required property int index
                required property string numberText
                required property string question
                required property string clockTime
                readonly property bool current: index === root.selectedIndex
                objectName: "questionSheetRow" + index
                width: ListView.view.width
                height: rowColumn.implicitHeight + 20
                radius: 12
                color: current ? "#FAF8F5" : "white"
                border.width: current ? 1 : 0
                border.color: "#ECE7E1"
                Accessible.role: Accessible.Button
                Accessible.name: numberText + " " + rowText.text
                Accessible.onPressAction: if (enabled) root.chosen(index)
                TapHandler { onTapped: root.chosen(row.index) }
                Item {
                    anchors.fill: parent
                    Text {
                        x: 8
                        y: 10
                        width: 34
                        text: row.numberText
                        textFormat: Text.PlainText
                        font: AppTheme.font(14, 600)
                        color: row.current ? "#B0512E" : AppTheme.mutedText
                    }
                    Column {
                        id: rowColumn
                        x: 42
                        y: 10
                        width: parent.width - 50
                        spacing: 4
                        Text {
                            id: rowText
                            width: parent.width
                            text: row.question !== "" ? row.question : qsTr("Waiting for the question")
                            textFormat: Text.PlainText
                            font: AppTheme.font(16, row.current ? 600 : 400)
                            color: AppTheme.ink
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                        Row {
                            spacing: 8
                            Text { visible: row.clockTime !== ""; text: row.clockTime; font: AppTheme.font(12, 400); color: AppTheme.mutedText }
                            Text { visible: row.current; text: qsTr("Viewing"); font: AppTheme.font(13, 400); color: "#B0512E" }
                            Rectangle {
                                visible: row.index === root.rowCount - 1
                                width: latest.implicitWidth + 10
                                height: 18
                                radius: 4
                                color: "#E4F3EA"
                                Text { id: latest; anchors.centerIn: parent; text: qsTr("Latest"); font: AppTheme.font(11, 600); color: "#0A6E3A" }
                            }
                        }
                    }
                }
            }
        }
    }
}
