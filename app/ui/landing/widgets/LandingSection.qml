import QtQuick
import Kestrova

// A section of the wide view: a rule on top, the heading, an optional text, the content.
Column {
    id: root
    property string heading
    property string text
    default property alias content: body.data

    spacing: 12

    Rectangle {
        width: root.width
        height: 1
        color: AppTheme.border
    }
    Text {
        width: root.width
        text: root.heading
        textFormat: Text.PlainText
        font.family: AppTheme.serifFamily
        font.pixelSize: AppTheme.font(20).pixelSize
        font.weight: Font.DemiBold
        color: AppTheme.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        visible: root.text !== ""
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
        lineHeight: 1.3
    }
    Column {
        id: body
        width: root.width
        spacing: 12
    }
}
