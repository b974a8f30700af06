import QtQuick
import Kestrova

// A pairing sheet's bold title line.
Text {
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    font: AppTheme.font(20, 700)
    color: AppTheme.ink
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
