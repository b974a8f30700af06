import QtQuick
import QtQuick.Controls
import Kestrova

// One tab of the one-column layout, scrolling as one list: the page title, the room where
// the switcher sits until it pins to the top, then the tab's content.
Flickable {
    id: root
    default property alias content: body.data
    property real switcherHeight: 0
    // Where the switcher sits in the content, and so where it starts to pin.
    readonly property real switcherY: column.y + slot.y

    contentWidth: width
    contentHeight: column.y + column.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 16
        y: 8
        width: root.width - 32
        OnboardingAnalysisTitle {
            width: parent.width
            maxSize: 54
        }
        Item { width: 1; height: 20 }
        Item {
            id: slot
            width: 1
            height: root.switcherHeight
        }
        Item { width: 1; height: 14 }
        Column {
            id: body
            width: parent.width
        }
    }
}
