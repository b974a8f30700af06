import QtQuick
import Kestrova

// Page content inside the shared padding, the padded box at most maxWidth wide and centred at
// the top of the width it is given. Its height is the content's plus the padding.
Item {
    id: root
    property real maxWidth: 1280
    property appInsets padding: AppLayout.contentPadding()
    default property alias content: box.data
    readonly property real boxWidth: Math.min(width, maxWidth)

    implicitHeight: box.childrenRect.height + padding.top + padding.bottom

    Item {
        id: box
        objectName: "constrainedBox"
        x: (root.width - root.boxWidth) / 2 + root.padding.left
        y: root.padding.top
        width: root.boxWidth - root.padding.left - root.padding.right
        height: childrenRect.height
    }
}
