pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// What the user should know before buying capacity.
Column {
    id: root
    objectName: "knowledge-base-purchase-notes"
    spacing: 10

    Text {
        text: qsTr("Before you buy")
        font: AppTheme.font(15, 600)
        color: AppTheme.ink
    }
    Repeater {
        model: ListModel {
            ListElement { note: qsTr("Takes effect at once; each pack adds 50 items to the limit") }
            ListElement { note: qsTr("Knowledge base capacity is valid for one year") }
            ListElement { note: qsTr("Up to 100 packs per purchase") }
            ListElement { note: qsTr("You cannot buy without enough points; add points first") }
        }
        delegate: Row {
            id: bullet
            required property string note
            width: root.width
            spacing: 8
            Rectangle {
                y: 8
                width: 5
                height: 5
                radius: 2.5
                color: AppTheme.secondaryText
            }
            Text {
                width: bullet.width - 13
                wrapMode: Text.Wrap
                text: bullet.note
                textFormat: Text.PlainText
                font: AppTheme.font(14)
                lineHeight: 1.3
                color: AppTheme.secondaryText
            }
        }
    }
}
