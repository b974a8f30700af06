import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// A card of the compact resume; tappable when the resume can be edited.
AbstractButton {
    id: root
    default property alias content: column.data
    property bool tappable: false
    Layout.fillWidth: true
    enabled: tappable
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    implicitHeight: column.implicitHeight + 32
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping
    background: Rectangle {
        radius: 14
        color: root.pressed ? AppTheme.lightFill : "white"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? AppTheme.accent : AppTheme.border
    }
    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8
    }
}
