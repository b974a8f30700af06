import QtQuick
import Kestrova

// The headline, ending in "Offer" in the accent colour.
Text {
    property int pixelSize: 28
    text: qsTr("Your AI interview copilot — from résumé to landing the ")
          + "<font color=\"" + AppTheme.accent + "\">Offer</font>"
    textFormat: Text.StyledText
    font.family: AppTheme.serifFamily
    font.pixelSize: AppTheme.font(pixelSize).pixelSize
    font.weight: Font.Bold
    color: AppTheme.ink
    wrapMode: Text.Wrap
    lineHeight: 1.2
    Accessible.role: Accessible.Heading
    Accessible.name: qsTr("Your AI interview copilot — from résumé to landing the ") + "Offer"
}
