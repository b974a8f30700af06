import QtQuick
import Kestrova

// A page title: the lead line in serif, then the marked line in bold serif at the title's
// size. Screen readers hear one heading: the lead followed by every segment.
Column {
    id: root
    property string lead
    property list<string> texts
    property list<bool> marked
    property real size: 54

    spacing: 4
    Accessible.role: Accessible.Heading
    Accessible.name: root.lead + markedLine.plainText

    Text {
        width: Math.min(implicitWidth, root.width)
        text: root.lead
        textFormat: Text.PlainText
        font: AppTheme.serifFont(root.size * 24 / 54)
        color: OnboardingStyle.ink
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
    OnboardingMarkedText {
        id: markedLine
        width: Math.min(implicitWidth, root.width)
        texts: root.texts
        marked: root.marked
        font: AppTheme.serifFont(root.size, 700)
        color: OnboardingStyle.ink
        marker: OnboardingMarkedText.OnPaper
        Accessible.ignored: true
    }
}
