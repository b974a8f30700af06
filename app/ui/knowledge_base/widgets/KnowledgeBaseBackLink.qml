import QtQuick
import QtQuick.Controls
import Kestrova

// A compact link back to the named page: a left chevron and the label.
AbstractButton {
    id: root
    property string label
    text: label
    implicitWidth: row.implicitWidth + 8
    implicitHeight: Math.max(32, row.implicitHeight)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    contentItem: Item {}
    background: Item {}

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        AppIcon { width: 18; height: 18; name: "chevron_left"; color: AppTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(14, 500)
            color: AppTheme.secondaryText
        }
    }
}
