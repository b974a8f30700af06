import QtQuick
import Kestrova

// A gift icon and "lead highlight tail", the highlight in bold brand colour. On one line,
// start-aligned, when it fits the width less 24; else the tail moves to a second line and
// the text is centred.
Item {
    id: root
    property string lead
    property string highlight
    property string tail

    readonly property string oneLine: root.lead + "<b><font color=\"" + OnboardingStyle.brand + "\">"
                                      + root.highlight + "</font></b>" + root.tail
    readonly property bool fits: measure.implicitWidth + icon.width + row.spacing <= root.width - 24

    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: root.lead + root.highlight + root.tail

    Text {
        id: measure
        visible: false
        text: root.oneLine
        textFormat: Text.StyledText
        font: AppTheme.font(16)
    }

    Row {
        id: row
        x: root.fits ? 0 : (root.width - width) / 2
        spacing: 8
        AppIcon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "gift"
            color: OnboardingStyle.brand
        }
        Text {
            objectName: "onboardingFreeLineText"
            width: Math.min(implicitWidth, root.width - icon.width - row.spacing)
            text: root.fits ? root.oneLine : root.lead + "<b><font color=\"" + OnboardingStyle.brand + "\">"
                                                + root.highlight + "</font></b><br>" + root.tail
            textFormat: Text.StyledText
            horizontalAlignment: root.fits ? Text.AlignLeft : Text.AlignHCenter
            font: AppTheme.font(16)
            color: OnboardingStyle.ink
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
