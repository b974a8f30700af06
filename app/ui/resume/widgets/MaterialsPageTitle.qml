import QtQuick
import Kestrova

// The materials page's title, in the serif face.
Text {
    property bool wide: false
    text: qsTr("Materials")
    font.family: AppTheme.serifFamily
    font.weight: Font.Normal
    font.pixelSize: wide ? 36 : 30
    lineHeight: 1.25
    color: AppTheme.ink
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
