pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The session's questions, newest last, following the newest while the user stays near it.
// With a waiting text, a last row numbered after the questions says the next one is coming.
Item {
    id: root
    property RowListModel questions: null
    property int selectedIndex: -1
    property var newQuestionIds: []
    property string waitingText
    signal selected(int row)

    readonly property int rowCount: questions ? questions.count : 0
    readonly property bool waiting: waitingText !== ""

    Text {
        id: header
        objectName: "questionColumnHeader"
        text: qsTr("Questions · %1").arg(root.rowCount + (root.waiting ? 1 : 0))
        textFormat: Text.PlainText
        font: AppTheme.font(12, 600)
        color: AppTheme.mutedText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "questionColumnEmpty"
        anchors.top: header.bottom
        anchors.topMargin: 12
        visible: root.rowCount === 0 && !root.waiting
        text: qsTr("No content")
        font: AppTheme.font(13, 400)
        color: AppTheme.mutedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FollowTailController {
        id: follow
        flickable: list
    }
    Connections {
        target: root.questions
        function onCountChanged() { follow.markContentChanged() }
    }
    Component.onCompleted: if (root.rowCount > 0) follow.markContentChanged()

    ListView {
        id: list
        objectName: "desktop-question-list"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        // With the waiting row the list is as tall as its rows, so that row follows the last.
        height: root.waiting ? Math.min(contentHeight, root.height - header.height - 12 - waitingRow.height - 4)
                             : root.height - header.height - 12
        visible: root.rowCount > 0
        clip: true
        spacing: 4
        model: root.questions
        bottomMargin: follow.hasPendingContent ? 52 : 0
        boundsBehavior: Flickable.StopAtBounds
        onMovementEnded: follow.handleScrollEnd()
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: row
            required property int index
            required property string questionId
            required property string numberText
            required property string question
            readonly property bool current: index === root.selectedIndex
            readonly property bool isNew: !current && root.newQuestionIds.indexOf(questionId) >= 0
            objectName: "questionRow" + index
            width: ListView.view.width
            height: content.implicitHeight + 20
            radius: 10
            color: current ? "white" : (hover.hovered ? "#F5F1EC" : "transparent")
            border.width: current ? 1 : 0
            border.color: "#E0D9D1"
            Accessible.role: Accessible.Button
            Accessible.name: numberText + " " + label.text
            Accessible.description: isNew ? qsTr("New") : ""
            Accessible.selectable: true
            Accessible.selected: current
            Accessible.onPressAction: if (enabled) root.selected(index)
            HoverHandler { id: hover }
            TapHandler { onTapped: root.selected(row.index) }
            Item {
                anchors.fill: parent
                Row {
                    id: content
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 4
                    spacing: 10
                    Text {
                        text: row.numberText
                        textFormat: Text.PlainText
                        font: AppTheme.font(12, 700)
                        color: row.current ? "#B0512E" : AppTheme.mutedText
                        topPadding: 1
                    }
                    Text {
                        id: label
                        width: content.width - 32 - (badge.visible ? badge.width + 8 : 0)
                        text: row.question !== "" ? row.question : qsTr("Waiting for the question")
                        textFormat: Text.PlainText
                        font: AppTheme.font(13, row.current ? 600 : 400)
                        color: row.current ? AppTheme.ink : AppTheme.secondaryText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        id: badge
                        objectName: "newBadge"
                        visible: row.isNew
                        width: badgeText.implicitWidth + 12
                        height: 18
                        radius: 9
                        color: "#D97757"
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: qsTr("New")
                            font: AppTheme.font(11, 700)
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: waitingRow
        objectName: "questionColumnWaiting"
        anchors.top: root.rowCount > 0 ? list.bottom : header.bottom
        anchors.topMargin: root.rowCount > 0 ? 4 : 12
        visible: root.waiting
        width: parent.width
        height: waitingContent.implicitHeight + 20
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: "#ECE7E1"
        Accessible.role: Accessible.StaticText
        Accessible.name: waitingNumber.text + " " + root.waitingText
        Row {
            id: waitingContent
            x: 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 4
            spacing: 10
            Text {
                id: waitingNumber
                objectName: "questionColumnWaitingNumber"
                text: (root.rowCount + 1 < 10 ? "0" : "") + (root.rowCount + 1)
                textFormat: Text.PlainText
                font: AppTheme.font(12, 700)
                color: AppTheme.mutedText
                topPadding: 1
            }
            AppBusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                running: root.waiting
                width: 14
                height: 14
                padding: 0
            }
            Text {
                objectName: "questionColumnWaitingText"
                width: waitingContent.width - waitingNumber.width - 14 - 20
                text: root.waitingText
                textFormat: Text.PlainText
                font: AppTheme.font(13, 400)
                color: AppTheme.mutedText
                wrapMode: Text.Wrap
            }
        }
    }

    FollowTailPill {
        objectName: "questionFollowPill"
        visible: follow.hasPendingContent
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        label: qsTr("New questions below")
        onClicked: follow.restoreFollowAndScroll()
    }
}
