import QtQuick
import Kestrova

// A pairing sheet's secondary paragraph.
Text {
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    font: AppTheme.font(14, 400)
    lineHeight: 1.3
    color: AppTheme.secondaryText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
