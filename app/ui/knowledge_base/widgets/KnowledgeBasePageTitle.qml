import QtQuick
import Kestrova

// The knowledge-base pages' title: the title in the serif family, an explanatory line below.
Column {
    id: root
    property string title
    property string subtitle
    spacing: 6

    Text {
        objectName: "knowledgeBasePageTitle"
        width: parent.width
        text: root.title
        textFormat: Text.PlainText
        font.family: AppTheme.serifFamily
        font.pixelSize: 28 * AppTheme.fontScale
        font.weight: Font.Bold
        color: AppTheme.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: parent.width
        visible: root.subtitle !== ""
        text: root.subtitle
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
}
