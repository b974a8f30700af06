pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Three equal columns divided by vertical rules: a large figure over its caption.
Row {
    id: root
    property alias model: repeater.model
    Repeater {
        id: repeater
        delegate: Item {
            id: cell
            required property int index
            required property string figure
            required property string caption
            width: root.width / 3
            height: cellColumn.implicitHeight + 16
            Rectangle {
                visible: cell.index > 0
                width: 1
                height: parent.height
                color: AppTheme.border
            }
            Column {
                id: cellColumn
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 4
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: cell.figure
                    textFormat: Text.PlainText
                    font.family: AppTheme.serifFamily
                    font.pixelSize: AppTheme.font(30).pixelSize
                    font.weight: Font.Bold
                    color: AppTheme.ink
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: cell.caption
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
