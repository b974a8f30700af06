import QtQuick
import Kestrova

// Divider under the rows' texts, past the icon tile.
Item {
    implicitHeight: 1
    implicitWidth: 100
    Rectangle {
        x: 56
        width: parent.width - 56
        height: 1
        color: AppTheme.border
    }
}
