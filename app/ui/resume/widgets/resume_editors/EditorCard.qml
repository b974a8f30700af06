import QtQuick
import QtQuick.Layouts
import Kestrova

// A white card with rounded corners holding one page's fields or one list entry.
Rectangle {
    id: root
    default property alias content: column.data
    radius: 14
    color: "white"
    border.width: 1
    border.color: AppTheme.border
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
    }
}
