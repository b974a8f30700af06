import QtQuick
import QtQuick.Controls
import Kestrova

// One answer option: a card with a round mark, selected in the accent tone. A radio button,
// so assistive technology reads it as one of a set with its checked state (Qt's buttons report
// their own role whatever Accessible.role says).
RadioButton {
    id: root
    property string title
    property string description
    property bool selected: false

    // The choice is the session's; not checkable, so a tap never flips it.
    checkable: false
    checked: selected
    indicator: null
    Accessible.name: title
    Accessible.description: description
    // Qt's own press or toggle on a radio button only flips it, which this one never is.
    Accessible.onPressAction: root.clicked()
    Accessible.onToggleAction: root.clicked()
    background: Rectangle {
        radius: 12
        color: root.selected ? "#FBEDE6" : "white"
        border.width: root.selected ? 2 : 1
        border.color: root.selected ? AppTheme.accent : AppTheme.border
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: Row {
        spacing: 10
        Rectangle {
            y: 2
            width: 18
            height: 18
            radius: 9
            color: "white"
            border.width: root.selected ? 5 : 1.5
            border.color: root.selected ? AppTheme.accent : AppTheme.strongBorder
            Behavior on border.width { NumberAnimation { duration: 120 } }
        }
        Column {
            width: root.availableWidth - 28
            spacing: 4
            Text { text: root.title; font: AppTheme.font(15, 600); color: AppTheme.ink }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: root.description
                textFormat: Text.PlainText
                font: AppTheme.font(13, 400)
                color: AppTheme.secondaryText
            }
        }
    }
    leftPadding: 14
    rightPadding: 14
    topPadding: 14
    bottomPadding: 14
}
