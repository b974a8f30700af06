import QtQuick
import Kestrova

// One sound source of the sound check: heard or waiting, its live level and a hint.
Rectangle {
    id: root
    property string iconName: "mic"
    property string title
    property string hint
    property bool heard: false
    property double level: 0
    property bool running: false

    height: sourceColumn.implicitHeight + 28
    radius: 12
    border.width: 1
    border.color: AppTheme.border
    Column {
        id: sourceColumn
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 8
        Item {
            width: parent.width
            height: 24
            Row {
                spacing: 8
                AppIcon { width: 20; height: 20; name: root.iconName; color: AppTheme.accent }
                Text { text: root.title; font: AppTheme.font(15, 600); color: AppTheme.ink }
            }
            SoundHeardState {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                heard: root.heard
                running: root.running
            }
        }
        ScrollingLevelMeter {
            objectName: "sourceMeter"
            width: parent.width
            height: 22
            bars: 24
            centred: false
            level: root.level
            Accessible.ignored: true
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.hint
            textFormat: Text.PlainText
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
        }
    }
}
