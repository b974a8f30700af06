import QtQuick
import QtQuick.Controls
import Kestrova

// The answer to select from: its rendered text, or its Markdown source in monospace.
AdaptiveAppDialog {
    id: root
    objectName: "writtenTestSelectionDialog"
    property string text
    property bool showSource: false
    signal copyAll(string text)

    title: qsTr("Select text")
    icon: root.showSource ? "code" : "title"
    scrollable: false
    // The body's height: the window's less 220, between 220 and 500.
    readonly property real listHeight: Math.max(220, Math.min(500, (parent ? parent.height : 0) - 220))

    AnswerMarkdownRenderer { id: renderer; markdown: root.showSource ? "" : root.text }
    Rectangle {
        width: parent.width
        height: root.listHeight
        radius: 8
        border.color: AppTheme.border
        color: "white"
        ScrollView {
            anchors.fill: parent
            anchors.margins: 12
            clip: true
            TextEdit {
                objectName: "writtenTestSelectionText"
                width: root.width - 24 - 48 - 24
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: root.showSource ? TextEdit.PlainText : TextEdit.RichText
                text: root.showSource ? root.text : renderer.html
                font.family: root.showSource ? "monospace" : AppTheme.font(15, 400).family
                font.pixelSize: AppTheme.font(root.showSource ? 14 : 15).pixelSize
                color: AppTheme.ink
            }
        }
    }
    actions: [
        AppButton {
            objectName: "writtenTestCopyAll"
            label: qsTr("Copy All")
            iconName: "content_copy"
            onClicked: {
                root.copyAll(root.text)
                root.close()
            }
        }
    ]
}
