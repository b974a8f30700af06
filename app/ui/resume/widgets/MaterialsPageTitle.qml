import QtQuick
import Kestrova

// The materials page's title, in the serif face, at the chosen font size.
Text {
    property bool wide: false
    objectName: "materialsTitle"
    text: qsTr("Materials")
    font.family: AppTheme.serifFamily
    font.weight: Font.Normal
    font.pixelSize: Math.round((wide ? 36 : 30) * AppTheme.fontScale)
    lineHeight: 1.25
    color: AppTheme.ink
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
