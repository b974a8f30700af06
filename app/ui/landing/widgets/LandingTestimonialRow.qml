import QtQuick
import Kestrova

// A testimonial of the wide view: role (one line), pay tag, the quote in at most three
// lines and the badge.
Column {
    id: root
    required property string role
    required property string pay
    required property string quote

    spacing: 6
    Row {
        width: root.width
        spacing: 10
        Text {
            width: Math.min(implicitWidth, root.width - payText.width - 10)
            text: root.role
            textFormat: Text.PlainText
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: payText
            text: root.pay
            textFormat: Text.PlainText
            font: AppTheme.font(13, 600)
            color: AppTheme.accent
        }
    }
    Text {
        width: root.width
        text: root.quote
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        lineHeight: 1.3
    }
    LandingBadge {}
}
