pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// A text whose digits all take the same width, so a counting clock does not jitter. Qt 6.4
// cannot ask a font for its tabular figures (font features came later): each digit gets a cell
// as wide as the widest digit. Assistive technology reads the whole text once.
Item {
    id: root
    property string text
    property font font: AppTheme.font(13)
    property color color: AppTheme.ink

    implicitWidth: row.implicitWidth
    implicitHeight: metrics.height
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    FontMetrics {
        id: metrics
        font: root.font
    }
    readonly property real digitWidth: Math.max(metrics.advanceWidth("0"), metrics.advanceWidth("1"),
                                                metrics.advanceWidth("2"), metrics.advanceWidth("3"),
                                                metrics.advanceWidth("4"), metrics.advanceWidth("5"),
                                                metrics.advanceWidth("6"), metrics.advanceWidth("7"),
                                                metrics.advanceWidth("8"), metrics.advanceWidth("9"))

    // One cell per character by position: a clock's tick changes the texts of its cells
    // instead of making them all again.
    Row {
        id: row
        Repeater {
            model: root.text.length
            Text {
                required property int index
                readonly property string character: root.text.charAt(index)
                readonly property bool digit: character >= "0" && character <= "9"
                width: digit ? root.digitWidth : implicitWidth
                horizontalAlignment: Text.AlignHCenter
                text: character
                textFormat: Text.PlainText
                font: root.font
                color: root.color
                Accessible.ignored: true
            }
        }
    }
}
