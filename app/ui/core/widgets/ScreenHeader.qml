import QtQuick
import Kestrova

// Title and subtitle at the top of a screen; assistive technology reads the title as the
// screen's heading.
Column {
    id: root
    property string title
    property string subtitle: ""
    spacing: 6
    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        font: AppTheme.font(24, 700)
        lineHeight: 1.25
        color: AppTheme.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: root.width
        visible: root.subtitle !== ""
        text: root.subtitle
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        lineHeight: 1.4
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
