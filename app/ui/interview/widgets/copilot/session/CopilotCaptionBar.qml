import QtQuick
import QtQuick.Controls
import Kestrova

// The newest transcript line (or the transcription's trouble) at the bottom; opens the
// whole transcript.
Rectangle {
    id: root
    property int lineCount: 0
    property string lastLine
    property string statusText
    property bool statusIsGood: false
    property bool hasAction: false
    signal transcriptRequested()
    signal actionTriggered()

    implicitHeight: 76
    color: "white"
    Rectangle { width: parent.width; height: 1; color: "#ECE7E1" }

    AbstractButton {
        id: open
        objectName: "captionOpenTranscript"
        anchors.left: parent.left
        anchors.right: action.visible ? action.left : parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 60
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Transcript")
        background: Rectangle { radius: 12; color: open.pressed ? "#F5F1EC" : "transparent" }
        contentItem: Column {
            leftPadding: 8
            spacing: 4
            Row {
                spacing: 6
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "graphic_eq"; color: AppTheme.accent }
                Text { text: qsTr("Transcript"); font: AppTheme.font(13, 600); color: AppTheme.ink }
                Text {
                    objectName: "captionCount"
                    text: qsTr("%n line(s)", "", root.lineCount)
                    textFormat: Text.PlainText
                    font: AppTheme.font(13, 400)
                    color: AppTheme.mutedText
                }
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "expand_less"; color: AppTheme.mutedText }
            }
            Text {
                objectName: "captionLine"
                width: open.width - 16
                text: root.statusText !== "" ? root.statusText
                      : root.lastLine !== "" ? root.lastLine : qsTr("Nothing heard yet")
                textFormat: Text.PlainText
                color: root.statusText !== "" ? (root.statusIsGood ? "#0A6E3A" : "#A0470A")
                       : root.lastLine !== "" ? AppTheme.ink : AppTheme.mutedText
                font: AppTheme.font(15, 400)
                lineHeightMode: Text.FixedHeight
                lineHeight: 21
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: root.statusText !== "" ? Accessible.AlertMessage : Accessible.StaticText
                Accessible.name: text
            }
        }
        onClicked: root.transcriptRequested()
    }
    CopilotBarIconButton {
        id: action
        objectName: "captionTypeQuestion"
        visible: root.hasAction
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        iconName: "keyboard"
        tooltip: qsTr("Type a question")
        onClicked: root.actionTriggered()
    }
}
