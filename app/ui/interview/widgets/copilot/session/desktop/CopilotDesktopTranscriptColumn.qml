pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The running transcript, newest last, following the newest while the user stays near it.
Item {
    id: root
    property CopilotTranscriptRows lines: null
    property bool live: false
    property bool hasStatus: false
    property bool statusIsGood: false
    property string statusText
    property string emptyText
    // A close button in the header (the transcript rail of the mock interview's stage).
    property bool closable: false
    signal closeRequested()

    readonly property bool hasProblem: hasStatus && !statusIsGood && statusText !== ""
    readonly property int lineCount: lines ? lines.count : 0

    Item {
        id: header
        width: parent.width
        height: 18
        Text {
            text: qsTr("Transcript")
            font: AppTheme.font(12, 600)
            color: AppTheme.mutedText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            objectName: "transcribingDot"
            anchors.right: closeButton.visible ? closeButton.left : parent.right
            anchors.rightMargin: closeButton.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: root.live && !root.hasProblem
            spacing: 6
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: "#18A957" }
            Text {
                text: qsTr("Transcribing")
                font: AppTheme.font(12, 400)
                color: AppTheme.mutedText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ToolButton {
            id: closeButton
            objectName: "transcriptClose"
            visible: root.closable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 32
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Close")
            AppToolTip { text: qsTr("Close") }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "close"; color: AppTheme.mutedText }
            }
            onClicked: root.closeRequested()
        }
    }
    Rectangle {
        id: notice
        objectName: "transcriptNotice"
        anchors.top: header.bottom
        anchors.topMargin: root.hasProblem ? 10 : 0
        width: parent.width
        height: root.hasProblem ? noticeText.implicitHeight + 16 : 0
        visible: root.hasProblem
        radius: 8
        color: "#FEF1D6"
        Text {
            id: noticeText
            x: 10
            y: 8
            width: parent.width - 20
            text: root.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.font(13, 500)
            color: "#A0470A"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    Text {
        anchors.top: notice.bottom
        anchors.topMargin: 16
        width: parent.width
        visible: root.lineCount === 0
        text: root.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.font(13, 400)
        lineHeightMode: Text.FixedHeight
        lineHeight: 21
        color: AppTheme.mutedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FollowTailController {
        id: follow
        flickable: list
    }
    Connections {
        target: root.lines
        function onSignatureChanged() { follow.markContentChanged() }
    }
    Component.onCompleted: if (root.lineCount > 0) follow.markContentChanged()

    ListView {
        id: list
        objectName: "desktop-transcript-list"
        anchors.top: notice.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.lineCount > 0
        clip: true
        spacing: 16
        model: root.lines
        bottomMargin: follow.hasPendingContent ? 52 : 0
        boundsBehavior: Flickable.StopAtBounds
        onMovementEnded: follow.handleScrollEnd()
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Column {
            id: line
            required property string text
            required property string secondaryText
            required property int speaker
            width: ListView.view.width - 8
            spacing: 3
            // One line is one item for a screen reader: who spoke, then what was said.
            Accessible.role: Accessible.ListItem
            Accessible.name: (speakerLabel.visible ? speakerLabel.text + ": " : "") + line.text
                             + (line.secondaryText !== "" ? " " + line.secondaryText : "")
            CopilotSpeakerLabel {
                id: speakerLabel
                visible: line.speaker >= 0
                speaker: line.speaker
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                text: line.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(13, 400)
                lineHeightMode: Text.FixedHeight
                lineHeight: 21
                color: AppTheme.secondaryText
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                visible: line.secondaryText !== ""
                text: line.secondaryText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(12, 400)
                color: AppTheme.mutedText
                Accessible.ignored: true
            }
        }
    }

    FollowTailPill {
        objectName: "transcriptFollowPill"
        visible: follow.hasPendingContent
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        label: qsTr("New lines below")
        onClicked: follow.restoreFollowAndScroll()
    }
}
