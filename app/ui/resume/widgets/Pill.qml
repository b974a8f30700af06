import QtQuick
import QtQuick.Layouts
import Kestrova

// A small rounded label with an optional icon: a date, a place, a contact detail, a role.
Rectangle {
    id: root
    property string text
    property string icon: ""
    property bool accent: false
    property real maxWidth: 220
    implicitHeight: 26
    implicitWidth: Math.min(maxWidth, row.implicitWidth + 20)
    radius: 13
    color: accent ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1) : AppTheme.lightFill
    Layout.alignment: Qt.AlignTop
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 5
        AppIcon { visible: root.icon !== ""; width: 12; height: 12; name: root.icon; color: AppTheme.secondaryText }
        Text {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            font: AppTheme.font(12, 500)
            color: root.accent ? AppTheme.accent : AppTheme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
