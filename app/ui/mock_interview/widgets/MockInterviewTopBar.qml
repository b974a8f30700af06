import QtQuick
import QtQuick.Controls
import Kestrova

// The top bar of the preflight, failure and ended pages.
Rectangle {
    id: root
    objectName: "mock-interview-live-top-bar"
    property string title
    property bool expanded: false
    signal backRequested()

    height: 64
    color: "transparent"
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }

    ToolButton {
        id: back
        objectName: "mock-interview-live-back"
        x: root.expanded ? 80 : 8
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 40
        implicitHeight: 40
        Accessible.name: qsTr("Back to interview plans")
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "arrow_back"; color: AppTheme.ink }
        }
        onClicked: root.backRequested()
        AppToolTip { text: qsTr("Back to interview plans") }
    }
    Text {
        objectName: "mock-interview-live-title"
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.right: aiTag.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        font: AppTheme.font(17, 600)
        color: AppTheme.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    // What the page shows of the interview is written by AI.
    AiGeneratedTag {
        id: aiTag
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
    }
}
