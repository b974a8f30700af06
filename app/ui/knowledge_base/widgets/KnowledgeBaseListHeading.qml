import QtQuick
import Kestrova

// The list's heading: the title in bold and, when given, a count after it.
Row {
    id: root
    property string title
    property string countText: ""
    spacing: 8
    Text {
        id: titleText
        objectName: "knowledgeBaseListTitle"
        text: root.title
        textFormat: Text.PlainText
        font: AppTheme.font(17, 700)
        color: AppTheme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "knowledgeBaseListCount"
        visible: root.countText !== ""
        anchors.baseline: titleText.baseline
        text: root.countText
        textFormat: Text.PlainText
        font: AppTheme.font(13)
        color: AppTheme.secondaryText
    }
}
