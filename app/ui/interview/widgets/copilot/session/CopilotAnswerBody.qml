import QtQuick
import Kestrova

// The answer of a question: its Markdown once written, a note when it failed, nothing
// while it is being written. answerStatus: 0 none, 1 writing, 2 written, 3 failed.
Item {
    id: root
    property int answerStatus: 0
    property string markdown

    implicitHeight: root.answerStatus === 2 ? body.implicitHeight
                    : root.answerStatus === 3 ? failed.implicitHeight : 0

    AnswerMarkdownRenderer {
        id: renderer
        markdown: root.answerStatus === 2 ? root.markdown : ""
    }
    Text {
        id: body
        objectName: "answerText"
        width: parent.width
        visible: root.answerStatus === 2
        textFormat: Text.RichText
        text: renderer.html
        wrapMode: Text.Wrap
        font: AppTheme.font(16, 400)
        lineHeightMode: Text.FixedHeight
        lineHeight: 26
        color: AppTheme.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: renderer.plainText
        // Links open on a click only, and only on the web.
        onLinkActivated: link => { if (/^https?:\/\//i.test(link)) Qt.openUrlExternally(link) }
    }
    Text {
        id: failed
        width: parent.width
        visible: root.answerStatus === 3
        text: qsTr("Couldn't write an answer this time. Answer in your own words.")
        wrapMode: Text.Wrap
        font: AppTheme.font(15, 400)
        color: AppTheme.mutedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
