pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The numbered feature rows, a rule between them.
Column {
    id: root
    property alias model: repeater.model
    spacing: 12
    Repeater {
        id: repeater
        delegate: Column {
            id: row
            required property int index
            required property string number
            required property string title
            required property string line
            width: root.width
            spacing: 12
            Rectangle {
                visible: row.index > 0
                width: parent.width
                height: 1
                color: AppTheme.border
            }
            Row {
                width: parent.width
                spacing: 16
                Text {
                    id: numberText
                    text: row.number
                    textFormat: Text.PlainText
                    font.family: AppTheme.serifFamily
                    font.pixelSize: AppTheme.font(24).pixelSize
                    color: AppTheme.accent
                }
                Column {
                    width: parent.width - numberText.width - 16
                    spacing: 4
                    Text {
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        font: AppTheme.font(16, 600)
                        color: AppTheme.ink
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: row.line
                        textFormat: Text.PlainText
                        font: AppTheme.font(14)
                        color: AppTheme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
