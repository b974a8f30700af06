import QtQuick
import Kestrova

// "Q3 · 14:05 · Writing answer" above a question.
Row {
    id: root
    property int number: 0
    property string clockTime
    property bool writing: false

    height: 32
    spacing: 8
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Q%1").arg(root.number)
        textFormat: Text.PlainText
        color: AppTheme.accent
        font: AppTheme.font(13, 600)
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.clockTime !== ""
        text: root.clockTime
        textFormat: Text.PlainText
        color: AppTheme.mutedText
        font: AppTheme.font(12, 400)
    }
    AppBusyIndicator {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.writing
        running: root.writing
        width: 14
        height: 14
        padding: 0
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.writing
        text: qsTr("Writing answer")
        color: AppTheme.mutedText
        font: AppTheme.font(12, 500)
    }
    AiGeneratedTag {
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.writing
    }
}
