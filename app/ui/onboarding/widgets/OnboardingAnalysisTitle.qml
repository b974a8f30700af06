import QtQuick
import Kestrova

// The analysis page's title at its size, or smaller until both lines fit the width.
OnboardingTitle {
    id: root
    property real maxSize: 54
    readonly property string plainPart: qsTr("might ")
    readonly property string markedPart: qsTr("ask you")

    lead: qsTr("First, see what the interviewer")
    texts: [root.plainPart, root.markedPart]
    marked: [false, true]
    size: Math.max(24, root.maxSize * Math.min(1, (root.width - 12) / Math.max(1, markedWidth.advanceWidth),
                                               (root.width - 4) / Math.max(1, leadWidth.advanceWidth)))

    TextMetrics {
        id: markedWidth
        font: AppTheme.serifFont(root.maxSize, 700)
        text: root.plainPart + root.markedPart
    }
    TextMetrics {
        id: leadWidth
        font: AppTheme.serifFont(root.maxSize * 24 / 54)
        text: root.lead
    }
}
